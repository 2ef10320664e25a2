// The samples each digitizer model gives, bit for bit: a digest of whole reads, built-in and bench
// signals alike, so that a change anywhere on the way from a signal to a raw code shows here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

// FNV-1a over the bytes, 64 bits.
uint64_t digest(const void* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull) {
    // Unsigned bytes keep values above 127 from being sign-extended into the upper bits of the
    // hash.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The exclusive-or comes before the multiplication, and swapping them would change every
    // digest. The hash passed in is the starting state, so a second block can continue from the
    // first, and an empty block returns it unchanged.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

class GoldenTest : public SimTest {
protected:
    void TearDown() override {
        // The variable has to go before the reset, because the reset loads whatever bench it
        // names. Otherwise the next test would run on this one's signals.
        unsetenv("INSTRUMENT_BENCH");
        aqsim_reset();
    }

    // The second acquisition of 3 segments of 400 samples, channels 1 and 2 at 0.5 V full scale with an
    // offset, read whole: the digest of the raw values and of the segment descriptors, and three values.
    static std::string read_digest(const char* resource, ViInt32 data_type, int bytes) {
        ViSession handle = open(resource);
        const ViInt32 samples = 400, segments = 3;
        EXPECT_EQ(AcqrsD1_configMemory(handle, samples, segments), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_configHorizontal(handle, 2e-9, 0.0), AQSIM_SUCCESS);
        std::string result;
        for (ViInt32 channel = 1; channel <= 2; ++channel) {
            EXPECT_EQ(AcqrsD1_configVertical(handle, channel, 0.5, 0.03 * channel, 3, 0), AQSIM_SUCCESS);
        }
        EXPECT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, 5.0, 0.0), AQSIM_SUCCESS);
        // The signal differs from one acquisition to the next, so the expected values belong to
        // the second one and change with this count.
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
            // A bench signal may not reach the 5 percent level. Forcing the trigger then ends the
            // acquisition, so that the reads below have data.
            if (AcqrsD1_waitForEndOfAcquisition(handle, 10) != AQSIM_SUCCESS) AcqrsD1_forceTrig(handle);
        }
        for (ViInt32 channel = 1; channel <= 2; ++channel) {
            // 64 is the largest pad of the models used here, so one buffer size does for all of
            // them.
            AqReadParameters request = bridge_request(data_type, samples, segments, samples, 64, bytes);
            std::vector<unsigned char> raw(static_cast<size_t>(request.dataArraySize));
            std::vector<AqSegmentDescriptor> descriptors(segments);
            AqDataDescriptor desc{};
            EXPECT_EQ(AcqrsD1_readData(handle, channel, &request, raw.data(), &desc, descriptors.data()),
                      AQSIM_SUCCESS);
            // Drops the extra room of the buffer: 3 segments of 400 samples are 1200 values, or
            // 2400 bytes at 2 bytes each, and only these are digested.
            raw.resize(static_cast<size_t>(samples * segments * bytes));
            uint64_t hash = digest(raw.data(), raw.size());
            hash = digest(descriptors.data(), descriptors.size() * sizeof(AqSegmentDescriptor), hash);
            char line[96];
            // The 16-bit values are put together low byte first and then made signed: bytes A6 E3
            // give 0xE3A6, or 58278, which becomes -7258.
            auto value = [&](size_t i) {
                return bytes == 2 ? int{static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8)}
                                  : int{static_cast<int8_t>(raw[i])};
            };
            // The first value, one inside the first segment and the last of the 1200. Beside the
            // digest they show roughly how far a changed signal has moved.
            snprintf(line, sizeof line, "%s%016llx %d %d %d", channel > 1 ? " " : "",
                     static_cast<unsigned long long>(hash), value(0), value(137), value(1199));
            result += line;
        }
        return result;
    }
};

// The 8-bit models give the same codes as each other, and these are the 16-bit ones divided by 256
// and rounded: 28761 becomes 112, -7258 becomes -28 and 15684 becomes 61.
TEST_F(GoldenTest, TheBuiltInSignalOfEachModel) {
    struct Case {
        const char* resource;
        ViInt32 data_type;
        int bytes;
        const char* expected;
    } cases[] = {
        {"PCI::BUS29::SLOT14", 1, 2, "f2fc3105c6187372 28761 -7258 15684 070a11bd05a69154 16010 -15966 -15666"},
        {"PCI::BUS29::SLOT15", 0, 1, "a6379c794a17d75a 112 -28 61 28427425c9307b52 63 -62 -61"},
        {"PCI::INSTR0", 0, 1, "a6379c794a17d75a 112 -28 61 28427425c9307b52 63 -62 -61"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_digest(c.resource, c.data_type, c.bytes), c.expected) << c.resource;
}

TEST_F(GoldenTest, EveryShapeOfABenchSignalWithItsNoise) {
    const std::string path = "aqsim_golden_test.toml";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the reset below reads it.
    std::ofstream(path) << "[[digitizer]]\nmodel = \"DC440\"\nresource = \"PCI::BUS29::SLOT14\"\n"
                           "[[digitizer.channel]]\nchannel = 1\nshape = \"sine\"\namplitude = 0.2\n"
                           "frequency = 3.3e6\nphase = 30\nnoise = 0.004\n"
                           "[[digitizer.channel.add]]\nshape = \"square\"\namplitude = 0.03\nfrequency = 7e6\n"
                           "[[digitizer.channel.add]]\nshape = \"triangle\"\namplitude = 0.05\nfrequency = 1.1e6\n"
                           "[[digitizer.channel]]\nchannel = 2\nshape = \"sawtooth\"\namplitude = 0.1\n"
                           "frequency = 2e6\noffset = -0.02\n"
                           "[[digitizer.channel.add]]\nshape = \"pulse\"\namplitude = 0.07\nfrequency = 4e6\n"
                           "duty = 0.3\n"
                           "[[digitizer.channel.add]]\nshape = \"noise\"\namplitude = 0.01\n"
                           "[[digitizer.channel.add]]\nshape = \"dc\"\namplitude = 0.015\n"
                           "[[digitizer]]\nmodel = \"DC222\"\nresource = \"PCI::BUS29::SLOT15\"\nbits = 6\n";
    // Set before the reset, which is when the bench is loaded.
    setenv("INSTRUMENT_BENCH", path.c_str(), 1);
    aqsim_reset();
    EXPECT_EQ(read_digest("PCI::BUS29::SLOT14", 1, 2),
              "cc8114ff31b041be 14623 -769 19362 dcb75fa217e325cc 2852 16341 19757");
    // This digitizer has no channel tables and keeps the built-in signal, but with 6 bits its
    // codes move in steps of 4: the 61 of the full 8 bits becomes 60, and 63 becomes 64.
    EXPECT_EQ(read_digest("PCI::BUS29::SLOT15", 0, 1), "3c3f027a33ed5c9c 112 -28 60 84315af146e3f81c 64 -64 -60");
}

}  // namespace
