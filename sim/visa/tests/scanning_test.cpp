// The scanner on its own: every scan directive the bridges use, over a fake device that hands out queued
// response messages.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "scanning.h"

using namespace visasim;

namespace {

// Response messages waiting at the fake device, each with END on its last byte.
struct FakeDevice {
    // Taken from the front, one message for each refill. Tests assign the whole queue anew between
    // cases.
    std::deque<std::string> replies;
    // Counts only the refills that delivered a message, not those that timed out.
    int refills = 0;

    // The function returned holds a pointer to this device, so the device must outlive it and must
    // not move.
    Refill refill() {
        return [this](ReadBuffer& buffer) -> ViStatus {
            // An empty queue reports the timeout at once, without waiting.
            if (replies.empty()) return VI_ERROR_TMO;
            ++refills;
            // Replaces whatever the buffer held. The position goes back to 0, or the scanner would
            // start in the middle of the new message, and the end flag says that its last byte
            // carries END.
            buffer.data.assign(replies.front().begin(), replies.front().end());
            buffer.pos = 0;
            buffer.end = true;
            replies.pop_front();
            return VI_SUCCESS;
        };
    }
};

// The buffer lives as long as the test, so bytes one scan leaves unread are there for the next, as
// with a session. The device is declared before the refill function because members are
// initialised in that order and the function is made from it.
struct ScanFixture : ::testing::Test {
    FakeDevice device;
    ReadBuffer buffer;
    Refill refill = device.refill();

    // Each argument must be a pointer of the type its directive stores, since nothing converts
    // variadic arguments. The list is passed by address and ended here, in the function that
    // started it.
    ViStatus scan(const char* format, ...) {
        va_list args;
        va_start(args, format);
        ViStatus status = scan_text(format, &args, buffer, refill);
        va_end(args);
        return status;
    }
    // Copies the bytes from the read position on without consuming them.
    std::string unread() const {
        return std::string(buffer.data.begin() + static_cast<long>(buffer.pos), buffer.data.end());
    }
};

}  // namespace

