// The sizing of a digitizer read: what is refused before anything is allocated or asked of the driver.
#include <gtest/gtest.h>
#include <stdint.h>

#include "../acqiris/read_plan.h"

namespace {

struct RequestCase {
    int32_t samples, segments;
    bool accepted;
    int32_t total;
};

TEST(ReadPlan, RequestsThatFitAreAcceptedAndOthersRefused) {
    const RequestCase cases[] = {
        {50, 4, true, 200},
        {0, 1, true, 0},
        {1, 0, true, 0},
        {INT32_MAX, 1, true, INT32_MAX},
        {-1, 4, false, 0},
        {50, -1, false, 0},
        {INT32_MIN, -1, false, 0},      // the product is positive, the request is not
        {65536, 65536, false, 0},        // 2^32 wraps to 0 in 32 bits
        {65537, 65535, false, 0},        // wraps to a small positive value
        {1, INT32_MAX / 16 + 1, false, 0},  // the segment descriptors' byte count overflows
    };
    for (const RequestCase& c : cases) {
        ReadPlan plan;
        EXPECT_EQ(plan_request(c.samples, c.segments, &plan), c.accepted) << c.samples << " x " << c.segments;
        if (c.accepted) {
            EXPECT_EQ(plan.total, c.total);
            EXPECT_EQ(plan.seg_desc_bytes, c.segments * 16);
        } else {
            EXPECT_STRNE(plan.refusal, "");
        }
    }
}

struct BufferCase {
    int32_t samples, segments, nominal, pad, bytes;
    bool accepted;
    int32_t rawValues, dataArraySize;
};

TEST(ReadPlan, BufferIsSizedFromTheMemorySettingAndChecked) {
    const BufferCase cases[] = {
        {50, 4, 50, 14, 2, true, 320, 640},
        {50, 4, 50, 14, 1, true, 320, 320},
        {3, 2, 3, 0, 1, true, 9, 9},
        {0, 1, 0, 0, 2, true, 0, 0},
        {50, 4, 50, -1, 2, false, 0, 0},           // a negative pad from the driver
        {50, 4, -50, 14, 2, false, 0, 0},          // a negative memory size
        {50, 4, 1, 0, 2, false, 0, 0},             // 200 values asked, 5 in the buffer
        {1, 1, INT32_MAX, INT32_MAX, 1, false, 0, 0},  // the sum overflows 32 bits
    };
    for (const BufferCase& c : cases) {
        ReadPlan plan;
        ASSERT_TRUE(plan_request(c.samples, c.segments, &plan));
        EXPECT_EQ(plan_buffer(c.segments, c.nominal, c.pad, c.bytes, &plan), c.accepted)
            << c.nominal << " + " << c.pad << " x " << c.segments + 1;
        if (c.accepted) {
            EXPECT_EQ(plan.raw_values, c.rawValues);
            EXPECT_EQ(plan.dataArraySize, c.dataArraySize);
        }
    }
}

TEST(ReadPlan, ByteCountBeyond32BitsIsRefusedAtTheWidthThatOverflows) {
    // 2^30 values × 2 segments fits as 8-bit values (2^31 − 1 would not), and never as 16-bit values.
    ReadPlan plan;
    ASSERT_TRUE(plan_request(1, 1, &plan));
    EXPECT_FALSE(plan_buffer(1, (1 << 30) - 1, 0, 2, &plan));
    EXPECT_TRUE(plan_buffer(1, (1 << 30) - 1, 0, 1, &plan));
    EXPECT_EQ(plan.dataArraySize, 2 * ((1 << 30) - 1));
}

}  // namespace
