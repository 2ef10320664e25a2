/*
 * Checks the model table and the Digitizer class directly, below the session handles and entry
 * points of the driver. The model tests compare the static table with fixed values and with what
 * the bench loader is given. The digitizer tests configure, acquire, and then look at settings(),
 * which holds what the next acquisition will use, and at acquisition(), which holds the state,
 * number and settings of the latest one. Refused calls have to leave the stored settings alone, so
 * status and settings are checked together.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include "../aqsim.h"
#include "../digitizer.h"

namespace {

using namespace aqsim;

class DigitizerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so dc440 starts with power-up settings
    // and no acquisition. find_model gives null for an unknown name, so the name dereferenced here
    // has to stay in the table.
    Digitizer dc440{*find_model("DC440"), 1, 29, 14};
};

TEST(Models, AreTheThreeDigitizersWithTheirWidths) {
    struct Case {
        const char* name;
        int bits;
        ViInt32 data_type, pad;
    };
    const Case cases[] = {{"DC440", 16, 1, 32}, {"DC222", 8, 0, 64}, {"DP210", 8, 0, 64}};
    for (const Case& c : cases) {
        const ModelInfo* model = find_model(c.name);
        ASSERT_NE(model, nullptr) << c.name;
        EXPECT_EQ(model->bits, c.bits);
        EXPECT_EQ(model->data_type, c.data_type);
        EXPECT_EQ(model->segment_pad, c.pad);
        EXPECT_EQ(model->channels, 2);
        // Raw codes are signed and fill the whole width: 8 bits give -128 to 127, 16 bits give
        // -32768 to 32767.
        EXPECT_EQ(model->raw_min(), -(1 << (c.bits - 1)));
        EXPECT_EQ(model->raw_max(), (1 << (c.bits - 1)) - 1);
    }
    // The lookup takes whole names in their exact case, and a null name is simply not found.
    EXPECT_EQ(find_model("DC441"), nullptr);
    EXPECT_EQ(find_model("dc440"), nullptr);
    EXPECT_EQ(find_model(nullptr), nullptr);
}

// Every row, those to come included, fits what the driver holds per digitizer, and the loader is told
// each row's limits.
TEST(Models, EveryRowFitsTheDriverAndReachesTheBenchLoader) {
    simcore::bench::Family family = digitizer_family();
    // The loop indexes both lists by the same i, so a difference in size has to end the test here.
    ASSERT_EQ(family.models.size(), model_count);
    for (size_t i = 0; i < model_count; ++i) {
        const ModelInfo& model = models[i];
        SCOPED_TRACE(model.name);
        EXPECT_GE(model.channels, 1);
        EXPECT_LE(model.channels, max_channels);
        EXPECT_TRUE(model.bits == 8 || model.bits == 16);
        EXPECT_EQ(model.data_type, model.bits == 16 ? 1 : 0);
        // Comparing addresses shows that the lookup returns the table row itself, and it would
        // fail for one of two rows that shared a name.
        EXPECT_EQ(find_model(model.name), &model);
        EXPECT_STREQ(family.models[i].name, model.name);
        EXPECT_EQ(family.models[i].channels, model.channels);
        EXPECT_EQ(family.models[i].bits, model.bits);
        EXPECT_EQ(family.models[i].memory_samples, model.memory);
        EXPECT_EQ(family.models[i].memory_segments, model.max_segments);
    }
}

TEST_F(DigitizerTest, MemoryTakesWhatFitsAndRefusesTheRestUnchanged) {
    struct Case {
        ViInt32 samples, segments;
        ViStatus status;
    };
    // Samples times segments may reach 32 * 1024 * 1024 = 33554432. 1048576 x 33 is 34603008 and
    // is refused as a layout, while a count outside its own range, such as 1001 segments, is a bad
    // parameter whatever the product.
    const Case cases[] = {
        {10000000, 1, AQSIM_SUCCESS},
        {100000, 100, AQSIM_SUCCESS},
        {1, 1000, AQSIM_SUCCESS},
        {32 * 1024 * 1024, 1, AQSIM_SUCCESS},
        {32 * 1024 * 1024 + 1, 1, AQSIM_ERR_MEMORY_LAYOUT},
        {1024 * 1024, 33, AQSIM_ERR_MEMORY_LAYOUT},
        {INT32_MAX, 1000, AQSIM_ERR_MEMORY_LAYOUT},  // a product that would wrap in 32 bits
        {65536, 65536, AQSIM_ERR_BAD_PARAMETER},     // beyond the segment count; wraps to 0 in 32 bits
        {0, 1, AQSIM_ERR_BAD_PARAMETER},
        {-1, 1, AQSIM_ERR_BAD_PARAMETER},
        {100, 0, AQSIM_ERR_BAD_PARAMETER},
        {100, 1001, AQSIM_ERR_BAD_PARAMETER},
        {INT32_MIN, -1, AQSIM_ERR_BAD_PARAMETER},
    };
    for (const Case& c : cases) {
        Digitizer digitizer(*find_model("DC222"), 1, 0, 0);
        // 50 x 4 differs from the power-up 1000 x 1, so a refusal that fell back to the defaults
        // would show as well as one that stored the new values.
        ASSERT_EQ(digitizer.config_memory(50, 4), AQSIM_SUCCESS);
        EXPECT_EQ(digitizer.config_memory(c.samples, c.segments), c.status) << c.samples << " x " << c.segments;
        bool taken = c.status == AQSIM_SUCCESS;
        EXPECT_EQ(digitizer.settings().samples, taken ? c.samples : 50);
        EXPECT_EQ(digitizer.settings().segments, taken ? c.segments : 4);
    }
}

TEST_F(DigitizerTest, VerticalIsKeptPerChannel) {
    EXPECT_EQ(dc440.settings().vertical[0].full_scale, 1.0);
    EXPECT_EQ(dc440.settings().vertical[0].offset, 0.0);
    // Channels count from 1 and the vertical array from 0, so channel 2 lands in vertical[1].
    ASSERT_EQ(dc440.config_vertical(2, 0.5, 0.1, 3, 0), AQSIM_SUCCESS);
    EXPECT_EQ(dc440.settings().vertical[1].full_scale, 0.5);
    EXPECT_EQ(dc440.settings().vertical[1].offset, 0.1);
    EXPECT_EQ(dc440.settings().vertical[0].full_scale, 1.0);
}

TEST_F(DigitizerTest, VerticalRefusesWhatTheDigitizerCannotDo) {
    struct Case {
        ViInt32 channel;
        double full_scale, offset;
        ViInt32 coupling, bandwidth;
        ViStatus status;
    };
    // Couplings 0 and 3 and bandwidths 0 and 7 are taken, with -1, 5 and 8 falling outside. The
    // last row shows that an offset may be far larger than the full scale.
    const Case cases[] = {
        {0, 1.0, 0.0, 3, 0, AQSIM_ERR_INVALID_CHANNEL},  {3, 1.0, 0.0, 3, 0, AQSIM_ERR_INVALID_CHANNEL},
        {-1, 1.0, 0.0, 3, 0, AQSIM_ERR_INVALID_CHANNEL}, {1, 0.0, 0.0, 3, 0, AQSIM_ERR_BAD_PARAMETER},
        {1, -1.0, 0.0, 3, 0, AQSIM_ERR_BAD_PARAMETER},   {1, NAN, 0.0, 3, 0, AQSIM_ERR_BAD_PARAMETER},
        {1, INFINITY, 0.0, 3, 0, AQSIM_ERR_BAD_PARAMETER}, {1, 1.0, NAN, 3, 0, AQSIM_ERR_BAD_PARAMETER},
        {1, 1.0, 0.0, 5, 0, AQSIM_ERR_BAD_PARAMETER},    {1, 1.0, 0.0, -1, 0, AQSIM_ERR_BAD_PARAMETER},
        {1, 1.0, 0.0, 3, 8, AQSIM_ERR_BAD_PARAMETER},    {1, 1.0, 0.0, 3, -1, AQSIM_ERR_BAD_PARAMETER},
        {1, 1e-3, -2.0, 0, 7, AQSIM_SUCCESS},
    };
    for (const Case& c : cases) {
        Digitizer digitizer(*find_model("DC440"), 1, 0, 0);
        EXPECT_EQ(digitizer.config_vertical(c.channel, c.full_scale, c.offset, c.coupling, c.bandwidth), c.status)
            << "channel " << c.channel << " fs " << c.full_scale << " coupling " << c.coupling;
        if (c.status != AQSIM_SUCCESS) {
            EXPECT_EQ(digitizer.settings().vertical[0].full_scale, 1.0);
        }
    }
}

TEST_F(DigitizerTest, HorizontalNeedsAPositiveIntervalAndAFiniteDelay) {
    EXPECT_EQ(dc440.config_horizontal(1e-9, -5e-7), AQSIM_SUCCESS);
    EXPECT_EQ(dc440.settings().sampling_interval, 1e-9);
    EXPECT_EQ(dc440.settings().delay_time, -5e-7);
    // NaN compares false with everything, so a plain test for interval <= 0 would let it through;
    // infinity needs a finiteness check too.
    for (double interval : {0.0, -1e-9, double{NAN}, double{INFINITY}}) {
        EXPECT_EQ(dc440.config_horizontal(interval, 0.0), AQSIM_ERR_BAD_PARAMETER) << interval;
    }
    EXPECT_EQ(dc440.config_horizontal(1e-9, NAN), AQSIM_ERR_BAD_PARAMETER);
    // The refused calls carried a delay of 0.0 or NaN, so the old value shows that none of them
    // stored its delay before failing.
    EXPECT_EQ(dc440.settings().delay_time, -5e-7);
}

TEST_F(DigitizerTest, TriggerTakesTheEdgeClassOnItsChannels) {
    // The source pattern is a bit mask of channels: 1 is channel 1 and 3 is both. An empty mask is
    // refused, and so is 4, the bit of a third channel.
    EXPECT_EQ(dc440.config_trig_class(0, 1, 0, 0, 0.0, 0.0), AQSIM_SUCCESS);
    EXPECT_EQ(dc440.config_trig_class(0, 3, 0, 0, 0.0, 0.0), AQSIM_SUCCESS);
    EXPECT_EQ(dc440.config_trig_class(1, 1, 0, 0, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(dc440.config_trig_class(0, 0, 0, 0, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(dc440.config_trig_class(0, 4, 0, 0, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(dc440.config_trig_source(1, 0, 1, 10.0, 0.0), AQSIM_SUCCESS);
    EXPECT_EQ(dc440.settings().trig_level1, 10.0);
    EXPECT_EQ(dc440.settings().trig_slope, 1);
    EXPECT_EQ(dc440.config_trig_source(3, 0, 0, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(dc440.config_trig_source(1, 5, 0, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(dc440.config_trig_source(1, 0, 2, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(dc440.config_trig_source(1, 0, 0, NAN, 0.0), AQSIM_ERR_BAD_PARAMETER);
    // Each refused call above passed a level other than 10.0, so this shows that none of them was
    // stored in part.
    EXPECT_EQ(dc440.settings().trig_level1, 10.0);
}

TEST_F(DigitizerTest, AnAcquisitionEndsAtOnceWhenTheTriggerMeetsTheSignal) {
    EXPECT_EQ(dc440.acquisition().state, AcqState::none);
    // With no acquisition pending there is nothing to wait for, and the wait succeeds.
    EXPECT_EQ(dc440.wait_for_end(100), AQSIM_SUCCESS);
    dc440.acquire();
    // The power-up trigger level lies within the signal, so acquire() itself finishes the
    // acquisition, before any wait.
    EXPECT_EQ(dc440.acquisition().state, AcqState::done);
    EXPECT_EQ(dc440.acquisition().number, 1u);
    EXPECT_EQ(dc440.wait_for_end(100), AQSIM_SUCCESS);
    // The timeout is checked even when the acquisition is already done.
    EXPECT_EQ(dc440.wait_for_end(-1), AQSIM_ERR_BAD_PARAMETER);
}

TEST_F(DigitizerTest, AnAcquisitionBeyondTheSignalWaitsForAForcedTrigger) {
    // The level is a percentage of full scale, and 45 lies above the peak of the built-in signal,
    // so the trigger is never met.
    ASSERT_EQ(dc440.config_trig_source(1, 0, 0, 45.0, 0.0), AQSIM_SUCCESS);
    dc440.acquire();
    EXPECT_EQ(dc440.wait_for_end(100), AQSIM_ERR_ACQ_TIMEOUT);
    // A zero timeout is valid, and the earlier timeout left the acquisition waiting, so it can
    // still be forced below.
    EXPECT_EQ(dc440.wait_for_end(0), AQSIM_ERR_ACQ_TIMEOUT);
    dc440.force_trigger();
    EXPECT_EQ(dc440.acquisition().state, AcqState::done);
    EXPECT_EQ(dc440.wait_for_end(100), AQSIM_SUCCESS);
}

TEST_F(DigitizerTest, AStoppedAcquisitionLeavesNothingToReadButAFinishedOneStays) {
    ASSERT_EQ(dc440.config_trig_source(1, 0, 0, -45.0, 0.0), AQSIM_SUCCESS);
    dc440.acquire();
    dc440.stop();
    EXPECT_EQ(dc440.acquisition().state, AcqState::stopped);
    // Stopped counts as ended for the wait, although there is no data to read.
    EXPECT_EQ(dc440.wait_for_end(10), AQSIM_SUCCESS);
    ASSERT_EQ(dc440.config_trig_source(1, 0, 0, 0.0, 0.0), AQSIM_SUCCESS);
    dc440.acquire();
    // Stopping after the end changes nothing: the state stays done. The stopped acquisition was
    // counted too, which makes this one number 2.
    dc440.stop();
    EXPECT_EQ(dc440.acquisition().state, AcqState::done);
    EXPECT_EQ(dc440.acquisition().number, 2u);
}

TEST_F(DigitizerTest, AnAcquisitionKeepsTheSettingsItWasMadeWith) {
    ASSERT_EQ(dc440.config_memory(50, 4), AQSIM_SUCCESS);
    dc440.acquire();
    // The acquisition holds its own copy of the settings. Without it, data taken as 50 x 4 would
    // be read with the 10 x 1 layout configured afterwards.
    ASSERT_EQ(dc440.config_memory(10, 1), AQSIM_SUCCESS);
    EXPECT_EQ(dc440.acquisition().settings.samples, 50);
    EXPECT_EQ(dc440.acquisition().settings.segments, 4);
}

TEST_F(DigitizerTest, ResetRestoresThePowerUpSettingsAndClearsTheMemory) {
    ASSERT_EQ(dc440.config_memory(50, 4), AQSIM_SUCCESS);
    ASSERT_EQ(dc440.config_vertical(1, 0.2, 0.0, 3, 0), AQSIM_SUCCESS);
    dc440.set_name("renamed");
    dc440.acquire();
    dc440.reset();
    EXPECT_EQ(dc440.settings().samples, 1000);
    EXPECT_EQ(dc440.settings().segments, 1);
    EXPECT_EQ(dc440.settings().vertical[0].full_scale, 1.0);
    EXPECT_EQ(dc440.acquisition().state, AcqState::none);
    // The name is not one of the settings, so a reset keeps it.
    EXPECT_EQ(dc440.name(), "renamed");
}

}  // namespace
