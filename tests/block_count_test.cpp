// The MSO7104's waveform block count as VISA reports it: what the bridge refuses before the count sizes the
// copy into the Java array.
#include <gtest/gtest.h>
#include <stdint.h>

#include "../agilent/block_count.h"

namespace {

TEST(BlockCount, CountsWithinThePointsAreAcceptedAndOthersRefusedWithTheirOwnMessage) {
    struct Case {
        int32_t count;
        const char* refusal;  // null: accepted
    };
    const char* const longer = "waveform block longer than 1000 points";
    const Case cases[] = {
        {0, nullptr},
        {1, nullptr},
        {1000, nullptr},
        {1001, longer},  // the room filled: more points than asked for
        {1002, "VISA reported a waveform block of 1002 bytes into a buffer of 1001"},
        {INT32_MAX, "VISA reported a waveform block of 2147483647 bytes into a buffer of 1001"},
        {-1, "VISA reported a waveform block of -1 bytes into a buffer of 1001"},
        {-1001, "VISA reported a waveform block of -1001 bytes into a buffer of 1001"},
        {INT32_MIN, "VISA reported a waveform block of -2147483648 bytes into a buffer of 1001"},
    };
    EXPECT_EQ(block_room(1000), 1001);
    for (const Case& c : cases) {
        char refusal[256] = "untouched";
        EXPECT_EQ(check_block_count(c.count, 1000, refusal), c.refusal == nullptr) << c.count;
        EXPECT_STREQ(refusal, c.refusal != nullptr ? c.refusal : "untouched") << c.count;
    }
}

}  // namespace
