/*
 * Drives the simulator through the exported AcqrsD1 functions, as a client program would, with the
 * aqsim functions used to arrange and inspect it. An open turns a resource name into a session
 * handle, and the other calls reach the digitizer through that handle, so sessions on one resource
 * share its settings and acquisitions. Reading data needs a finished acquisition, which comes from
 * configure, acquire and, where the trigger is not met, a forced trigger. The last tests compare
 * the call log, line by line, with the calls made.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../../core/signal.h"
#include "../quantise.h"
#include "sim_fixture.h"

namespace {

// Names the simulator installs at load. They have to match exactly, and the bus and slot numbers
// in this one are also what getInstrumentData reports.
constexpr const char* dc440_resource = "PCI::BUS29::SLOT14";
constexpr const char* dc222_resource = "PCI::BUS29::SLOT15";
constexpr const char* dp210_resource = "PCI::INSTR0";

using DriverTest = SimTest;

TEST_F(DriverTest, AtLoadThreeDigitizersAreInstalled) {
    // Starting from -1 makes an output that was never written differ from a true count, zero
    // included.
    ViInt32 count = -1;
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    EXPECT_EQ(count, 3);
    struct Case {
        const char* resource;
        const char* name;
        ViInt32 pad;
    };
    // The pad follows the model, 32 samples for the 16-bit DC440 and 64 for the 8-bit ones, so a
    // client has to ask for it and not assume it.
    for (const Case& c : {Case{dc440_resource, "DC440", 32}, Case{dc222_resource, "DC222", 64}, Case{dp210_resource, "DP210", 64}}) {
        ViSession handle = open(c.resource);
        char name[256];
        ViInt32 serial = 0, bus = -1, slot = -1, channels = 0, pad = -1;
        ASSERT_EQ(AcqrsD1_getInstrumentData(handle, name, &serial, &bus, &slot), AQSIM_SUCCESS);
        EXPECT_STREQ(name, c.name);
        EXPECT_GT(serial, 0);
        ASSERT_EQ(AcqrsD1_getNbrChannels(handle, &channels), AQSIM_SUCCESS);
        EXPECT_EQ(channels, 2);
        ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
        EXPECT_EQ(pad, c.pad) << c.resource;
    }
    ViSession handle = open(dc440_resource);
    ViInt32 serial = 0, bus = 0, slot = 0;
    char name[256];
    ASSERT_EQ(AcqrsD1_getInstrumentData(handle, name, &serial, &bus, &slot), AQSIM_SUCCESS);
    EXPECT_EQ(bus, 29);
    EXPECT_EQ(slot, 14);
}

TEST_F(DriverTest, WithNoDigitizerTheCountIsZeroAndNothingOpens) {
    aqsim_remove_all();
    ViInt32 count = -1;
    ASSERT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    EXPECT_EQ(count, 0);
    // An arbitrary value that a failed open must leave in place; the check below would catch a
    // handle cleared to 0.
    ViSession handle = 77;
    EXPECT_EQ(AcqrsD1_InitWithOptions(dc440_resource, 0, 0, "", &handle), AQSIM_ERR_NOT_FOUND);
    EXPECT_EQ(handle, 77u);
}

TEST_F(DriverTest, EachOpenGivesANewHandleAndTheOldOneStaysValid) {
    ViSession first = open(dc440_resource);
    ViSession second = open(dc440_resource);
    ViSession third = open(dp210_resource);
    // Handles count up from 1 in the order of opening, whatever the resource. The exact numbers
    // hold only while each test starts with no handle issued.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(third, 3u);
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(first, &channels), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_getNbrChannels(second, &channels), AQSIM_SUCCESS);
    // Both sessions reach the same digitizer.
    ASSERT_EQ(AcqrsD1_configMemory(first, 123, 2), AQSIM_SUCCESS);
    ViInt32 samples = 0, segments = 0;
    ASSERT_EQ(AcqrsD1_getMemory(second, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 123);
    EXPECT_EQ(segments, 2);
}

TEST_F(DriverTest, OnlyTheExactResourceNameOpens) {
    ViSession handle = 0;
    // Near misses: a free slot, the wrong case, a trailing blank and another instrument number.
    // There is no trimming or case folding.
    for (const char* resource : {"PCI::BUS29::SLOT16", "pci::bus29::slot14", "PCI::BUS29::SLOT14 ", "", "PCI::INSTR1"}) {
        EXPECT_EQ(AcqrsD1_InitWithOptions(resource, 0, 0, "", &handle), AQSIM_ERR_NOT_FOUND) << resource;
    }
    EXPECT_EQ(AcqrsD1_InitWithOptions(nullptr, 0, 0, "", &handle), AQSIM_ERR_NULL_POINTER);
    EXPECT_EQ(AcqrsD1_InitWithOptions(dc440_resource, 0, 0, "", nullptr), AQSIM_ERR_NULL_POINTER);
}

TEST_F(DriverTest, EveryCallOnAZeroUnknownOrClosedHandleIsAnInvalidSession) {
    // Closed before the live session is opened below. As numbers are not reused, the closed handle
    // cannot come back to life as the new one.
    ViSession closed = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
    char name[256];
    ViInt32 a = 0, b = 0, c = 0;
    AqReadParameters request{};
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[1];
    char data[64];
    // The calls that take a handle, apart from errorMessage, which works without a session. The
    // read passes an all-zero request, so its row also shows that the handle is checked before the
    // request.
    const std::function<ViStatus(ViSession)> calls[] = {
        [&](ViSession h) { return AcqrsD1_getInstrumentData(h, name, &a, &b, &c); },
        [&](ViSession h) { return AcqrsD1_getNbrChannels(h, &a); },
        [&](ViSession h) { return AcqrsD1_calibrate(h); },
        [&](ViSession h) { return AcqrsD1_configMemory(h, 100, 1); },
        [&](ViSession h) { return AcqrsD1_configHorizontal(h, 1e-9, 0.0); },
        [&](ViSession h) { return AcqrsD1_configVertical(h, 1, 1.0, 0.0, 3, 0); },
        [&](ViSession h) { return AcqrsD1_configTrigClass(h, 0, 1, 0, 0, 0.0, 0.0); },
        [&](ViSession h) { return AcqrsD1_configTrigSource(h, 1, 0, 0, 0.0, 0.0); },
        [&](ViSession h) { return AcqrsD1_acquire(h); },
        [&](ViSession h) { return AcqrsD1_waitForEndOfAcquisition(h, 100); },
        [&](ViSession h) { return AcqrsD1_forceTrig(h); },
        [&](ViSession h) { return AcqrsD1_stopAcquisition(h); },
        [&](ViSession h) { return AcqrsD1_getInstrumentInfo(h, "TbSegmentPad", &a); },
        [&](ViSession h) { return AcqrsD1_getMemory(h, &a, &b); },
        [&](ViSession h) { return AcqrsD1_readData(h, 1, &request, data, &desc, segDesc); },
    };
    ViSession live = open(dc440_resource);
    // In order: the zero handle, a closed one, the next number not yet issued, and the largest
    // value.
    for (ViSession handle : {ViSession{0}, closed, ViSession{live + 1}, ViSession{0xFFFFFFFFu}}) {
        for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
            EXPECT_EQ(calls[i](handle), AQSIM_ERR_INVALID_SESSION) << "call " << i << " on handle " << handle;
        }
    }
    // Entry 1 is getNbrChannels. Its success on the live handle shows that the failures above came
    // from the handles and not from the calls.
    EXPECT_EQ(calls[1](live), AQSIM_SUCCESS);
}

TEST_F(DriverTest, CloseAllClosesEverySessionAndHandlesAreNotReused) {
    ViSession first = open(dc440_resource);
    ViSession second = open(dc222_resource);
    ASSERT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(first, &channels), AQSIM_ERR_INVALID_SESSION);
    EXPECT_EQ(AcqrsD1_getNbrChannels(second, &channels), AQSIM_ERR_INVALID_SESSION);
    // Two handles were issued before closeAll, so the next is 3: closing does not restart the
    // count, and a stale handle can never reach a session opened later.
    EXPECT_EQ(open(dc440_resource), 3u);
    EXPECT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
}

TEST_F(DriverTest, SettingsOutliveTheSessionUnlessTheOpenResets) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_configMemory(handle, 50, 4), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
    ViInt32 samples = 0, segments = 0;
    // The settings belong to the digitizer and not to the session, so a plain open finds the 50 x
    // 4 left by the closed one.
    handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 50);
    // The third argument is the reset flag. With 1 the open restores the power-up memory of 1000 x
    // 1.
    ASSERT_EQ(AcqrsD1_InitWithOptions(dc440_resource, 0, 1, "", &handle), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
    EXPECT_EQ(samples, 1000);
    EXPECT_EQ(segments, 1);
}

TEST_F(DriverTest, AnUnknownInformationItemIsAnError) {
    ViSession handle = open(dc440_resource);
    ViInt32 value = 12345;
    // A known item with more letters after it, which a comparison by prefix would wrongly accept.
    EXPECT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPadding", &value), AQSIM_ERR_UNKNOWN_ITEM);
    EXPECT_EQ(AcqrsD1_getInstrumentInfo(handle, "", &value), AQSIM_ERR_UNKNOWN_ITEM);
    // Unknown items must not write the output, so the caller's value is still there.
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(AcqrsD1_getInstrumentInfo(handle, nullptr, &value), AQSIM_ERR_NULL_POINTER);
    EXPECT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", nullptr), AQSIM_ERR_NULL_POINTER);
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "NbrADCBits", &value), AQSIM_SUCCESS);
    EXPECT_EQ(value, 16);
}

TEST_F(DriverTest, WrongSettingsAreRefusedThroughTheEntryPoints) {
    ViSession handle = open(dc222_resource);
    EXPECT_EQ(AcqrsD1_configMemory(handle, 0, 1), AQSIM_ERR_BAD_PARAMETER);
    // 40000000 samples exceed the limit of 33554432, so this is a layout error, while the zero
    // samples above are a bad parameter.
    EXPECT_EQ(AcqrsD1_configMemory(handle, 40000000, 1), AQSIM_ERR_MEMORY_LAYOUT);
    EXPECT_EQ(AcqrsD1_configHorizontal(handle, 0.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(AcqrsD1_configVertical(handle, 3, 1.0, 0.0, 3, 0), AQSIM_ERR_INVALID_CHANNEL);
    EXPECT_EQ(AcqrsD1_configVertical(handle, 1, -1.0, 0.0, 3, 0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(AcqrsD1_configTrigClass(handle, 0, 1, 0, 0, 0.0, 0.0), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 1, 10.0, 0.0), AQSIM_SUCCESS);
    // Source 0 is refused because channels count from 1.
    EXPECT_EQ(AcqrsD1_configTrigSource(handle, 0, 0, 1, 10.0, 0.0), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(AcqrsD1_calibrate(handle), AQSIM_SUCCESS);
}

TEST_F(DriverTest, AWaitEndsWhenTheTriggerLevelLiesInsideTheSignal) {
    ViSession handle = open(dc440_resource);
    // Together with the 41.0 of the next test this brackets the peak of the built-in signal, which
    // lies at about 40 percent of full scale.
    ASSERT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, 39.0, 0.0), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 1000), AQSIM_SUCCESS);
}

TEST_F(DriverTest, ALevelBeyondTheSignalTimesOutAtOnceUntilATriggerIsForced) {
    ViSession handle = open(dc440_resource);
    // Full scale matters not: the level is a percentage of the channel's full scale.
    ASSERT_EQ(AcqrsD1_configVertical(handle, 1, 0.05, 0.0, 3, 0), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, 41.0, 0.0), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    // The timeout is simulated and not slept through: a wait of 60 seconds has to return its error
    // in under half a second, which keeps client tests quick.
    auto start = std::chrono::steady_clock::now();
    // The number is written out here and the name used below, so that the constant cannot drift
    // from the value clients compare with.
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 60000), static_cast<ViStatus>(0xBFFA4900u));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 60000), ACQIRIS_ERROR_ACQ_TIMEOUT);
    ASSERT_EQ(AcqrsD1_forceTrig(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 60000), AQSIM_SUCCESS);
}

TEST_F(DriverTest, AStoppedAcquisitionCannotBeRead) {
    ViSession handle = open(dc440_resource);
    // Minus 60 percent lies below the signal, so the acquisition is still waiting when it is
    // stopped.
    ASSERT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, -60.0, 0.0), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_stopAcquisition(handle), AQSIM_SUCCESS);
    // A successful wait only says that nothing is running. The read below still fails, because a
    // stopped acquisition holds no data.
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 10), AQSIM_SUCCESS);
    AqReadParameters request = bridge_request(1, 1000, 1, 1000, 32, 2);
    std::vector<char> data(static_cast<size_t>(request.dataArraySize));
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[1];
    EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_ERR_NO_ACQUISITION);
}

// The dialogue of a bridge's read, for every model: acquire, wait, pad, memory, read, convert.
TEST_F(DriverTest, ABridgesReadGivesTheSignalInVolts) {
    struct Case {
        const char* resource;
        ViInt32 dataType;
        int bytes;
    };
    for (const Case& c : {Case{dc440_resource, 1, 2}, Case{dc222_resource, 0, 1}, Case{dp210_resource, 0, 1}}) {
        ViSession handle = open(c.resource);
        ASSERT_EQ(AcqrsD1_calibrate(handle), AQSIM_SUCCESS);
        ASSERT_EQ(AcqrsD1_configMemory(handle, 50, 4), AQSIM_SUCCESS);
        ASSERT_EQ(AcqrsD1_configHorizontal(handle, 1e-9, 0.0), AQSIM_SUCCESS);
        ASSERT_EQ(AcqrsD1_configVertical(handle, 2, 0.5, 0.02, 3, 0), AQSIM_SUCCESS);
        ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
        ASSERT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 1000), AQSIM_SUCCESS);
        // Pad and memory size are asked from the driver, as a bridge does, and then decide the
        // size of the buffer and the layout of the request.
        ViInt32 pad = 0, samples = 0, segments = 0;
        ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
        ASSERT_EQ(AcqrsD1_getMemory(handle, &samples, &segments), AQSIM_SUCCESS);
        AqReadParameters request = bridge_request(c.dataType, 50, 4, samples, pad, c.bytes);
        std::vector<unsigned char> data(static_cast<size_t>(request.dataArraySize));
        AqDataDescriptor desc{};
        std::vector<AqSegmentDescriptor> segDesc(4);
        ASSERT_EQ(AcqrsD1_readData(handle, 2, &request, data.data(), &desc, segDesc.data()), AQSIM_SUCCESS)
            << c.resource;
        EXPECT_EQ(desc.vOffset, 0.02);
        // 4 segments of 50 samples lie one after another without gaps, so value 137 is sample 37
        // of segment 2, both counted from 0.
        for (int i = 0; i < 200; ++i) {
            double raw;
            if (c.bytes == 2) {
                // Copied through memcpy because the buffer holds plain bytes, and reading them
                // through an int16_t pointer would break the aliasing rules.
                int16_t value;
                memcpy(&value, &data[2 * static_cast<size_t>(i)], 2);
                raw = value;
            } else {
                // The 8-bit codes are signed: byte 0xE4 is -28 and not 228.
                raw = static_cast<int8_t>(data[static_cast<size_t>(i)]);
            }
            // The offset is subtracted, so the descriptor carries it with the sign that was
            // configured.
            double volts = raw * desc.vGain - desc.vOffset;
            double expected = simcore::digitizer_clean_volts(1, 2, i / 50, i % 50, 0.5);
            // The noise scales with the 0.5 V full scale, and one further raw step of vGain covers
            // the rounding to a code.
            ASSERT_NEAR(volts, expected, 0.5 * simcore::digitizer_noise_amplitude + desc.vGain)
                << c.resource << " value " << i;
        }
    }
}

TEST_F(DriverTest, TheSameAcquisitionGivesTheSameDataAndTheNextOneOther) {
    auto acquire_and_read = [](ViSession handle) {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns the data. There is no wait before the read: the power-up level meets the signal,
        // so the acquisition is done when acquire returns.
        EXPECT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
        AqReadParameters request = bridge_request(1, 1000, 1, 1000, 32, 2);
        std::vector<unsigned char> data(static_cast<size_t>(request.dataArraySize));
        AqDataDescriptor desc{};
        AqSegmentDescriptor segDesc[1];
        EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
        return data;
    };
    std::vector<unsigned char> first = acquire_and_read(open(dc440_resource));
    std::vector<unsigned char> second = acquire_and_read(open(dc440_resource));
    // The reset starts the simulator over, so the next acquisition is a first one again and has to
    // repeat the first buffer byte for byte.
    aqsim_reset();
    std::vector<unsigned char> again = acquire_and_read(open(dc440_resource));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, second);
}

TEST_F(DriverTest, ReadDataBeforeAnyAcquisitionIsRefused) {
    ViSession handle = open(dc222_resource);
    AqReadParameters request = bridge_request(0, 1000, 1, 1000, 64, 1);
    // Filled with a marker byte so that the loop below can show that a refused read writes nothing
    // into the buffer.
    std::vector<unsigned char> data(static_cast<size_t>(request.dataArraySize), 0xEE);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[1];
    EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_ERR_NO_ACQUISITION);
    for (unsigned char byte : data) ASSERT_EQ(byte, 0xEE);
}

TEST_F(DriverTest, ErrorMessageWorksOnAnyHandle) {
    char message[256];
    for (ViSession handle : {ViSession{0}, ViSession{999}}) {
        // Overwritten before each call, so that the text and its terminating zero have to come
        // from this call and not from the one before.
        memset(message, '#', sizeof message);
        ASSERT_EQ(AcqrsD1_errorMessage(handle, ACQIRIS_ERROR_ACQ_TIMEOUT, message), AQSIM_SUCCESS);
        EXPECT_STREQ(message, "The acquisition timed out before a trigger");
    }
    // A status without a text still gives a message, with the status in hexadecimal, and the call
    // itself succeeds.
    ASSERT_EQ(AcqrsD1_errorMessage(0, static_cast<ViStatus>(0xBFFA0001u), message), AQSIM_SUCCESS);
    EXPECT_STREQ(message, "Unknown status 0xBFFA0001");
    char text[256];
    // Both ways to the text have to agree, so a program can use either.
    aqsim_error_text(AQSIM_ERR_INVALID_SESSION, text);
    ASSERT_EQ(AcqrsD1_errorMessage(0, AQSIM_ERR_INVALID_SESSION, message), AQSIM_SUCCESS);
    EXPECT_STREQ(message, text);
    EXPECT_EQ(AcqrsD1_errorMessage(0, 0, nullptr), AQSIM_ERR_NULL_POINTER);
}

TEST_F(DriverTest, EveryCallIsLoggedWithItsArgumentsAndStatus) {
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_configVertical(handle, 2, 0.5, 0.1, 3, 0), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_configHorizontal(handle, 1e-9, -1.5e-9), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_configTrigClass(handle, 0, 1, 0, 0, 0.0, 0.0), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 1, 10.0, 0.0), AQSIM_SUCCESS);
    // Refused calls are logged as well; this one is entry 5, counted from 0, whose status is
    // checked at the end.
    ASSERT_EQ(AcqrsD1_configMemory(handle, 0, 1), AQSIM_ERR_BAD_PARAMETER);
    ViInt32 pad = 0;
    ASSERT_EQ(AcqrsD1_getInstrumentInfo(handle, "TbSegmentPad", &pad), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 250), AQSIM_SUCCESS);
    char message[256];
    // The timeout status 0xBFFA4900 written as a signed 32-bit number, which is also how the log
    // prints it.
    ASSERT_EQ(AcqrsD1_errorMessage(handle, -1074116352, message), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
    // Numbers appear in their shortest form, 1e-09 or 10, and strings in quotes. Output arguments
    // such as the pad pointer and the message buffer are left out, as their addresses would differ
    // from run to run.
    const std::vector<std::string> expected = {
        "AcqrsD1_InitWithOptions resourceName=\"PCI::BUS29::SLOT14\" idQuery=0 reset=0 options=\"\"",
        "AcqrsD1_configVertical instrument=1 channel=2 fullScale=0.5 offset=0.1 coupling=3 bandwidth=0",
        "AcqrsD1_configHorizontal instrument=1 samplingInterval=1e-09 delayTime=-1.5e-09",
        "AcqrsD1_configTrigClass instrument=1 trigClass=0 sourcePattern=1 validatePattern=0 holdType=0 "
        "holdValue1=0 holdValue2=0",
        "AcqrsD1_configTrigSource instrument=1 source=1 coupling=0 slope=1 level1=10 level2=0",
        "AcqrsD1_configMemory instrument=1 samples=0 segments=1",
        "AcqrsD1_getInstrumentInfo instrument=1 item=\"TbSegmentPad\"",
        "AcqrsD1_waitForEndOfAcquisition instrument=1 timeout=250",
        "AcqrsD1_errorMessage instrument=1 status=-1074116352",
        "AcqrsD1_closeAll",
    };
    // The whole log is compared, so an extra entry, for example from one entry point calling
    // another, would fail as well as a missing one.
    EXPECT_EQ(log_lines(), expected);
    EXPECT_EQ(aqsim_log_status(5), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(aqsim_log_status(4), AQSIM_SUCCESS);
}

TEST_F(DriverTest, AReadIsLoggedWithItsRequestSpelledOut) {
    // Replaces the 32 samples of the DC440, so the request below is built with a pad of 14.
    ASSERT_EQ(aqsim_set_segment_pad(14), 0);
    ViSession handle = open(dc440_resource);
    ASSERT_EQ(AcqrsD1_configMemory(handle, 50, 4), AQSIM_SUCCESS);
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    AqReadParameters request = bridge_request(1, 50, 4, 50, 14, 2);
    // (50 + 14) samples times 4 + 1 segments times 2 bytes is 640, the dataArraySize expected in
    // the log. The segDescArraySize of 64 is four descriptors of 16 bytes.
    std::vector<unsigned char> data(640);
    AqDataDescriptor desc{};
    AqSegmentDescriptor segDesc[4];
    aqsim_log_clear();
    ASSERT_EQ(AcqrsD1_readData(handle, 1, &request, data.data(), &desc, segDesc), AQSIM_SUCCESS);
    char pointer[64];
    // The form of %p depends on the C library, so the expected address is printed the same way and
    // not spelled out.
    snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(data.data()));
    EXPECT_EQ(last_log_line(),
              std::string("AcqrsD1_readData instrument=1 channel=1 dataType=1 readMode=1 firstSegment=0 nbrSegments=4 "
                          "firstSampleInSeg=0 nbrSamplesInSeg=50 segmentOffset=50 dataArraySize=640 "
                          "segDescArraySize=64 flags=0 reserved=0 reserved2=0 reserved3=0 rawData=") + pointer);
    // A null request has no fields to print, so the line says request=null in their place; the
    // call is logged although it is refused.
    EXPECT_EQ(AcqrsD1_readData(handle, 1, nullptr, nullptr, &desc, segDesc), AQSIM_ERR_NULL_POINTER);
    EXPECT_EQ(last_log_line(), "AcqrsD1_readData instrument=1 channel=1 request=null rawData=null");
}

}  // namespace
