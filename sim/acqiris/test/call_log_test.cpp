/*
 * Checks how a logged call is written as text and how the log stores such lines. The LogLine tests
 * compare whole lines, so the order, quoting and number format of arguments are all fixed here.
 * The CallLog tests cover lookup by index, the lifetime of a returned line and the limit on how
 * many are kept.
 */
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../call_log.h"

namespace {

using aqsim::CallLog;
using aqsim::LogLine;

TEST(LogLine, ArgumentsFollowTheNameInOrder) {
    LogLine line("AcqrsD1_configMemory");
    // 4294967295 does not fit a signed 32-bit integer, so it would show any narrowing.
    line.integer("instrument", 1).integer("samples", -5).integer("segments", 4294967295LL);
    EXPECT_EQ(line.str(), "AcqrsD1_configMemory instrument=1 samples=-5 segments=4294967295");
}

TEST(LogLine, ADoubleIsItsShortestExactText) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 needs 17 digits to read back exactly, and 5e-324 is the smallest positive double.
    const Case cases[] = {
        {0.1, "0.1"}, {10.0, "10"}, {-1.5e-9, "-1.5e-09"}, {0.0, "0"}, {-0.0, "-0"},
        {0.1 + 0.2, "0.30000000000000004"}, {1e300, "1e+300"}, {5e-324, "5e-324"},
    };
    for (const Case& c : cases) {
        LogLine line("f");
        line.real("x", c.value);
        EXPECT_EQ(line.str(), std::string("f x=") + c.text);
        // The number starts after the four characters "f x=". Zero and -0 compare equal here, so
        // only the text check above tells them apart.
        EXPECT_EQ(strtod(line.str().c_str() + 4, nullptr), c.value) << c.text;
    }
}

TEST(LogLine, TextIsQuotedAndStaysPlainAscii) {
    LogLine line("f");
    // An empty text and a null one must stay distinguishable. The last two bytes are one UTF-8
    // character, escaped byte by byte.
    line.text("a", "PCI::BUS29::SLOT14").text("b", "").text("c", nullptr).text("d", "say \"hi\"\\\n\xC3\xA9");
    EXPECT_EQ(line.str(), "f a=\"PCI::BUS29::SLOT14\" b=\"\" c=null d=\"say \\\"hi\\\"\\\\\\x0a\\xc3\\xa9\"");
}

TEST(LogLine, APointerIsHexOrNull) {
    LogLine line("f");
    line.pointer("rawData", reinterpret_cast<const void*>(uintptr_t{0x7f12ab00})).pointer("other", nullptr);
    EXPECT_EQ(line.str(), "f rawData=0x7f12ab00 other=null");
}

TEST(CallLog, KeepsLinesAndStatusesInOrder) {
    CallLog log;
    log.add("first", 0);
    log.add("second", -5);
    ASSERT_EQ(log.count(), 2u);
    EXPECT_STREQ(log.line(0), "first");
    EXPECT_EQ(log.status(1), -5);
    // One past the end gives null and status 0; as 0 is also a valid status, only the line tells
    // that nothing is there.
    EXPECT_EQ(log.line(2), nullptr);
    EXPECT_EQ(log.status(2), 0);
    log.clear();
    EXPECT_EQ(log.count(), 0u);
}

TEST(CallLog, ALineStaysValidWhileLaterLinesArrive) {
    CallLog log;
    log.add("kept", 0);
    const char* kept = log.line(0);
    // Storage that moved its strings while growing would break the held pointer. The count must
    // stay below the capacity, or the kept line itself would go.
    for (int i = 0; i < 5000; ++i) log.add("more " + std::to_string(i), 0);
    EXPECT_STREQ(kept, "kept");
}

TEST(CallLog, BeyondItsCapacityTheOldestLineGoes) {
    CallLog log;
    // Two lines too many push out "0" and "1", so the log begins at "2".
    for (size_t i = 0; i < CallLog::kCapacity + 2; ++i) log.add(std::to_string(i), static_cast<ViStatus>(i));
    EXPECT_EQ(log.count(), CallLog::kCapacity);
    EXPECT_STREQ(log.line(0), "2");
    EXPECT_EQ(log.status(0), 2);
    EXPECT_EQ(std::string(log.line(CallLog::kCapacity - 1)), std::to_string(CallLog::kCapacity + 1));
}

}  // namespace