TEST_F(ScanFixture, TextTakesTheWholeReplyWithItsEnd) {
    device.replies = {"TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n"};
    char text[256];
    ASSERT_EQ(scan("%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n");
    EXPECT_TRUE(buffer.exhausted());
}

TEST_F(ScanFixture, TextIsBoundedAtTheFixedLimitAndDropsTheRest) {
    std::string reply(1000, 'x');
    reply += "\n";
    device.replies = {reply, "next\n"};
    // The array is 16 bytes longer than the limit and filled with a marker, so a write past the
    // limit would show instead of damaging the stack.
    char text[text_limit + 16];
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(scan("%t", text), VI_SUCCESS);
    EXPECT_EQ(std::strlen(text), text_limit - 1);
    EXPECT_EQ(text[text_limit], '#');  // nothing written past the limit
    EXPECT_TRUE(buffer.exhausted());   // the rest of the reply was read and dropped
    // Had the long reply not been read to its END, this scan would return its tail.
    ASSERT_EQ(scan("%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "next\n");
}

TEST_F(ScanFixture, LongStoresThirtyTwoBitsWhateverTheHostLong) {
    device.replies = {"2500\n", "-2147483648\n", "2147483648\n"};
    // The second element is a guard: where the host's long has 64 bits, storing a long through the
    // first would overwrite it.
    ViInt32 values[2] = {0, 0x5A5A5A5A};
    ASSERT_EQ(scan("%ld", &values[0]), VI_SUCCESS);
    buffer.discard();  // as the session's flush on access does
    EXPECT_EQ(values[0], 2500);
    EXPECT_EQ(values[1], 0x5A5A5A5A);
    ASSERT_EQ(scan("%ld", &values[0]), VI_SUCCESS);
    buffer.discard();
    // The lowest 32-bit value still fits; 2147483648 is one above the highest and is refused, not
    // wrapped.
    EXPECT_EQ(values[0], INT32_MIN);
    EXPECT_EQ(scan("%ld", &values[0]), VI_ERROR_INV_FMT);  // does not fit
    EXPECT_EQ(values[1], 0x5A5A5A5A);
}

TEST_F(ScanFixture, RealsIntoFloatAndDouble) {
    struct Case {
        const char* reply;
        double value;
    };
    // 9.9E37 is near the top of float's range but fits. 1e-400 is too small even for a double and
    // becomes 0 without an error. Blanks before a number are skipped.
    const Case cases[] = {{"2.5E1\n", 25.0}, {"4.0E-2\n", 0.04}, {"+1.56250000E-02\n", 0.015625},
                          {"  -7\n", -7.0},  {"9.9E37\n", 9.9e37}, {"1e-400\n", 0.0}};
    for (const Case& c : cases) {
        // One copy of the reply for the float and one for the double. The discard between them
        // drops the newline that the number leaves unread.
        device.replies = {c.reply, c.reply};
        float f = -1;
        double d = -1;
        ASSERT_EQ(scan("%f", &f), VI_SUCCESS) << c.reply;
        buffer.discard();
        ASSERT_EQ(scan("%lf", &d), VI_SUCCESS) << c.reply;
        buffer.discard();
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.reply;
        EXPECT_DOUBLE_EQ(d, c.value) << c.reply;
    }
}

TEST_F(ScanFixture, NumberThatIsNoNumberFails) {
    // A sign or a point needs digits, and so does an exponent once begun: "1.5E" fails as a whole
    // and is not taken as 1.5.
    const char* replies[] = {"abc\n", "-\n", "1.5E\n", "+.\n"};
    for (const char* reply : replies) {
        device.replies = {reply};
        // The preset value shows that a failed conversion stores nothing.
        double d = 123;
        EXPECT_EQ(scan("%lf", &d), VI_ERROR_INV_FMT) << reply;
        EXPECT_EQ(d, 123) << reply;
        buffer.discard();
    }
}

TEST_F(ScanFixture, CharTakesOneByteUnchangedWithoutSkipping) {
    device.replies = {std::string(" \n\x80 #", 5)};
    char c[4] = {};
    ASSERT_EQ(scan("%c", &c[0]), VI_SUCCESS);
    ASSERT_EQ(scan("%c", &c[1]), VI_SUCCESS);
    ASSERT_EQ(scan("%c", &c[2]), VI_SUCCESS);
    // The fourth byte is the space before '#'. Had the blank in the format skipped whitespace, '#'
    // would have been stored.
    ASSERT_EQ(scan(" %c", &c[3]), VI_SUCCESS);  // whitespace before %c skips nothing
    EXPECT_EQ(c[0], ' ');
    EXPECT_EQ(c[1], '\n');
    EXPECT_EQ(static_cast<unsigned char>(c[2]), 0x80);
    EXPECT_EQ(c[3], ' ');
    EXPECT_EQ(device.refills, 1);  // one reply, taken apart byte by byte
}

TEST_F(ScanFixture, CharAfterTheLastByteWaitsForTheNextReply) {
    device.replies = {"A\n"};
    char c = 0;
    ASSERT_EQ(scan("%c", &c), VI_SUCCESS);
    ASSERT_EQ(scan("%c", &c), VI_SUCCESS);
    EXPECT_EQ(c, '\n');
    // The newline was handed out as an ordinary character, so the reply is used up and the scan
    // needs a refill, which finds the queue empty.
    EXPECT_EQ(scan("%c", &c), VI_ERROR_TMO);
}

TEST_F(ScanFixture, ArrayOfTenDoubles) {
    device.replies = {"+0,+0,+1000,+1,+2.0E-06,-1.0E-03,+0,+1.5625E-02,+5.0E-01,+128\n"};
    double p[10] = {};
    // The comma and the 10 ask for up to ten numbers split at commas, stored one after another
    // from p. The newline in the format takes the one that ends the reply, which leaves the buffer
    // exhausted.
    ASSERT_EQ(scan("%,10lf\n", p), VI_SUCCESS);
    const double expected[10] = {0, 0, 1000, 1, 2e-6, -1e-3, 0, 0.015625, 0.5, 128};
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(p[i], expected[i]) << i;
    EXPECT_TRUE(buffer.exhausted());
}

TEST_F(ScanFixture, ShortArrayStoresWhatCameAndLeavesTheRest) {
    device.replies = {"1,2,3\n"};
    double p[10];
    for (double& v : p) v = -99;
    // Running out of elements is a success, so the status does not tell how many came. A caller
    // has to preset the array to find out.
    ASSERT_EQ(scan("%,10lf\n", p), VI_SUCCESS);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[2], 3);
    for (int i = 3; i < 10; ++i) EXPECT_EQ(p[i], -99) << i;
}

TEST_F(ScanFixture, ArrayWithABadElementFails) {
    device.replies = {"1,x,3\n"};
    double p[3] = {0, -99, -99};
    EXPECT_EQ(scan("%,3lf", p), VI_ERROR_INV_FMT);
    // Elements are stored as they are converted: the 1 before the bad element stays, and nothing
    // from the bad one on is written.
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], -99);
}

