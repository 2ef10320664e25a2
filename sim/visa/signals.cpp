/*
 * Computes the volts at an oscilloscope channel, either from the formulas for channels 1 to 4 or
 * from the signals handed to Inputs. Inputs::volts, range and hole each ask find first; without a
 * described signal the first two fall back to the free functions and hole reports no gap. Noise is
 * hashed from seed, channel and sample index, not drawn from a running generator, so the order of
 * calls does not matter.
 */
#include "signals.h"

#include <cmath>

namespace visasim {
namespace {

constexpr double pi = 3.14159265358979323846;

// splitmix64: a small, well-mixed hash, enough for reproducible noise.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1).
double noise(std::uint64_t seed, int channel, std::uint64_t index) {
    // Multiplying by 8 leaves room for channels 0 to 7, so seed 1 channel 1 (key 9) cannot share a
    // key with seed 2 (keys from 16).
    std::uint64_t h = mix(mix(seed * 8 + static_cast<std::uint64_t>(channel)) ^ index);
    // The top 53 bits fit a double exactly; dividing by 2^52 gives [0, 2).
    return static_cast<double>(h >> 11) / 4503599627370496.0 - 1.0;
}

double phase(double t, double frequency) {
    double cycles = t * frequency;
    // floor, unlike truncation, keeps negative times in [0, 1): -0.2 cycles becomes 0.8.
    return cycles - std::floor(cycles);
}

}  // namespace

double signal_volts(int channel, double t, std::uint64_t seed, std::uint64_t index) {
    switch (channel) {
    case 1: return std::sin(2 * pi * 1000.0 * t) + 0.01 * noise(seed, channel, index);
    case 2: return (phase(t, 2000.0) < 0.5 ? 1.2 : 0.0) + 0.01 * noise(seed, channel, index);
    case 3: {
        double p = phase(t, 500.0);
        // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back.
        double tri = p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
        return 0.8 * tri + 0.01 * noise(seed, channel, index);
    }
    case 4: return 0.5 * std::sin(2 * pi * 5000.0 * t) + 0.05 * noise(seed, channel, index);
    default: return 0.0;
    }
}

void signal_range(int channel, double& low, double& high) {
    switch (channel) {
    case 1: low = -1.0; high = 1.0; return;
    case 2: low = 0.0; high = 1.2; return;
    case 3: low = -0.8; high = 0.8; return;
    case 4: low = -0.55; high = 0.55; return;
    default: low = 0.0; high = 0.0; return;
    }
}

const simcommon::bench::Signal* Inputs::find(int channel) const {
    for (const simcommon::bench::Signal& signal : described_) {
        // The first entry wins if a channel is described twice.
        if (signal.channel == channel) return &signal;
    }
    return nullptr;
}

double Inputs::volts(int channel, double t, std::uint64_t seed, std::uint64_t index) const {
    const simcommon::bench::Signal* signal = find(channel);
    if (signal == nullptr) return signal_volts(channel, t, seed, index);
    double v = simcommon::bench::clean_volts(*signal, t);
    if (signal->noise > 0.0) {
        std::uint64_t key = mix(mix(seed * 8 + static_cast<std::uint64_t>(channel)) ^ index);
        v += simcommon::bench::noise_volts(signal->noise, key);
    }
    return v;
}

void Inputs::range(int channel, double& low, double& high) const {
    const simcommon::bench::Signal* signal = find(channel);
    if (signal == nullptr) return signal_range(channel, low, high);
    simcommon::bench::clean_range(*signal, low, high);
    low -= signal->noise;
    high += signal->noise;
}

bool Inputs::hole(int channel, int point) const {
    const simcommon::bench::Signal* signal = find(channel);
    if (signal == nullptr) return false;
    for (const simcommon::bench::Hole& span : signal->holes) {
        if (point >= span.first && point <= span.last) return true;
    }
    return false;
}

}  // namespace visasim
