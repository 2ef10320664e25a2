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
