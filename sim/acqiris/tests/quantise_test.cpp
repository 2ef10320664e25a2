/*
 * Checks how volts become raw digitizer values and back, and which trigger levels can fire. The
 * offset is added before the division by the step, full_scale / 2^bits, and a result beyond the
 * signed width is clamped to it.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "../quantise.h"

namespace {

using namespace aqsim;

TEST(Quantise, RoundsToTheNearestStepAndClampsToTheWidth) {
    // At 16 bits over 0.5 V, 0.1 + 0.05 V is 0.3 of the range: 0.3 x 65536 = 19660.8, rounded to
    // 19661. NAN has to give the lowest raw value.
    struct Case {
        double volts, offset, full_scale;
        int bits;
        int32_t raw;
    };
    const Case cases[] = {
        {0.0, 0.0, 1.0, 8, 0},
        {1.0 / 256, 0.0, 1.0, 8, 1},
        {1.4 / 256, 0.0, 1.0, 8, 1},
        {1.6 / 256, 0.0, 1.0, 8, 2},
        {-1.6 / 256, 0.0, 1.0, 8, -2},
        {0.0, 0.25, 1.0, 8, 64},    // the offset moves the signal up the range
        {0.49, 0.0, 1.0, 8, 125},
        {0.6, 0.0, 1.0, 8, 127},    // clamped
        {-0.6, 0.0, 1.0, 8, -128},  // clamped
        {0.1, 0.05, 0.5, 16, 19661},
        {0.2, 0.1, 0.5, 16, 32767},  // 0.3 V lies above the 0.25 V top of the range
        {5.0, 0.0, 1.0, 16, 32767},
        {-5.0, 0.0, 1.0, 16, -32768},
        {NAN, 0.0, 1.0, 16, -32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quantise(c.volts, c.offset, c.full_scale, c.bits), c.raw)
            << c.volts << " V, offset " << c.offset << ", " << c.bits << " bits";
    }
}

TEST(Quantise, RawTimesGainMinusOffsetGivesTheVoltsBack) {
    for (int bits : {8, 16}) {
        // With the 0.02 V offset these reach -0.39 and 0.39 V, inside the +-0.4 V range, so no
        // clamping spoils the half-step bound.
        for (double volts : {-0.41, -0.05, 0.0, 0.123, 0.37}) {
            double gain = raw_gain(0.8, bits);
            int32_t raw = quantise(volts, 0.02, 0.8, bits);
            EXPECT_NEAR(raw * gain - 0.02, volts, gain / 2 + 1e-15) << bits << " bits, " << volts;
        }
    }
    EXPECT_DOUBLE_EQ(raw_gain(1.0, 8), 1.0 / 256);
    EXPECT_DOUBLE_EQ(raw_gain(2.0, 16), 2.0 / 65536);
}

TEST(Trigger, FiresOnlyForALevelInsideTheSwingOfTheSine) {
    struct Case {
        double level;
        bool fires;
    };
    // The limits themselves, +-40, do not fire.
    const Case cases[] = {{0.0, true},    {39.9, true},  {-39.9, true}, {40.0, false},
                          {-40.0, false}, {50.0, false}, {1e9, false},  {NAN, false}};
    for (const Case& c : cases) EXPECT_EQ(trigger_can_fire(c.level), c.fires) << c.level;
}

}  // namespace
