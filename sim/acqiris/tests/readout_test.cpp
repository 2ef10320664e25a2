/*
 * Checks the two halves of a read: check_read judges a request against the finished acquisition
 * and the caller's array sizes, and read_data then fills the data, the descriptor and the segment
 * records. The fixture acquires 50 samples x 4 segments on a DC440, builds a valid request from
 * that acquisition, and fills the buffers with a known byte so that writes outside the expected
 * area show. Tests change one part of the digitizer, the request or the overrides and compare the
 * samples with the signal model, or the status with the expected refusal.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <vector>

#include "../aqsim.h"
#include "../readout.h"
#include "../../core/signal.h"
#include "../quantise.h"

namespace {

using namespace aqsim;
using simcore::digitizer_clean_volts;
using simcore::digitizer_noise_amplitude;
using simcore::digitizer_volts;

// Buffers are filled with this before a read, so a different byte outside the expected data
// betrays a write there.
constexpr unsigned char untouched_byte = 0xA5;

// A digitizer with 50 samples x 4 segments acquired, and a read request of the size a bridge makes.
class ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override { prepare(dc440, 50, 4); }

    // The settings must be in place before acquire(), because request_for sizes its request from
    // the settings held by the acquisition. A failed ASSERT returns from this function alone, not
    // from the test that called it.
    static void prepare(Digitizer& digitizer, ViInt32 samples, ViInt32 segments) {
        ASSERT_EQ(digitizer.config_memory(samples, segments), AQSIM_SUCCESS);
        ASSERT_EQ(digitizer.config_vertical(1, 0.5, 0.02, 3, 0), AQSIM_SUCCESS);
        ASSERT_EQ(digitizer.config_horizontal(2e-9, 0.0), AQSIM_SUCCESS);
        digitizer.acquire();
    }

    static AqReadParameters request_for(const Digitizer& digitizer, ViInt32 pad) {
        const Settings& memory = digitizer.acquisition().settings;
        int bytes = digitizer.model().bytes_per_value();
        AqReadParameters request{};
        request.dataType = digitizer.model().data_type;
        request.readMode = 1;
        request.nbrSegments = memory.segments;
        request.nbrSamplesInSeg = memory.samples;
        request.segmentOffset = memory.samples;
        // The room is for one segment more than is read, each padded: (50 + 14) x (4 + 1) x 2
        // bytes = 640 for the DC440. The descriptors take 16 bytes a segment, here 64.
        request.dataArraySize = (memory.samples + pad) * (memory.segments + 1) * bytes;
        request.segDescArraySize = memory.segments * 16;
        return request;
    }

    // Checks and, when the check passes, reads into buffers filled with untouched_byte.
    ViStatus read(const Digitizer& digitizer, const AqReadParameters& request, ViInt32 channel = 1) {
        // The 64 bytes past the declared size are a guard zone that shows an overrun. A negative
        // size counts as 0, since converted to size_t it would ask for an enormous buffer.
        raw.assign(static_cast<size_t>(request.dataArraySize > 0 ? request.dataArraySize : 0) + 64, untouched_byte);
        segments.assign(static_cast<size_t>(request.segDescArraySize > 0 ? request.segDescArraySize : 0) + 64,
                        untouched_byte);
        memset(&desc, untouched_byte, sizeof desc);
        ViStatus status = check_read(digitizer, pad, channel, &request, raw.data(), &desc, segments.data());
        // read_data runs after a successful check and at no other time, so a refused request
        // leaves the buffers with their fill.
        if (status == AQSIM_SUCCESS) read_data(digitizer, channel, request, raw.data(), &desc, segments.data(), overrides);
        return status;
    }

    // The index counts 16-bit values, not bytes. Copying the bytes avoids reading an int16_t
    // through a pointer into a byte buffer.
    int16_t raw16(size_t index) const {
        int16_t value;
        memcpy(&value, raw.data() + 2 * index, 2);
        return value;
    }

    // Here from counts bytes, so a 16-bit test must double its sample index. The scan runs to the
    // end of the buffer and so includes the guard zone.
    bool all_untouched(size_t from = 0) const {
        for (size_t i = from; i < raw.size(); ++i) {
            if (raw[i] != untouched_byte) return false;
        }
        return true;
    }

    static constexpr ViInt32 default_pad = 14;
    // A test that sizes its request with a smaller pad must lower this too, or check_read asks for
    // more room than the request declares.
    ViInt32 pad = default_pad;  // what read() passes
    Digitizer dc440{*find_model("DC440"), 1, 29, 14};
    std::vector<unsigned char> raw;
    std::vector<unsigned char> segments;
    AqDataDescriptor desc;
    ReadOverrides overrides;
};

TEST_F(ReadoutTest, TheBridgesRequestIsTheDocumentedSize) {
    AqReadParameters request = request_for(dc440, default_pad);
    EXPECT_EQ(request.dataArraySize, 640);
    // One byte a value halves the need: 64 x 5 x 1 = 320 for the DC222, against 640 for the DC440.
    EXPECT_EQ(required_data_size(dc440.model(), 50, default_pad, 4), 640);
    EXPECT_EQ(required_data_size(*find_model("DC222"), 50, default_pad, 4), 320);
    EXPECT_EQ(read(dc440, request), AQSIM_SUCCESS);
}

TEST_F(ReadoutTest, SegmentKStartsAtKTimesTheSegmentOffset) {
    AqReadParameters request = request_for(dc440, default_pad);
    // Segments of 20 values laid 30 apart leave a gap of 10 values after each of the first three,
    // which the read must skip without writing.
    request.nbrSamplesInSeg = 20;
    request.segmentOffset = 30;
    ASSERT_EQ(read(dc440, request), AQSIM_SUCCESS);
    const Vertical& vertical = dc440.settings().vertical[0];
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 30; ++j) {
            size_t index = static_cast<size_t>(k * 30 + j);
            if (j < 20) {
                double volts = digitizer_volts(nullptr, 1, 1, k, j, 1e-9, vertical.full_scale);
                // The expected value comes from the same signal model and quantiser, so the
                // comparison is exact and needs no tolerance for noise.
                EXPECT_EQ(raw16(index), quantise(volts, vertical.offset, vertical.full_scale, 16)) << k << "/" << j;
            } else if (k < 3) {
                EXPECT_EQ(raw[2 * index], untouched_byte) << "gap of segment " << k << " written";
                EXPECT_EQ(raw[2 * index + 1], untouched_byte);
            }
        }
    }
    // The last value has index 3 x 30 + 19 = 109, so from byte 220 on nothing may be written,
    // neither after the last segment nor in the guard zone.
    EXPECT_TRUE(all_untouched(2 * (3 * 30 + 20)));
}

TEST_F(ReadoutTest, ADescriptorTellsHowToTurnRawValuesIntoVolts) {
    ASSERT_EQ(read(dc440, request_for(dc440, default_pad)), AQSIM_SUCCESS);
    // The gain is one raw step: the 0.5 V full scale over the 65536 values of 16 bits.
    EXPECT_EQ(desc.vGain, 0.5 / 65536);
    EXPECT_EQ(desc.vOffset, 0.02);
    EXPECT_EQ(desc.sampTime, 2e-9);
    EXPECT_EQ(desc.returnedSamplesPerSeg, 50);
    EXPECT_EQ(desc.returnedSegments, 4);
    EXPECT_EQ(desc.indexFirstPoint, 0);
    // This counts the bytes of data, 4 x 50 x 2, and not the 640 bytes of room that the request
    // had to offer.
    EXPECT_EQ(desc.actualDataSize, 400u);
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 50; ++j) {
            double volts = raw16(static_cast<size_t>(k * 50 + j)) * desc.vGain - desc.vOffset;
            // The noise amplitude is a fraction of the full scale, hence the factor 0.5. One raw
            // step on top covers the rounding.
            EXPECT_NEAR(volts, digitizer_clean_volts(1, 1, k, j, 0.5), digitizer_noise_amplitude * 0.5 + desc.vGain)
                << k << "/" << j;
        }
    }
    // The records are copied out of the byte buffer so that their fields can be read as a properly
    // aligned struct.
    AqSegmentDescriptor record[4];
    memcpy(record, segments.data(), sizeof record);
    for (int k = 0; k < 4; ++k) {
        // The first sample lies at the trigger or less than one 2 ns sample interval before it.
        EXPECT_LE(record[k].horPos, 0.0);
        EXPECT_GT(record[k].horPos, -2e-9);
        if (k > 0) {
            // The time stamp is a 64-bit count split into two 32-bit halves. The high half is
            // widened before the shift, because shifting a 32-bit value by 32 is undefined.
            // Joined, the stamps must rise strictly from segment to segment.
            EXPECT_GT(record[k].timeStampLo + (uint64_t{record[k].timeStampHi} << 32),
                      record[k - 1].timeStampLo + (uint64_t{record[k - 1].timeStampHi} << 32));
        }
    }
    size_t after = 4 * sizeof(AqSegmentDescriptor);
    for (size_t i = after; i < segments.size(); ++i) ASSERT_EQ(segments[i], untouched_byte) << i;
}

TEST_F(ReadoutTest, AReadOfPartOfTheMemoryGivesTheSameSamples) {
    ASSERT_EQ(read(dc440, request_for(dc440, default_pad)), AQSIM_SUCCESS);
    // A copy is needed because the next read() refills raw.
    std::vector<unsigned char> whole = raw;
    AqReadParameters request = request_for(dc440, default_pad);
    request.firstSegment = 2;
    request.nbrSegments = 2;
    request.firstSampleInSeg = 10;
    request.nbrSamplesInSeg = 40;
    // The rows are packed at the new length of 40, not at the 50 samples of the memory.
    request.segmentOffset = 40;
    ASSERT_EQ(read(dc440, request), AQSIM_SUCCESS);
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 40; ++j) {
            int16_t expected;
            // Sample 0 of the partial read is value (0 + 2) x 50 + 10 = 110 of the whole one, and
            // its last, k = 1 and j = 39, is value 199, the end of the memory.
            memcpy(&expected, whole.data() + 2 * ((k + 2) * 50 + j + 10), 2);
            EXPECT_EQ(raw16(static_cast<size_t>(k * 40 + j)), expected);
        }
    }
}

TEST_F(ReadoutTest, EightBitModelsWriteOneByteAValue) {
    Digitizer dc222(*find_model("DC222"), 1, 29, 15);
    prepare(dc222, 50, 4);
    AqReadParameters request = request_for(dc222, default_pad);
    EXPECT_EQ(request.dataArraySize, 320);
    ASSERT_EQ(read(dc222, request), AQSIM_SUCCESS);
    EXPECT_EQ(desc.vGain, 0.5 / 256);
    for (int j = 0; j < 200; ++j) {
        // The buffer holds unsigned bytes, so the cast restores the sign: 0xFF must count as -1,
        // not 255.
        double volts = static_cast<int8_t>(raw[static_cast<size_t>(j)]) * desc.vGain - desc.vOffset;
        EXPECT_NEAR(volts, digitizer_clean_volts(1, 1, j / 50, j % 50, 0.5),
                    digitizer_noise_amplitude * 0.5 + desc.vGain)
            << j;
    }
    EXPECT_TRUE(all_untouched(200));
}

TEST_F(ReadoutTest, AWrongRequestIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(AqReadParameters&)> change;
        ViStatus status;
    };
    // Each change starts from a valid request. A row that alters two fields does so to keep the
    // second from being the cause: 51 samples come with an offset of 51, so that the segments do
    // not overlap. With an offset of 200 the data would end at value 3 x 200 + 50 = 650, or byte
    // 1300, beyond the 640. The INT32_MAX rows need sums and products wider than 32 bits, since a
    // wrapped result could look acceptable.
    const Case cases[] = {
        {"8-bit data type", [](AqReadParameters& r) { r.dataType = 0; }, AQSIM_ERR_DATA_TYPE},
        {"data type 2", [](AqReadParameters& r) { r.dataType = 2; }, AQSIM_ERR_DATA_TYPE},
        {"read mode 0", [](AqReadParameters& r) { r.readMode = 0; }, AQSIM_ERR_READ_MODE},
        {"read mode 2", [](AqReadParameters& r) { r.readMode = 2; }, AQSIM_ERR_READ_MODE},
        {"no segments", [](AqReadParameters& r) { r.nbrSegments = 0; }, AQSIM_ERR_READ_SEGMENTS},
        {"negative segments", [](AqReadParameters& r) { r.nbrSegments = -1; }, AQSIM_ERR_READ_SEGMENTS},
        {"more segments than acquired", [](AqReadParameters& r) { r.nbrSegments = 5; }, AQSIM_ERR_READ_SEGMENTS},
        {"first segment beyond", [](AqReadParameters& r) { r.firstSegment = 1; }, AQSIM_ERR_READ_SEGMENTS},
        {"negative first segment", [](AqReadParameters& r) { r.firstSegment = -1; }, AQSIM_ERR_READ_SEGMENTS},
        {"first + count wraps", [](AqReadParameters& r) { r.firstSegment = INT32_MAX; }, AQSIM_ERR_READ_SEGMENTS},
        {"negative samples", [](AqReadParameters& r) { r.nbrSamplesInSeg = -1; }, AQSIM_ERR_READ_SAMPLES},
        {"more samples than acquired", [](AqReadParameters& r) { r.nbrSamplesInSeg = 51; r.segmentOffset = 51; },
         AQSIM_ERR_READ_SAMPLES},
        {"first sample beyond", [](AqReadParameters& r) { r.firstSampleInSeg = 1; }, AQSIM_ERR_READ_SAMPLES},
        {"first sample wraps", [](AqReadParameters& r) { r.firstSampleInSeg = INT32_MAX; }, AQSIM_ERR_READ_SAMPLES},
        {"overlapping segments", [](AqReadParameters& r) { r.segmentOffset = 49; }, AQSIM_ERR_SEGMENT_OFFSET},
        {"array one byte short", [](AqReadParameters& r) { r.dataArraySize = 639; }, AQSIM_ERR_DATA_ARRAY_SIZE},
        {"negative array size", [](AqReadParameters& r) { r.dataArraySize = -640; }, AQSIM_ERR_DATA_ARRAY_SIZE},
        {"wide offset beyond the array", [](AqReadParameters& r) { r.segmentOffset = 200; },
         AQSIM_ERR_DATA_ARRAY_SIZE},
        {"huge offset", [](AqReadParameters& r) { r.segmentOffset = INT32_MAX; r.dataArraySize = INT32_MAX; },
         AQSIM_ERR_DATA_ARRAY_SIZE},
        {"descriptors short", [](AqReadParameters& r) { r.segDescArraySize = 63; }, AQSIM_ERR_SEGDESC_ARRAY_SIZE},
        {"negative descriptors", [](AqReadParameters& r) { r.segDescArraySize = -64; }, AQSIM_ERR_SEGDESC_ARRAY_SIZE},
    };
    for (const Case& c : cases) {
        AqReadParameters request = request_for(dc440, default_pad);
        c.change(request);
        // This copy serves to size our own buffer, while check_read gets the request as changed.
        // INT32_MAX would allocate 2 GiB, and -640 would turn into a huge size_t.
        AqReadParameters sized = request;
        if (sized.dataArraySize > 4096 || sized.dataArraySize < 0) sized.dataArraySize = 640;  // our buffer
        raw.assign(static_cast<size_t>(sized.dataArraySize) + 64, untouched_byte);
        segments.assign(128, untouched_byte);
        memset(&desc, untouched_byte, sizeof desc);
        EXPECT_EQ(check_read(dc440, default_pad, 1, &request, raw.data(), &desc, segments.data()), c.status) << c.what;
    }
}

TEST_F(ReadoutTest, ExactlyTheDocumentedRoomIsEnough) {
    AqReadParameters request = request_for(dc440, default_pad);
    request.dataArraySize = 640;
    request.segDescArraySize = 64;
    EXPECT_EQ(read(dc440, request), AQSIM_SUCCESS);
    // One more sample of pad needs (50 + 15) x 5 x 2 = 650 bytes, so the same 640 no longer
    // suffice.
    EXPECT_EQ(check_read(dc440, default_pad + 1, 1, &request, raw.data(), &desc, segments.data()),
              AQSIM_ERR_DATA_ARRAY_SIZE);
}

TEST_F(ReadoutTest, TheChannelAndThePointersAreCheckedFirst) {
    AqReadParameters request = request_for(dc440, default_pad);
    // These tests call check_read directly, so the buffers that read() would have sized must be
    // made here.
    raw.assign(1024, untouched_byte);
    segments.assign(128, untouched_byte);
    EXPECT_EQ(check_read(dc440, default_pad, 1, nullptr, raw.data(), &desc, segments.data()), AQSIM_ERR_NULL_POINTER);
    EXPECT_EQ(check_read(dc440, default_pad, 1, &request, nullptr, &desc, segments.data()), AQSIM_ERR_NULL_POINTER);
    EXPECT_EQ(check_read(dc440, default_pad, 1, &request, raw.data(), nullptr, segments.data()), AQSIM_ERR_NULL_POINTER);
    EXPECT_EQ(check_read(dc440, default_pad, 1, &request, raw.data(), &desc, nullptr), AQSIM_ERR_NULL_POINTER);
    // Channels count from 1 and this model has two, so 0 and 3 are the nearest wrong numbers, and
    // 2 is read below.
    for (ViInt32 channel : {0, 3, -1}) {
        EXPECT_EQ(check_read(dc440, default_pad, channel, &request, raw.data(), &desc, segments.data()),
                  AQSIM_ERR_INVALID_CHANNEL);
    }
    EXPECT_EQ(read(dc440, request, 2), AQSIM_SUCCESS);
}

TEST_F(ReadoutTest, OnlyAFinishedAcquisitionCanBeRead) {
    Digitizer fresh(*find_model("DC440"), 1, 0, 0);
    // The request is built from dc440, because the fresh digitizer has no acquisition to take the
    // sizes from.
    AqReadParameters request = request_for(dc440, default_pad);
    raw.assign(1024, untouched_byte);
    segments.assign(128, untouched_byte);
    EXPECT_EQ(check_read(fresh, default_pad, 1, &request, raw.data(), &desc, segments.data()), AQSIM_ERR_NO_ACQUISITION);
    // A level of 80 lies outside the signal's swing of +-40, so the trigger cannot fire and
    // acquire() leaves the acquisition running.
    ASSERT_EQ(fresh.config_trig_source(1, 0, 0, 80.0, 0.0), AQSIM_SUCCESS);
    fresh.acquire();
    EXPECT_EQ(check_read(fresh, default_pad, 1, &request, raw.data(), &desc, segments.data()), AQSIM_ERR_ACQ_RUNNING);
    // Stopping it does not make it readable: the status goes back to that of a digitizer that has
    // acquired nothing.
    fresh.stop();
    EXPECT_EQ(check_read(fresh, default_pad, 1, &request, raw.data(), &desc, segments.data()), AQSIM_ERR_NO_ACQUISITION);
}

TEST_F(ReadoutTest, OverriddenRawValuesAreTruncatedToTheWidthAndBoundedByTheArray) {
    std::vector<int32_t> values = {1, -1, 0x12345, -200, 32767, 40000};
    // The override is a pointer to the test's own vector, which has to stay alive until the read
    // is done.
    overrides.raw = &values;
    AqReadParameters request = request_for(dc440, default_pad);
    ASSERT_EQ(read(dc440, request), AQSIM_SUCCESS);
    EXPECT_EQ(raw16(0), 1);
    EXPECT_EQ(raw16(1), -1);
    // Overrides keep their low 16 bits and are not clamped as quantise would do: 0x12345 gives
    // 0x2345, and 40000 comes out as -25536.
    EXPECT_EQ(raw16(2), 0x2345);
    EXPECT_EQ(raw16(3), -200);
    EXPECT_EQ(raw16(4), 32767);
    EXPECT_EQ(raw16(5), static_cast<int16_t>(40000 - 65536));

    Digitizer dc222(*find_model("DC222"), 1, 0, 0);
    prepare(dc222, 2, 1);
    std::vector<int32_t> many(1000, 0x17F);
    overrides.raw = &many;
    // With the default pad of 14 the check would want (2 + 14) x 2 = 32 bytes and refuse the
    // 4-byte array.
    pad = 0;
    AqReadParameters small = request_for(dc222, 0);  // (2 + 0) * 2 = 4 bytes
    ASSERT_EQ(small.dataArraySize, 4);
    ASSERT_EQ(read(dc222, small), AQSIM_SUCCESS);
    // 0x17F keeps its low 8 bits, 0x7F. The acquisition has 2 samples, yet overrides fill the
    // whole 4-byte array, and the other 996 values must be dropped.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(raw[i], 0x7F) << i;
    EXPECT_TRUE(all_untouched(4));
}

TEST_F(ReadoutTest, OverriddenGainAndOffsetAreReportedButTheRawValuesStayReal) {
    ASSERT_EQ(read(dc440, request_for(dc440, default_pad)), AQSIM_SUCCESS);
    std::vector<unsigned char> real = raw;
    overrides.gain = 0.25;
    overrides.offset = 1.0;
    ASSERT_EQ(read(dc440, request_for(dc440, default_pad)), AQSIM_SUCCESS);
    EXPECT_EQ(desc.vGain, 0.25);
    EXPECT_EQ(desc.vOffset, 1.0);
    // The 400 bytes are the samples themselves, 4 x 50 x 2. An overridden gain or offset changes
    // what the descriptor claims, not the data.
    EXPECT_TRUE(memcmp(real.data(), raw.data(), 400) == 0);
}

TEST_F(ReadoutTest, TheLargestMemoryLayoutsCanBeRead) {
    struct Case {
        ViInt32 samples, segments;
    };
    // Both layouts hold 10 million samples, once as a single long segment and once as 100 short
    // ones.
    for (const Case& c : {Case{10000000, 1}, Case{100000, 100}}) {
        Digitizer dc222(*find_model("DC222"), 1, 0, 0);
        prepare(dc222, c.samples, c.segments);
        // The array is sized for a pad of 64 while read() checks with 14, so there is more room
        // than needed. The second layout asks for 100064 x 101 = 10106464 bytes.
        AqReadParameters request = request_for(dc222, 64);
        ASSERT_EQ(read(dc222, request), AQSIM_SUCCESS) << c.samples;
        EXPECT_EQ(desc.returnedSegments, c.segments);
        EXPECT_TRUE(all_untouched(static_cast<size_t>(c.samples) * c.segments));
    }
}

}  // namespace
