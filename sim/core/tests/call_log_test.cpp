/*
 * Checks the text that LogLine builds and the way CallLog stores finished lines. A LogLine starts
 * with a function's name, the chained calls append name=value fields, and str() gives the whole
 * line, so the cases compare exact text. CallLog takes a line and its status through add(), and
 * entry() counts from the oldest line still held, giving null beyond the newest. A stored line
 * must keep its address until it is itself dropped.
 */
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../call_log.h"

namespace {

using simcore::CallLog;
using simcore::LogLine;

TEST(LogLine, ArgumentsFollowTheNameInOrder) {
    LogLine line("AcqrsD1_configMemory");
    // 4294967295 does not fit a signed 32-bit integer, so it shows that integer() carries wider
    // values whole.
    line.integer("instrument", 1).integer("samples", -5).integer("segments", 4294967295LL);
    EXPECT_EQ(line.str(), "AcqrsD1_configMemory instrument=1 samples=-5 segments=4294967295");
}

TEST(LogLine, ADoubleIsItsShortestExactText) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"}, {10.0, "10"}, {-1.5e-9, "-1.5e-09"}, {0.0, "0"}, {-0.0, "-0"},
        {0.1 + 0.2, "0.30000000000000004"}, {1e300, "1e+300"}, {5e-324, "5e-324"},
    };
    for (const Case& c : cases) {
        LogLine line("f");
        line.real("x", c.value);
        EXPECT_EQ(line.str(), std::string("f x=") + c.text);
        // "f x=" is four characters long, so the number starts at offset 4. Reading it back must
        // give the same double; only the text above tells -0 from 0, since the two compare equal.
        EXPECT_EQ(strtod(line.str().c_str() + 4, nullptr), c.value) << c.text;
    }
}

TEST(LogLine, TextIsQuotedAndStaysPlainAscii) {
    LogLine line("f");
    // The last value ends in the two UTF-8 bytes of one accented letter, and each byte is escaped
    // by itself.
    line.text("a", "PCI::BUS29::SLOT14").text("b", "").text("c", nullptr).text("d", "say \"hi\"\\\n\xC3\xA9");
    EXPECT_EQ(line.str(), "f a=\"PCI::BUS29::SLOT14\" b=\"\" c=null d=\"say \\\"hi\\\"\\\\\\n\\xC3\\xA9\"");
}

TEST(LogLine, EveryByteOutsidePrintableAsciiIsEscaped) {
    struct Case {
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"\n", "\\n"},     {"\r", "\\r"},     {"\t", "\\t"},     {"\x01", "\\x01"}, {"\x1F", "\\x1F"},
        {" ~", " ~"},      {"\x7F", "\\x7F"}, {"\x80", "\\x80"}, {"\xFF", "\\xFF"}, {"%t", "%t"},
    };
    for (const Case& c : cases) {
        LogLine line("f");
        line.text("x", c.value);
        EXPECT_EQ(line.str(), std::string("f x=\"") + c.text + "\"") << c.text;
    }
}

TEST(LogLine, IntegersInDecimalAndIdsInHexadecimal) {
    LogLine line("viSetAttribute");
    line.integer("vi", -1).unsigned_integer("value", 18446744073709551615ULL).hex("attr", 0x3FFF002D).hex("zero", 0);
    EXPECT_EQ(line.str(), "viSetAttribute vi=-1 value=18446744073709551615 attr=0x3FFF002D zero=0x0");
}

TEST(LogLine, APointerIsHexOrNull) {
    LogLine line("f");
    // pointer() writes lower-case hex digits, whereas hex() writes upper-case ones.
    line.pointer("rawData", reinterpret_cast<const void*>(uintptr_t{0x7f12ab00})).pointer("other", nullptr);
    EXPECT_EQ(line.str(), "f rawData=0x7f12ab00 other=null");
}

TEST(CallLog, KeepsLinesAndStatusesInOrder) {
    CallLog log;
    log.add("first", 0);
    log.add("second", -5);
    ASSERT_EQ(log.count(), 2u);
    EXPECT_EQ(log.entry(0)->line, "first");
    EXPECT_EQ(log.entry(1)->status, -5);
    EXPECT_EQ(log.entry(2), nullptr);
    log.clear();
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(log.entry(0), nullptr);
}

TEST(CallLog, ALineStaysValidWhileLaterLinesArrive) {
    CallLog log;
    log.add("kept", 0);
    const char* kept = log.entry(0)->line.c_str();
    // 5000 further lines stay far below the capacity, so "kept" is not dropped; what is tried is
    // that growth does not move it.
    for (int i = 0; i < 5000; ++i) log.add("more " + std::to_string(i), 0);
    EXPECT_STREQ(kept, "kept");
}

TEST(CallLog, AtItsCapacityEachNewLineDropsTheOldest) {
    CallLog log;
    for (size_t i = 0; i < CallLog::capacity; ++i) log.add(std::to_string(i), static_cast<ViStatus>(i));
    ASSERT_EQ(log.count(), CallLog::capacity);
    EXPECT_EQ(log.entry(0)->line, "0");
    // The line "5" is entry 5 now; once "0" and "1" have been dropped it is entry 3, at the same
    // address.
    const char* kept = log.entry(5)->line.c_str();
    for (size_t i = CallLog::capacity; i < CallLog::capacity + 2; ++i) log.add(std::to_string(i), static_cast<ViStatus>(i));
    EXPECT_EQ(log.count(), CallLog::capacity);
    EXPECT_EQ(log.entry(0)->line, "2");
    EXPECT_EQ(log.entry(0)->status, 2);
    EXPECT_EQ(log.entry(CallLog::capacity - 1)->line, std::to_string(CallLog::capacity + 1));
    EXPECT_EQ(log.entry(CallLog::capacity), nullptr);
    EXPECT_STREQ(kept, "5");  // a line that stays keeps its place in memory
    EXPECT_EQ(log.entry(3)->line.c_str(), kept);
    EXPECT_EQ(CallLog::capacity, 100000u);
}

}  // namespace
