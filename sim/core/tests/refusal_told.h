// What a simulated driver tells on stderr when it refuses a bench file, and the one printable line that every
// refusal of outside input is: the checks that the loaders' and the drivers' tests share.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "../message_text.h"

namespace simtest {

// Whether a message is one line of printable ASCII, no longer than a message may be.
inline ::testing::AssertionResult one_printable_line(const std::string& message) {
    for (char c : message) {
        if (c < 0x20 || c > 0x7E) return ::testing::AssertionFailure() << "a byte " << int(c) << " in: " << message;
    }
    if (message.size() > simcore::message_limit) {
        return ::testing::AssertionFailure() << message.size() << " bytes: " << message.substr(0, 200);
    }
    return ::testing::AssertionSuccess();
}

// The refusal of a fault for a function that cannot be made to fail, after the name: it lists those that
// can, the same words in a bench file's refusal and failCall's.
inline const std::string not_failing_aqdrv4 =
    " is not one of the functions that can be made to fail: "
    "AcqrsD1_getNbrPhysicalInstruments, AcqrsD1_InitWithOptions, AcqrsD1_getInstrumentData,"
    " AcqrsD1_getNbrChannels, AcqrsD1_errorMessage, AcqrsD1_calibrate, AcqrsD1_configMemory,"
    " AcqrsD1_configHorizontal, AcqrsD1_configVertical, AcqrsD1_configTrigClass,"
    " AcqrsD1_configTrigSource, AcqrsD1_acquire, AcqrsD1_waitForEndOfAcquisition, AcqrsD1_forceTrig,"
    " AcqrsD1_stopAcquisition, AcqrsD1_getInstrumentInfo, AcqrsD1_getMemory, AcqrsD1_readData,"
    " AcqrsD1_closeAll";
inline const std::string not_failing_visa =
    " is not one of the functions that can be made to fail: "
    "viOpenDefaultRM, viFindRsrc, viOpen, viClose, viStatusDesc, viClear, viSetAttribute, viFlush,"
    " viPrintf, viQueryf, viScanf, viFindNext, viParseRsrc, viParseRsrcEx, viGetAttribute, viRead,"
    " viWrite, viBufRead, viBufWrite, viReadSTB, viLock, viUnlock, viSetBuf, viVPrintf, viVScanf,"
    " viVQueryf";

// A bench file that a driver refuses: its name, its text, and the line told for it on stderr (without its
// newline; for a syntax error, how the line starts).
struct RefusalCase {
    std::string file;
    std::string text;
    std::string line;
};

// Writes text to file, runs start (which builds the driver's bench from that file) with stderr captured, and
// checks that one line of printable ASCII was told: expected, or for a syntax error (an expected that ends in a
// blank) a line that starts so, the parser's own words after it. Returns the line without its newline.
inline std::string refusal_told(const std::string& file, const std::string& text, const std::string& expected,
                                const std::function<void()>& start) {
    std::ofstream(file) << text;
    ::testing::internal::CaptureStderr();
    start();
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(told.empty()) << file;
    if (told.empty()) return told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;  // one line
    std::string line = told.substr(0, told.size() - 1);
    // Of printable ASCII: what the file holds besides is escaped.
    EXPECT_TRUE(one_printable_line(line));
    if (expected.back() == ' ') {
        EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        EXPECT_GT(line.size(), expected.size()) << line;
    } else {
        EXPECT_EQ(line, expected);
    }
    return line;
}

// What start (the driver starting again from the same refused file) tells on stderr: nothing, once told.
inline std::string told_again(const std::function<void()>& start) {
    ::testing::internal::CaptureStderr();
    start();
    return ::testing::internal::GetCapturedStderr();
}

}  // namespace simtest
