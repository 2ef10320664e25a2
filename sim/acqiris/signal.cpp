/*
 * Computes the voltage at a digitizer input purely from acquisition, channel, segment and sample,
 * and turns volts into raw codes. The input is a sine plus a small hashed noise. Nothing is kept
 * between calls, so a read that starts at another sample still sees the same values. The trigger
 * test uses the same sine amplitude as the signal, without the noise.
 */
#include "signal.h"

#include <math.h>

namespace aqsim {
namespace {

constexpr double pi = 3.14159265358979323846;

// SplitMix64: a fixed generator that gives the same noise for the same sample wherever a read starts.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double fraction(double x) { return x - floor(x); }

}  // namespace

double clean_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale) {
    // The phase counts in periods: channel 2 in acquisition 1, segment 0, starts at 0.25 + 0.1 =
    // 0.35 of a period.
    double phase = fraction(0.25 * (channel - 1) + 0.6180339887 * static_cast<double>(segment) +
                            0.1 * static_cast<double>(acquisition));
    return signal_amplitude * full_scale * sin(2.0 * pi * (static_cast<double>(sample) / signal_period + phase));
}

double noise_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale) {
    // Each value is hashed before the next is XORed in; a plain XOR of them all would give segment
    // 1, sample 2 the noise of segment 2, sample 1.
    uint64_t key = mix(mix(mix(mix(0x41715369ull ^ acquisition) ^ static_cast<uint64_t>(channel)) ^
                           static_cast<uint64_t>(segment)) ^
                       static_cast<uint64_t>(sample));
    // 53 random bits give a uniform value in [0, 1), then [-1, 1).
    double uniform = static_cast<double>(key >> 11) * (1.0 / 9007199254740992.0);
    // uniform can be exactly 0, so the factor 0.999 keeps the result strictly inside the bound.
    return noise_amplitude * full_scale * (2.0 * uniform - 1.0) * 0.999;
}

double signal_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale) {
    return clean_volts(acquisition, channel, segment, sample, full_scale) +
           noise_volts(acquisition, channel, segment, sample, full_scale);
}

double raw_gain(double full_scale, int bits) { return full_scale / ldexp(1.0, bits); }

int32_t quantise(double volts, double offset, double full_scale, int bits) {
    // For 8 bits the codes run from -128 to 127; 0.25 V at a 1 V full scale and no offset gives
    // 0.25 * 256 = 64.
    double lowest = -ldexp(1.0, bits - 1);
    double highest = ldexp(1.0, bits - 1) - 1.0;
    double raw = round((volts + offset) / raw_gain(full_scale, bits));
    // Also catches NaN, which compares false both ways: it reads as the lowest code.
    if (!(raw >= lowest)) return static_cast<int32_t>(lowest);
    if (raw > highest) return static_cast<int32_t>(highest);
    return static_cast<int32_t>(raw);
}

// Both comparisons are strict: with an amplitude of 0.4 a level of 39 percent fires and one of 40,
// the very peak, does not.
bool trigger_can_fire(double level_percent) {
    return level_percent > -100.0 * signal_amplitude && level_percent < 100.0 * signal_amplitude;
}

}  // namespace aqsim
