/*
 * Drives the aqsim_ control calls of the digitizer simulator and checks their effect through the
 * AcqrsD1_ driver calls. A typical test opens a session on a resource, changes the simulator
 * through a control call, then looks at the status, the outputs or the log of the driver calls
 * that follow. Installed digitizers, open sessions, pending faults, overrides and the log are
 * state shared by both sets of calls, so the order of steps within a test matters. The expected
 * counts and defaults rest on the bench that the fixture starts with.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

// Both resources must be on the bench the tests start with. That bench holds three digitizers:
// installing one more makes four, removing one leaves two.
constexpr const char* dc440_resource = "PCI::BUS29::SLOT14";
constexpr const char* dc222_resource = "PCI::BUS29::SLOT15";

using ControlTest = SimTest;

// Compares 256 characters and looks for no terminator, since poisoned text has none. The caller
// must pass a buffer of at least 256 bytes.
bool is_poison_text(const char* text) {
    for (int i = 0; i < 256; ++i) {
        if (text[i] != 'X') return false;
    }
    return true;
}

// The bus and slot reported by the driver come from the resource string: BUS3 and SLOT7 give 3 and
// 7. An unknown model, an empty resource or a null argument is refused with -1, and the second
// count, still 4, shows that a refused install adds nothing.
TEST_F(ControlTest, InstallPutsADigitizerOfThatModelAtTheResource) {
    ASSERT_EQ(aqsim_install("PCI::BUS3::SLOT7", "DC222"), 0);
    ViInt32 count = 0;
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    EXPECT_EQ(count, 4);
    ViSession handle = open("PCI::BUS3::SLOT7");
    char name[256];
    ViInt32 serial = 0, bus = 0, slot = 0;
    ASSERT_EQ(AcqrsD1_getInstrumentData(handle, name, &serial, &bus, &slot), AQSIM_SUCCESS);
    EXPECT_STREQ(name, "DC222");
    EXPECT_EQ(bus, 3);
    EXPECT_EQ(slot, 7);
    EXPECT_EQ(aqsim_install("PCI::BUS3::SLOT8", "DC999"), -1);
    EXPECT_EQ(aqsim_install("", "DC440"), -1);
    EXPECT_EQ(aqsim_install(nullptr, "DC440"), -1);
    EXPECT_EQ(aqsim_install("PCI::BUS3::SLOT8", nullptr), -1);
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    EXPECT_EQ(count, 4);
}

// Installing over an occupied resource ends the sessions of the digitizer that was there, so the
// old handle becomes invalid instead of reaching the new model. The 8 ADC bits read through a
// fresh handle show that the DP210 is now in place.
TEST_F(ControlTest, AnotherModelAtTheSameResourceReplacesTheDigitizerAndItsSessions) {
    ViSession old_handle = open(dc440_resource);
    ASSERT_EQ(aqsim_install(dc440_resource, "DP210"), 0);
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(old_handle, &channels), AQSIM_ERR_INVALID_SESSION);
    ViSession handle = open(dc440_resource);
    ViInt32 bits = 0;
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "NbrADCBits", &bits), AQSIM_SUCCESS);
    EXPECT_EQ(bits, 8);
}

TEST_F(ControlTest, RemoveTakesTheDigitizerAwayWithItsSessions) {
    ViSession handle = open(dc222_resource);
    ASSERT_EQ(aqsim_remove(dc222_resource), 0);
    // A second removal finds nothing at the resource and reports -1.
    EXPECT_EQ(aqsim_remove(dc222_resource), -1);
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(handle, &channels), AQSIM_ERR_INVALID_SESSION);
    ViSession none = 0;
    EXPECT_EQ(AcqrsD1_InitWithOptions(dc222_resource, 0, 0, "", &none), AQSIM_ERR_NOT_FOUND);
    ViInt32 count = 0;
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    EXPECT_EQ(count, 2);
}

// Changes several kinds of state, each tied to a later check: the removed digitizer to the count,
// the fault to the status of that count call, the pad of 3 to the 32 read back, and the memory
// override of 1 to the 1000 samples.
TEST_F(ControlTest, ResetBringsBackTheStateAtLoad) {
    ASSERT_EQ(aqsim_remove(dc440_resource), 0);
    ASSERT_EQ(aqsim_fail("AcqrsD1_getNbrPhysicalInstruments", -5, 0), 0);
    ASSERT_EQ(aqsim_set_segment_pad(3), 0);
    aqsim_override_memory(1, 1);
    ViSession handle = 0;
    AcqrsD1_InitWithOptions(dc222_resource, 0, 0, "", &handle);
    aqsim_reset();
    // Has to come before the next driver call, because driver calls are themselves logged.
    EXPECT_EQ(aqsim_log_count(), 0);
    ViInt32 count = 0;
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    EXPECT_EQ(count, 3);
    ViInt32 channels = 0;
    // The stale handle is tried before anything is opened again. Handles restart at 1 after a
    // reset, so an old value could otherwise match a new session and pass as valid.
    EXPECT_EQ(AcqrsD1_getNbrChannels(handle, &channels), AQSIM_ERR_INVALID_SESSION);
    handle = open(dc440_resource);
    EXPECT_EQ(handle, 1u);
    ViInt32 pad = 0, samples = 0, segments = 0;
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
    EXPECT_EQ(pad, 32);
    ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 1000);
}

// The name buffer is 256 bytes, so 255 characters are the longest name that still gets its
// terminator. At 256 or 300 characters the first 256 fill the buffer and the rest is dropped,
// which means a caller can't treat the result as a C string.
TEST_F(ControlTest, ANameOf256CharactersOrMoreFillsTheBufferWithoutATerminator) {
    struct Case {
        size_t length;
        bool terminated;
    };
    for (const Case& c : {Case{0, true}, Case{255, true}, Case{256, false}, Case{300, false}}) {
        std::string name(c.length, 'n');
        // A first character unlike the rest makes a copy that starts at the wrong place show up.
        if (c.length > 0) name[0] = 'A';
        ASSERT_EQ(aqsim_set_name(dc440_resource, name.c_str()), 0);
        ViSession handle = open(dc440_resource);
        // Larger than the 256 bytes the driver may fill, and preset to '#', so that a write past
        // the end can be seen at index 256.
        char buffer[300];
        memset(buffer, '#', sizeof buffer);
        ViInt32 serial, bus, slot;
        ASSERT_EQ(AcqrsD1_getInstrumentData(handle, buffer, &serial, &bus, &slot), AQSIM_SUCCESS);
        if (c.terminated) {
            EXPECT_EQ(std::string(buffer), name);
            // The byte after the terminator keeps its '#': with 255 characters the terminator is
            // at index 255 and index 256 is untouched. The rest of the buffer isn't padded either,
            // as the empty name shows at index 1.
            EXPECT_EQ(buffer[c.length + 1], '#');
        } else {
            // The search is bounded to 256 bytes because there is no terminator to stop at.
            EXPECT_EQ(memchr(buffer, '\0', 256), nullptr) << c.length;
            EXPECT_EQ(std::string(buffer, 256), name.substr(0, 256));
            EXPECT_EQ(buffer[256], '#') << "wrote beyond the 256-byte buffer";
        }
    }
    EXPECT_EQ(aqsim_set_name("PCI::NOWHERE", "x"), -1);
}

// Pairs each driver call that has outputs with a check that a failure overwrites them with poison,
// so a caller that ignores the status gets values that stand out. The lambdas capture the locals
// by reference, so the call and its check see the same variables.
TEST_F(ControlTest, AFailedCallReturnsTheStatusAndPoisonsItsOutputs) {
    ViSession handle = open(dc440_resource);
    struct Case {
        const char* function;
        std::function<ViStatus()> call;
        std::function<bool()> poisoned;
    };
    ViInt32 a = 0, b = 0, c = 0;
    ViSession session = 0;
    char text[256];
    AqReadParameters request = bridge_request(1, 10, 2, 10, 32, 2);
    std::vector<unsigned char> data(1024, 0x5A);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[3] = {};
    const Case cases[] = {
        {"AcqrsD1_getNbrPhysicalInstruments", [&] { return AcqrsD1_getNbrPhysicalInstruments(&a); },
         [&] { return a == AQSIM_POISON_INT; }},
        {"AcqrsD1_InitWithOptions", [&] { return AcqrsD1_InitWithOptions(dc440_resource, 0, 0, "", &session); },
         [&] { return session == static_cast<ViSession>(AQSIM_POISON_INT); }},
        {"AcqrsD1_getInstrumentData", [&] { return AcqrsD1_getInstrumentData(handle, text, &a, &b, &c); },
         [&] { return is_poison_text(text) && a == AQSIM_POISON_INT && b == AQSIM_POISON_INT && c == AQSIM_POISON_INT; }},
        {"AcqrsD1_getNbrChannels", [&] { return AcqrsD1_getNbrChannels(handle, &a); },
         [&] { return a == AQSIM_POISON_INT; }},
        {"AcqrsD1_errorMessage", [&] { return AcqrsD1_errorMessage(handle, 0, text); },
         [&] { return is_poison_text(text); }},
        {"AcqrsD1_getInstrumentInfo", [&] { return AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &a); },
         [&] { return a == AQSIM_POISON_INT; }},
        {"AcqrsD1_getMemory", [&] { return AcqrsD1_getMemory(handle, &a, &b); },
         [&] { return a == AQSIM_POISON_INT && b == AQSIM_POISON_INT; }},
        {"AcqrsD1_readData", [&] { return AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc); },
         [&] {
             // Raw samples are the exception to poisoning: the data array keeps its 0x5A filling.
             // The descriptor's real values become NaN, which has to be tested with isnan because
             // NaN compares unequal even to itself. The request covers two records, so the third
             // segment descriptor keeps its zero.
             bool raw_untouched = true;
             for (unsigned char byte : data) raw_untouched = raw_untouched && byte == 0x5A;
             return raw_untouched && isnan(desc.vGain) && isnan(desc.vOffset) && isnan(desc.sampTime) &&
                    desc.returnedSamplesPerSeg == AQSIM_POISON_INT &&
                    desc.actualDataSize == static_cast<ViUInt32>(AQSIM_POISON_INT) && isnan(segDesc[0].horPos) &&
                    isnan(segDesc[1].horPos) && segDesc[2].horPos == 0.0;  // only the records asked for
         }},
    };
    // With an acquisition in place, the readData case has something to read, and its failure comes
    // from the injected fault.
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    for (const Case& k : cases) {
        // The cases share these outputs, so they are zeroed each time; otherwise poison left by an
        // earlier case could satisfy a later check.
        a = b = c = 0;
        session = 0;
        memset(text, 0, sizeof text);
        // The top bit is set, so the value is negative as a ViStatus and counts as a failure. A
        // warning status would let the call do its work instead.
        ASSERT_EQ(aqsim_fail(k.function, static_cast<ViStatus>(0xBFFA0123u), 0), 0) << k.function;
        EXPECT_EQ(k.call(), static_cast<ViStatus>(0xBFFA0123u)) << k.function;
        EXPECT_TRUE(k.poisoned()) << k.function;
        EXPECT_EQ(aqsim_log_status(aqsim_log_count() - 1), static_cast<ViStatus>(0xBFFA0123u));
        aqsim_clear_faults();
    }
}

// Every driver function can be made to fail by its exported name, and then fails with that status, logged
// under that name.
TEST_F(ControlTest, EveryDriverFunctionCanBeMadeToFail) {
    ViSession handle = open(dc440_resource);
    ViInt32 a = 0, b = 0, c = 0;
    ViSession session = 0;
    char text[256];
    AqReadParameters request = bridge_request(1, 10, 1, 10, 32, 2);
    std::vector<unsigned char> data(1024);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[1] = {};
    struct Case {
        const char* function;
        std::function<ViStatus()> call;
    };
    const Case cases[] = {
        {"AcqrsD1_getNbrPhysicalInstruments", [&] { return AcqrsD1_getNbrPhysicalInstruments(&a); }},
        {"AcqrsD1_InitWithOptions", [&] { return AcqrsD1_InitWithOptions(dc440_resource, 0, 0, "", &session); }},
        {"AcqrsD1_getInstrumentData", [&] { return AcqrsD1_getInstrumentData(handle, text, &a, &b, &c); }},
        {"AcqrsD1_getNbrChannels", [&] { return AcqrsD1_getNbrChannels(handle, &a); }},
        {"AcqrsD1_errorMessage", [&] { return AcqrsD1_errorMessage(handle, 0, text); }},
        {"AcqrsD1_calibrate", [&] { return AcqrsD1_calibrate(handle); }},
        {"AcqrsD1_configMemory", [&] { return AcqrsD1_configMemory(handle, 10, 1); }},
        {"AcqrsD1_configHorizontal", [&] { return AcqrsD1_configHorizontal(handle, 1e-9, 0.0); }},
        {"AcqrsD1_configVertical", [&] { return AcqrsD1_configVertical(handle, 1, 1.0, 0.0, 3, 0); }},
        {"AcqrsD1_configTrigClass", [&] { return AcqrsD1_configTrigClass(handle, 0, 1, 0, 0, 0.0, 0.0); }},
        {"AcqrsD1_configTrigSource", [&] { return AcqrsD1_configTrigSource(handle, 1, 0, 0, 0.0, 0.0); }},
        {"AcqrsD1_acquire", [&] { return AcqrsD1_acquire(handle); }},
        {"AcqrsD1_waitForEndOfAcquisition", [&] { return AcqrsD1_waitForEndOfAcquisition(handle, 10); }},
        {"AcqrsD1_forceTrig", [&] { return AcqrsD1_forceTrig(handle); }},
        {"AcqrsD1_stopAcquisition", [&] { return AcqrsD1_stopAcquisition(handle); }},
        {"AcqrsD1_getInstrumentInfo", [&] { return AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &a); }},
        {"AcqrsD1_getMemory", [&] { return AcqrsD1_getMemory(handle, &a, &b); }},
        {"AcqrsD1_readData", [&] { return AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc); }},
        {"AcqrsD1_closeAll", [&] { return AcqrsD1_closeAll(); }},
    };
    const ViStatus failure = static_cast<ViStatus>(0xBFFA0F01u);
    for (const Case& k : cases) {
        // Starting from an empty log lets the checks below expect one entry, at index 0, for this
        // call.
        aqsim_log_clear();
        ASSERT_EQ(aqsim_fail(k.function, failure, 0), 0) << k.function;
        EXPECT_EQ(k.call(), failure) << k.function;
        ASSERT_EQ(aqsim_log_count(), 1) << k.function;
        std::string line = aqsim_log_entry(0);
        // A log entry starts with the function name, followed by a space and the arguments if
        // there are any. For a call without arguments, such as closeAll, find gives npos and
        // substr returns the whole line.
        EXPECT_EQ(line.substr(0, line.find(' ')), k.function);
        EXPECT_EQ(aqsim_log_status(0), failure) << k.function;
        aqsim_clear_faults();
    }
    // The failed closeAll closed nothing.
    EXPECT_EQ(AcqrsD1_getNbrChannels(handle, &a), AQSIM_SUCCESS);
}

// An injected failure is returned in place of the work: the memory setting stays at 1000 samples
// rather than 50, and the session outlives the failed closeAll.
TEST_F(ControlTest, AFailedCallDoesNothingElse) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(aqsim_fail("AcqrsD1_configMemory", -3, 1), 0);
    EXPECT_EQ(AcqrsD1_configMemory(handle, 50, 4), -3);
    ViInt32 samples = 0, segments = 0;
    ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 1000);
    ASSERT_EQ(aqsim_fail("AcqrsD1_closeAll", -3, 1), 0);
    EXPECT_EQ(AcqrsD1_closeAll(), -3);
    EXPECT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    // The nth call counts from the moment the fault is set, and fires once.
    EXPECT_EQ(AcqrsD1_configMemory(handle, 50, 4), AQSIM_SUCCESS);
    // With a count of 2 the first forceTrig passes, the second returns -4 and the third passes
    // again.
    ASSERT_EQ(aqsim_fail("AcqrsD1_forceTrig", -4, 2), 0);
    EXPECT_EQ(AcqrsD1_forceTrig(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_forceTrig(handle), -4);
    EXPECT_EQ(AcqrsD1_forceTrig(handle), AQSIM_SUCCESS);
}

// A warning changes the returned status only: the setting is stored and the outputs hold real
// values, not poison. An error from the work itself takes precedence over the warning.
TEST_F(ControlTest, AWarningLetsTheCallDoItsWork) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(aqsim_fail("AcqrsD1_configMemory", AQSIM_WARN_SETTING_ADJUSTED, 0), 0);
    EXPECT_EQ(AcqrsD1_configMemory(handle, 50, 4), AQSIM_WARN_SETTING_ADJUSTED);
    // Work that fails still fails.
    EXPECT_EQ(AcqrsD1_configMemory(handle, 0, 4), AQSIM_ERR_BAD_PARAMETER);
    ASSERT_EQ(aqsim_fail("AcqrsD1_getMemory", AQSIM_WARN_NOT_CALIBRATED, 0), 0);
    ViInt32 samples = 0, segments = 0;
    EXPECT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_WARN_NOT_CALIBRATED);
    // Still 50 by 4, so the refused setting of 0 samples left the earlier one as it was.
    EXPECT_EQ(samples, 50);
    EXPECT_EQ(segments, 4);
}

// Two faults can wait on the same function, and both count the same calls. The first wait takes
// the fault set for 1, and that call also counts towards the fault set for 2, which therefore hits
// the second wait. The third wait finds no fault left and succeeds.
TEST_F(ControlTest, ATimeOutThenAForcedTriggerThenAnotherFailure) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(aqsim_fail("AcqrsD1_waitForEndOfAcquisition", ACQIRIS_ERROR_ACQ_TIMEOUT, 1), 0);
    ASSERT_EQ(aqsim_fail("AcqrsD1_waitForEndOfAcquisition", AQSIM_ERR_BAD_PARAMETER, 2), 0);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 100), ACQIRIS_ERROR_ACQ_TIMEOUT);
    EXPECT_EQ(AcqrsD1_forceTrig(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 100), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 100), AQSIM_SUCCESS);
}

TEST_F(ControlTest, FailRefusesUnknownFunctionsAndNegativeCounts) {
    EXPECT_EQ(aqsim_fail("AcqrsD1_nonexistent", -1, 0), -1);
    EXPECT_EQ(aqsim_fail(nullptr, -1, 0), -1);
    EXPECT_EQ(aqsim_fail("AcqrsD1_acquire", -1, -2), -1);
    ViSession handle = open(dc440_resource);
    // Succeeds because the refused count of -2 left no fault behind on this function.
    EXPECT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
}

// The pad and the memory override change what the driver reports, and the caller sizes its data
// array from those reports. Unlike a fault count, the pad may be negative.
TEST_F(ControlTest, ThePadAndTheMemoryOverrideSteerWhatTheBridgeSizes) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_configMemory(handle, 50, 4), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    ASSERT_EQ(aqsim_set_segment_pad(0), 0);
    ViInt32 pad = -1;
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
    EXPECT_EQ(pad, 0);
    ASSERT_EQ(aqsim_set_segment_pad(-14), 0);
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
    EXPECT_EQ(pad, -14);
    // The pad goes back to 0 and is read again because the requests below are sized with it.
    ASSERT_EQ(aqsim_set_segment_pad(0), 0);
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
    // Changes the answer of getMemory alone; the digitizer keeps its 50 samples in 4 segments. An
    // array sized for the reported 10 samples is therefore too small, and readData refuses it.
    aqsim_override_memory(10, 7);
    ViInt32 samples = 0, segments = 0;
    ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 10);
    EXPECT_EQ(segments, 7);
    // The read still requires room for the real setting of 50 samples.
    AqReadParameters request = bridge_request(1, 50, 4, samples, pad, 2);
    std::vector<unsigned char> data(static_cast<size_t>(request.dataArraySize), 0);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[4];
    EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_ERR_DATA_ARRAY_SIZE);
    aqsim_clear_memory_override();
    ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 50);
    request = bridge_request(1, 50, 4, samples, pad, 2);
    // The request was rebuilt with the true 50 samples, so the array has to grow to match
    // dataArraySize. Resizing may move the storage, which is why data.data() is fetched again for
    // the call.
    data.resize(static_cast<size_t>(request.dataArraySize));
    EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
}

// The six values fill two records of three samples, packed one after the other, and are read back
// as signed bytes.
TEST_F(ControlTest, RawValuesAndGainOffsetReachTheBridgeAsSet) {
    ViSession handle = open(dc222_resource);
    ASSERT_EQ(AcqrsD1_configMemory(handle, 3, 2), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    const int32_t values[] = {0x7F, 0x80, 0xFF, 1, 2, 3};
    ASSERT_EQ(aqsim_set_raw(values, 6), 0);
    aqsim_set_gain_offset(0.5, 0.25);
    AqReadParameters request = bridge_request(0, 3, 2, 3, 64, 1);
    std::vector<unsigned char> data(static_cast<size_t>(request.dataArraySize), 0);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[2];
    ASSERT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
    // Each value is raw * 0.5 - 0.25: 0x7F is 127 and gives 63.25, 0x80 is -128 and gives -64.25,
    // 0xFF is -1 and gives -0.75. These results are exact in binary, so comparing for equality
    // works.
    const double expected[] = {63.25, -64.25, -0.75, 0.25, 0.75, 1.25};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<int8_t>(data[static_cast<size_t>(i)]) * desc.vGain - desc.vOffset, expected[i]) << i;
    }
    // A null pointer with a count of 0 withdraws the raw values, while null with a count of 3 is
    // refused, as is a negative count.
    ASSERT_EQ(aqsim_set_raw(nullptr, 0), 0);
    aqsim_clear_gain_offset();
    ASSERT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
    EXPECT_EQ(desc.vGain, 1.0 / 256);
    EXPECT_EQ(desc.vOffset, 0.0);
    EXPECT_EQ(aqsim_set_raw(values, -1), -1);
    EXPECT_EQ(aqsim_set_raw(nullptr, 3), -1);
}

// The sawtooth climbs by one per sample from -100 to 99 and then wraps. Record 0 starts at -100
// and wraps at sample 200; record 1 starts 37 steps further on, at -63, and wraps at sample 163.
// With 300 samples, both records include a wrap.
TEST_F(ControlTest, APlainSignalIsASawtoothPlacedLikeTheSignal) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_configMemory(handle, 300, 2), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    aqsim_set_plain_signal(1);
    AqReadParameters request = bridge_request(1, 300, 2, 300, 32, 2);
    // dataArraySize is in bytes, so it is halved to get the number of 16-bit elements.
    std::vector<int16_t> data(static_cast<size_t>(request.dataArraySize) / 2, 0);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[2];
    ASSERT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 300; ++j) ASSERT_EQ(data[static_cast<size_t>(k * 300 + j)], (k * 37 + j) % 200 - 100) << k << " " << j;
    }
    aqsim_reset();
    // The reset ended the session and dropped the memory setting, so both are set up again with
    // the same 300 by 2, which keeps the request and the array valid.
    handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_configMemory(handle, 300, 2), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
    // The sawtooth would give -99 - (-100) = 1 here.
    EXPECT_NE(data[1] - data[0], 1) << "reset brings the signal back";
}

// Driver calls are logged in call order, while the aqsim_ calls made here add no entry. An index
// outside the log gives a null entry and a status of 0, so a status of 0 alone doesn't prove that
// a call was logged.
TEST_F(ControlTest, TheLogCanBeReadAndCleared) {
    EXPECT_EQ(aqsim_log_count(), 0);
    EXPECT_EQ(aqsim_log_entry(0), nullptr);
    EXPECT_EQ(aqsim_log_entry(-1), nullptr);
    EXPECT_EQ(aqsim_log_status(-1), 0);
    ASSERT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
    ViInt32 count;
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    ASSERT_EQ(aqsim_log_count(), 2);
    EXPECT_STREQ(aqsim_log_entry(0), "AcqrsD1_closeAll");
    EXPECT_STREQ(aqsim_log_entry(1), "AcqrsD1_getNbrPhysicalInstruments");
    aqsim_log_clear();
    EXPECT_EQ(aqsim_log_count(), 0);
}

}  // namespace
