// The signal module: the one mixer, the digitizers' built-in sine and the oscilloscopes' built-in inputs.
// (The waves of a bench file are checked with the loader, in bench_test.cpp.)
#include <gtest/gtest.h>
#include <math.h>

#include "../signal.h"

namespace {

using namespace simcore;

// The test pins mix to a published generator, so a change of its constants or shifts shows here
// before it moves the noise that other tests rely on.
TEST(Mix, IsSplitMix64) {
    // The first outputs of SplitMix64 from the state 0, as its reference gives them.
    EXPECT_EQ(mix(0), 0xE220A8397B1DCDAFull);
    // The argument is the step SplitMix64 adds to its state, so this is the second output from the
    // state 0. It also shows that mix adds the step itself before scrambling.
    EXPECT_EQ(mix(0x9E3779B97F4A7C15ull), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(unit_noise(0), -1.0);
    // The range is half open: all bits set gives 1 - 2^-52, the largest value, and 1.0 itself is
    // not reached.
    EXPECT_EQ(unit_noise(~uint64_t{0}), 1.0 - ldexp(1.0, -52));
    EXPECT_EQ(unit_noise(uint64_t{1} << 63), 0.0);
}

TEST(DigitizerInput, IsASineOfFortyPercentOfFullScaleWithSmallNoise) {
    double lowest = 1, highest = -1;
    // With a period of 100 samples, 2000 samples cover 20 periods. The sample nearest a crest
    // misses it by at most 0.2 * (1 - cos(pi / 100)), about 0.0001, well inside the 1e-3 allowed
    // below.
    for (int64_t j = 0; j < 2000; ++j) {
        double clean = digitizer_clean_volts(3, 1, 2, j, 0.5);
        double noise = digitizer_noise_volts(3, 1, 2, j, 0.5);
        EXPECT_LT(fabs(noise), digitizer_noise_amplitude * 0.5);
        // The null signal selects the built-in input, which must be the sum of its two parts.
        EXPECT_DOUBLE_EQ(digitizer_volts(nullptr, 3, 1, 2, j, 1e-9, 0.5), clean + noise);
        lowest = fmin(lowest, clean);
        highest = fmax(highest, clean);
    }
    // Forty percent of the full scale 0.5 is 0.2.
    EXPECT_NEAR(highest, 0.2, 1e-3);
    EXPECT_NEAR(lowest, -0.2, 1e-3);
    // One period is digitizer_sine_period samples.
    EXPECT_NEAR(digitizer_clean_volts(1, 2, 7, 10, 1.0), digitizer_clean_volts(1, 2, 7, 110, 1.0), 1e-12);
}

TEST(DigitizerInput, TheNoiseIsNotConstant) {
    double first = digitizer_noise_volts(1, 1, 0, 0, 1.0);
    int different = 0;
    // Each comparison adds 0 or 1 over 99 samples, so a few chance repeats are tolerated but a
    // constant is not.
    for (int64_t j = 1; j < 100; ++j) different += digitizer_noise_volts(1, 1, 0, j, 1.0) != first;
    EXPECT_GT(different, 90);
}

TEST(DigitizerInput, IsTheSameForTheSameSampleAndDiffersBetweenSegmentsChannelsAndAcquisitions) {
    EXPECT_EQ(digitizer_volts(nullptr, 4, 2, 9, 33, 1e-9, 1.0), digitizer_volts(nullptr, 4, 2, 9, 33, 1e-9, 1.0));
    // The clean part is compared, so that noise alone cannot make the values differ.
    double here = digitizer_clean_volts(4, 1, 9, 0, 1.0);
    EXPECT_GT(fabs(here - digitizer_clean_volts(4, 1, 10, 0, 1.0)), 0.01);  // next segment
    EXPECT_GT(fabs(here - digitizer_clean_volts(4, 2, 9, 0, 1.0)), 0.01);   // other channel
    EXPECT_GT(fabs(here - digitizer_clean_volts(5, 1, 9, 0, 1.0)), 0.01);   // next acquisition
    for (int64_t segment = 0; segment < 50; ++segment) {
        EXPECT_NE(digitizer_clean_volts(1, 1, segment, 0, 1.0), digitizer_clean_volts(1, 1, segment + 1, 0, 1.0))
            << segment;
    }
}

TEST(ScopeInput, EachChannelStaysWithinItsRangeAndCarriesItsShape) {
    struct Case {
        int channel;
        double at;     // seconds
        double volts;  // without noise
        double noise;  // its bound
    };
    // A noise bound of 0.0, as for channel 5, demands the exact voltage.
    const Case cases[] = {
        {1, 0.25e-3, 1.0, 0.01},  {2, 0.1e-3, 1.2, 0.01},   {2, 0.3e-3, 0.0, 0.01},
        {3, 1.0e-3, 0.8, 0.01},   {4, 0.05e-3, 0.5, 0.05},  {5, 0.1e-3, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        double low = 0, high = 0;
        scope_range(nullptr, c.channel, low, high);
        for (uint64_t index = 0; index < 200; ++index) {
            double volts = scope_volts(nullptr, c.channel, c.at, 3, index);
            ASSERT_NEAR(volts, c.volts, c.noise) << c.channel << " sample " << index;
            ASSERT_GE(volts, low - c.noise) << c.channel;
            ASSERT_LE(volts, high + c.noise) << c.channel;
        }
        EXPECT_EQ(scope_volts(nullptr, c.channel, c.at, 3, 7), scope_volts(nullptr, c.channel, c.at, 3, 7));
    }
    // Another acquisition draws other noise.
    EXPECT_NE(scope_volts(nullptr, 1, 0.1e-3, 3, 7), scope_volts(nullptr, 1, 0.1e-3, 4, 7));
}

TEST(ScopeInput, ADescribedChannelCarriesItsWavesAndNoiseInsteadAndWidensItsRangeByTheNoise) {
    Signal described;
    described.channel = 2;
    // The 0.3 and the 0.1 add up to the level 0.4, and the noise of 0.02 widens the range to 0.38
    // and 0.42.
    described.waves.push_back(Wave{Shape::dc, 0.3, 0.0, 0.1, 0.0, 0.5});
    described.noise = 0.02;
    double low = 0, high = 0;
    scope_range(&described, 2, low, high);
    EXPECT_DOUBLE_EQ(low, 0.38);
    EXPECT_DOUBLE_EQ(high, 0.42);
    for (uint64_t index = 0; index < 100; ++index) {
        ASSERT_NEAR(scope_volts(&described, 2, 1e-3, 1, index), 0.4, 0.02);
    }
    described.noise = 0.0;
    EXPECT_DOUBLE_EQ(scope_volts(&described, 2, 1e-3, 1, 5), 0.4);
}

}  // namespace
