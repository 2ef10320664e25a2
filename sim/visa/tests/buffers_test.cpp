// The write buffer's modes, over a sink that records what it is given.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "buffers.h"

using namespace visasim;

namespace {

ViStatus format(FormattedText& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = format_text(format, &args, out);
    va_end(args);
    return status;
}

struct Sent {
    std::string bytes;
    bool end;
};

struct WriteFixture : ::testing::Test {
    std::vector<Sent> sent;
    WriteBuffer buffer;
    Sink sink = [this](const std::uint8_t* data, std::size_t size, bool end) {
        sent.push_back({std::string(reinterpret_cast<const char*>(data), size), end});
        return VI_SUCCESS;
    };
    FormattedText text(const char* t) {
        FormattedText out;
        format(out, "%s", t);
        // Mark the newlines as the format's own, as "text" with the newline written in the format would.
        for (std::size_t i = 0; i < out.text.size(); ++i) {
            if (out.text[i] == '\n') out.ends.push_back(i + 1);
        }
        return out;
    }
};

}  // namespace

TEST_F(WriteFixture, WhenFullSendsAtEveryEnd) {
    ASSERT_EQ(buffer.write(text("*IDN?\nHEAD"), VI_FLUSH_WHEN_FULL, sink), VI_SUCCESS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, "*IDN?\n");
    EXPECT_TRUE(sent[0].end);
    EXPECT_EQ(buffer.size(), 4u);  // "HEAD" waits for its end or a flush
    ASSERT_EQ(buffer.flush(sink), VI_SUCCESS);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bytes, "HEAD");
    EXPECT_TRUE(sent[1].end);
    ASSERT_EQ(buffer.flush(sink), VI_SUCCESS);
    EXPECT_EQ(sent.size(), 2u);  // nothing to send
}

TEST_F(WriteFixture, WhenFullSendsFullBuffersWithoutEnd) {
    std::string big(write_buffer_size * 2 + 10, 'a');
    ASSERT_EQ(buffer.write(text(big.c_str()), VI_FLUSH_WHEN_FULL, sink), VI_SUCCESS);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes.size(), write_buffer_size);
    EXPECT_FALSE(sent[0].end);
    EXPECT_FALSE(sent[1].end);
    EXPECT_EQ(buffer.size(), 10u);
}

TEST_F(WriteFixture, OnAccessSendsAtTheEndOfEveryCall) {
    ASSERT_EQ(buffer.write(text("DATA:START 1"), VI_FLUSH_ON_ACCESS, sink), VI_SUCCESS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, "DATA:START 1");
    EXPECT_EQ(buffer.size(), 0u);
}

TEST_F(WriteFixture, DiscardDropsWithoutSending) {
    ASSERT_EQ(buffer.write(text("partial"), VI_FLUSH_WHEN_FULL, sink), VI_SUCCESS);
    buffer.discard();
    ASSERT_EQ(buffer.flush(sink), VI_SUCCESS);
    EXPECT_TRUE(sent.empty());
}

// A sink may wait for a slow instrument with the library's lock given up, and another call on the session
// may buffer text meanwhile: that text is not lost when the send returns.
TEST_F(WriteFixture, WhatIsBufferedWhileTheSinkWaitsStaysForTheNextSend) {
    bool waited = false;
    Sink waiting = [&](const std::uint8_t* data, std::size_t size, bool end) {
        if (!waited) {
            waited = true;
            EXPECT_EQ(buffer.write(text("DATA:STOP 9"), VI_FLUSH_WHEN_FULL, sink), VI_SUCCESS);
        }
        return sink(data, size, end);
    };
    ASSERT_EQ(buffer.write(text("*IDN?\n"), VI_FLUSH_WHEN_FULL, waiting), VI_SUCCESS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, "*IDN?\n");
    EXPECT_EQ(buffer.size(), 11u);
    ASSERT_EQ(buffer.flush(sink), VI_SUCCESS);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bytes, "DATA:STOP 9");
}

// Basic-I/O reads out of a read buffer: where each read stops, its status and its count, over a device
// that has queued the messages of a case (each END on its last byte) and then sends nothing.
namespace {

struct ReadCase {
    const char* name;
    std::vector<std::string> messages;
    ReadRules rules;
    std::size_t count;                // bytes asked of each read
    std::vector<std::string> reads;   // what each read gives, in turn
    std::vector<ViStatus> statuses;   // and its status
};

ReadRules rules(bool termchar_enabled, char termchar, bool suppress_end) {
    ReadRules r;
    r.termchar_enabled = termchar_enabled;
    r.termchar = static_cast<std::uint8_t>(termchar);
    r.suppress_end = suppress_end;
    return r;
}

class BasicRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BasicRead, StopsAtEndTermCharOrCountWithTheCountOnEveryPath) {
    const ReadCase& c = GetParam();
    std::vector<std::string> queued = c.messages;
    std::size_t next = 0;
    Refill refill = [&](ReadBuffer& buffer) -> ViStatus {
        if (next == queued.size()) return VI_ERROR_TMO;
        const std::string& m = queued[next++];
        buffer.data.assign(m.begin(), m.end());
        buffer.pos = 0;
        buffer.end = true;
        return VI_SUCCESS;
    };
    ReadBuffer buffer;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        std::vector<std::uint8_t> out(c.count + 1, 0xEE);
        std::size_t done = 99;
        ViStatus status = read_bytes(buffer, refill, c.rules, out.data(), c.count, done);
        EXPECT_EQ(status, c.statuses[i]) << c.name << " read " << i;
        EXPECT_EQ(std::string(out.begin(), out.begin() + done), c.reads[i]) << c.name << " read " << i;
        EXPECT_EQ(out[c.count], 0xEE) << c.name << ": nothing written beyond the count";
    }
}

const ReadCase read_cases[] = {
    {"a whole message", {"ABC\n"}, rules(false, '\n', false), 100, {"ABC\n", ""}, {VI_SUCCESS, VI_ERROR_TMO}},
    {"exactly its length", {"ABC\n"}, rules(false, '\n', false), 4, {"ABC\n"}, {VI_SUCCESS}},
    {"in pieces", {"ABCDEFG\n", "X\n"}, rules(false, '\n', false), 3,
     {"ABC", "DEF", "G\n", "X\n"}, {VI_SUCCESS_MAX_CNT, VI_SUCCESS_MAX_CNT, VI_SUCCESS, VI_SUCCESS}},
    {"termination character", {"1,2,3\n"}, rules(true, ',', false), 100,
     {"1,", "2,", "3\n"}, {VI_SUCCESS_TERM_CHAR, VI_SUCCESS_TERM_CHAR, VI_SUCCESS}},
    {"termination character disabled", {"1,2\n"}, rules(false, ',', false), 100, {"1,2\n"}, {VI_SUCCESS}},
    {"END suppressed reads on into the next message", {"AB\n", "CD\n"}, rules(false, '\n', true), 5,
     {"AB\nCD"}, {VI_SUCCESS_MAX_CNT}},
    {"END suppressed, then the device is silent", {"AB\n"}, rules(false, '\n', true), 10, {"AB\n"},
     {VI_ERROR_TMO}},
    {"END suppressed, ended by the termination character", {"AB\n", "CD\n"}, rules(true, '\n', true), 10,
     {"AB\n", "CD\n"}, {VI_SUCCESS_TERM_CHAR, VI_SUCCESS_TERM_CHAR}},
    {"nothing comes", {}, rules(false, '\n', false), 10, {""}, {VI_ERROR_TMO}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BasicRead, ::testing::ValuesIn(read_cases));

}  // namespace