TEST_F(ScanFixture, BlockWithinCapacity) {
    // "#15" means one length digit, then a length of 5. The size of 9 is given because the data
    // holds a zero byte, at which a plain string literal would be cut off.
    device.replies = {std::string("#15\x80\x00\xFF\n\x81\n", 9)};
    unsigned char data[8];
    std::memset(data, 0xEE, sizeof data);
    // The count works both ways: the capacity on the way in, the number of bytes stored on the way
    // out.
    ViInt32 count = sizeof data;
    ASSERT_EQ(scan("%#b\n", &count, data), VI_SUCCESS);
    ASSERT_EQ(count, 5);
    const unsigned char expected[5] = {0x80, 0x00, 0xFF, '\n', 0x81};  // a newline inside the data is data
    EXPECT_EQ(std::memcmp(data, expected, 5), 0);
    EXPECT_EQ(data[5], 0xEE);
    EXPECT_TRUE(buffer.exhausted());
}

TEST_F(ScanFixture, BlockBeyondCapacityIsReadAndDropped) {
    std::string reply = "#42000" + std::string(2000, 'a') + "\n";
    device.replies = {reply, "after\n"};
    // One byte more than the capacity passed, as a guard against writing past it.
    unsigned char data[1002];
    std::memset(data, 0xEE, sizeof data);
    ViInt32 count = 1001;
    // The first 1001 of the 2000 bytes are stored and the other 999 read and dropped, so the next
    // scan starts at the next reply.
    ASSERT_EQ(scan("%#b\n", &count, data), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(count, 1001);
    EXPECT_EQ(data[1000], 'a');
    EXPECT_EQ(data[1001], 0xEE);
    EXPECT_TRUE(buffer.exhausted());
    char text[256];
    ASSERT_EQ(scan("%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "after\n");
}

TEST_F(ScanFixture, BlockThatFillsTheCapacityExactlyWarns) {
    device.replies = {"#13abc\n"};
    unsigned char data[3];
    ViInt32 count = 3;
    // Nothing is lost here, yet the status is the same as for a block cut short. To get plain
    // VI_SUCCESS a caller must offer more room than the block needs.
    EXPECT_EQ(scan("%#b\n", &count, data), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(count, 3);
}

TEST_F(ScanFixture, EmptyAndIndefiniteBlocks) {
    // "#10" is a block of length 0; "#0" gives no length, and its data runs to END.
    device.replies = {"#10\n", "#0xy\nz\n"};
    unsigned char data[8];
    ViInt32 count = 8;
    ASSERT_EQ(scan("%#b\n", &count, data), VI_SUCCESS);
    EXPECT_EQ(count, 0);
    // The first scan left 0 in the count, which would now be read as no capacity.
    count = 8;
    ASSERT_EQ(scan("%#b\n", &count, data), VI_SUCCESS);
    ASSERT_EQ(count, 4);  // to END; only the newline that carries END ends it
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "xy\nz");
}

TEST_F(ScanFixture, BlockThatEndsEarlyKeepsWhatCame) {
    device.replies = {"#15ab\n"};
    unsigned char data[8];
    ViInt32 count = 8;
    ASSERT_EQ(scan("%#b\n", &count, data), VI_SUCCESS);
    // The header promises 5 bytes but END comes after 3. The final newline counts as data, since
    // the length was not yet reached.
    EXPECT_EQ(count, 3);
}

TEST_F(ScanFixture, MalformedBlockHeaderFailsAndStoresNothing) {
    // In turn: no '#', a digit count that is no digit, a length with a letter in it, nothing after
    // '#', END before the length, and two blank replies.
    const char* replies[] = {"15abcde\n", "#x5abcde\n", "#2x5abcde\n", "#\n", "#3", "\n", " \r\n"};
    for (const char* reply : replies) {
        device.replies = {reply};
        unsigned char data[8];
        ViInt32 count = 8;
        EXPECT_EQ(scan("%#b\n", &count, data), VI_ERROR_INV_FMT) << reply;
        // The count is set to 0 on failure, so the capacity put there cannot be taken for a number
        // of bytes received.
        EXPECT_EQ(count, 0) << reply;
        buffer.discard();
    }
}

TEST_F(ScanFixture, BlockNeedsItsCount) {
    device.replies = {"#13abc\n"};
    unsigned char data[3];
    // Without '#' no count is passed, so there is no capacity to bound the write, and the
    // directive is refused.
    EXPECT_EQ(scan("%b", data), VI_ERROR_NSUP_FMT);
    EXPECT_EQ(scan("%#b", static_cast<ViInt32*>(nullptr), data), VI_ERROR_USER_BUF);
}

TEST_F(ScanFixture, EndBeforeTheFormatIsDoneLeavesTheRestUnmatched) {
    device.replies = {"5\n", "7\n"};
    ViInt32 a = 0, b = -1;
    // Success although only one value was stored: END on the first reply ends the scan. The preset
    // -1 is what shows that b was not reached.
    ASSERT_EQ(scan("%ld\n%ld", &a, &b), VI_SUCCESS);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -1);  // the next reply is not read into it
    EXPECT_EQ(device.replies.size(), 1u);
}

TEST_F(ScanFixture, NothingComingIsATimeout) {
    char text[256] = "untouched";
    EXPECT_EQ(scan("%t", text), VI_ERROR_TMO);
    // A timeout leaves the destination as it was, without even a terminator written.
    EXPECT_STREQ(text, "untouched");
}

TEST_F(ScanFixture, LiteralsAndSuppression) {
    device.replies = {"X=12;Y=3.5\n"};
    ViInt32 x = 0;
    double y = 0;
    // "X=" matches itself, %d takes 12 and ';' matches. %*c reads the 'Y' but stores nothing and
    // uses up no argument, so after '=' the %lf stores 3.5 into y.
    ASSERT_EQ(scan("X=%d;%*c=%lf\n", &x, &y), VI_SUCCESS);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 3.5);
}

TEST_F(ScanFixture, WordIsBounded) {
    device.replies = {"  CHAN1 rest\n"};
    // Room for the seven characters the width allows and the terminator.
    char word[8];
    ASSERT_EQ(scan("%7s", word), VI_SUCCESS);
    EXPECT_STREQ(word, "CHAN1");
    // The blanks before the word are skipped; the one that ends it stays unread.
    EXPECT_EQ(unread(), " rest\n");
}

TEST_F(ScanFixture, UnknownOrMalformedDirectives) {
    device.replies = {"1\n"};
    int v = 0;
    // An unknown conversion letter is unsupported, while a directive cut short or an array count
    // of 0 is malformed. The null destination is reported as a bad user buffer, not a bad format.
    EXPECT_EQ(scan("%q", &v), VI_ERROR_NSUP_FMT);
    EXPECT_EQ(scan("%", &v), VI_ERROR_INV_FMT);
    EXPECT_EQ(scan("%,0lf", &v), VI_ERROR_INV_FMT);
    EXPECT_EQ(scan("%ld", static_cast<ViInt32*>(nullptr)), VI_ERROR_USER_BUF);
}
