/*
 * Computes the volts at a simulated input from its arguments alone: no state is kept between
 * calls, so samples may be asked for in any order. A described signal is the sum of its waves from
 * clean_volts; without one, digitizer_volts and scope_volts fall back to fixed built-in inputs.
 * Noise comes from hashing the sample's numbers with mix and scaling the result with unit_noise.
 * clean_range and scope_range repeat the shapes' limits by hand, so a change to a shape has to be
 * made there too.
 */
#include "signal.h"

#include <math.h>

namespace simcore {
namespace {

constexpr double pi = 3.14159265358979323846;

double fraction(double x) { return x - floor(x); }

}  // namespace

uint64_t mix(uint64_t key) {
    uint64_t z = key + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double unit_noise(uint64_t mixed) {
    // The shift leaves 0 to 2^53 - 1, which a double holds exactly; dividing by 2^52 gives [0, 2),
    // so the result can be -1 but not 1.
    return static_cast<double>(mixed >> 11) / static_cast<double>(uint64_t{1} << 52) - 1.0;
}

double clean_volts(const Signal& signal, double t) {
    const double two_pi = 6.283185307179586;
    double volts = 0.0;
    for (const Wave& wave : signal.waves) {
        double cycles = wave.frequency * t + wave.phase / 360.0;
        // floor, not truncation, so that a negative phase still lands inside the period: -90
        // degrees at time 0 gives 0.75.
        double part = cycles - floor(cycles);
        double a = wave.amplitude;
        switch (wave.shape) {
            case Shape::sine: volts += a * sin(two_pi * part); break;
            case Shape::square: volts += part < 0.5 ? a : -a; break;
            case Shape::triangle: volts += a * (1.0 - 4.0 * fabs(part - 0.5)); break;
            case Shape::sawtooth: volts += a * (2.0 * part - 1.0); break;
            case Shape::pulse: volts += part < wave.duty ? a : 0.0; break;
            case Shape::dc: volts += a; break;
            case Shape::noise: break;
        }
        // Outside the switch, so a noise wave still shifts the level by its offset, though its
        // amplitude adds nothing here.
        volts += wave.offset;
    }
    return volts;
}

double noise_volts(double bound, uint64_t key) { return bound * unit_noise(mix(key)); }

void clean_range(const Signal& signal, double& low, double& high) {
    low = 0.0;
    high = 0.0;
    for (const Wave& wave : signal.waves) {
        double a = wave.amplitude;
        switch (wave.shape) {
            case Shape::sine:
            case Shape::square:
            case Shape::triangle:
            case Shape::sawtooth:
                low -= a;
                high += a;
                break;
            case Shape::pulse:
                // A pulse rests at 0 V, so it raises high unless duty is 0, and lifts low only
                // when duty is 1 and it never drops: amplitude 3 spans 0 to 3, or 3 to 3 at duty
                // 1.
                if (wave.duty > 0.0) high += a;
                if (wave.duty >= 1.0) low += a;
                break;
            case Shape::dc:
                low += a;
                high += a;
                break;
            case Shape::noise: break;
        }
        low += wave.offset;
        high += wave.offset;
    }
}

double digitizer_clean_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale) {
    // In turns, not radians: acquisition 1, channel 2, segment 0 gives 0.25 + 0.1 = 0.35.
    double phase = fraction(0.25 * (channel - 1) + 0.6180339887 * static_cast<double>(segment) +
                            0.1 * static_cast<double>(acquisition));
    return digitizer_sine_amplitude * full_scale *
           sin(2.0 * pi * (static_cast<double>(sample) / digitizer_sine_period + phase));
}

double digitizer_noise_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale) {
    uint64_t key = mix(mix(mix(mix(0x41715369ull ^ acquisition) ^ static_cast<uint64_t>(channel)) ^
                           static_cast<uint64_t>(segment)) ^
                       static_cast<uint64_t>(sample));
    // Just inside the bound, so that the noise stays strictly below it.
    return digitizer_noise_amplitude * full_scale * unit_noise(key) * 0.999;
}

double digitizer_volts(const Signal* described, uint64_t acquisition, int channel, int64_t segment, int64_t sample,
                       double sampling_interval, double full_scale) {
    if (described == nullptr) {
        return digitizer_clean_volts(acquisition, channel, segment, sample, full_scale) +
               digitizer_noise_volts(acquisition, channel, segment, sample, full_scale);
    }
    double t = static_cast<double>(segment) * 1e-6 + static_cast<double>(sample) * sampling_interval;
    uint64_t key = (acquisition * 4 + static_cast<uint64_t>(channel)) * 0x100000000ull +
                   static_cast<uint64_t>(segment) * 0x1000000ull + static_cast<uint64_t>(sample);
    return clean_volts(*described, t) + noise_volts(described->noise, key);
}

double scope_volts(const Signal* described, int channel, double t, uint64_t seed, uint64_t index) {
    // seed * 8 leaves room for channels 0 to 7 before the next acquisition's numbers begin.
    uint64_t key = mix(mix(seed * 8 + static_cast<uint64_t>(channel)) ^ index);
    if (described != nullptr) {
        double volts = clean_volts(*described, t);
        if (described->noise > 0.0) volts += noise_volts(described->noise, key);
        return volts;
    }
    switch (channel) {
        case 1: return sin(2 * pi * 1000.0 * t) + 0.01 * unit_noise(key);
        case 2: return (fraction(t * 2000.0) < 0.5 ? 1.2 : 0.0) + 0.01 * unit_noise(key);
        case 3: {
            double p = fraction(t * 500.0);
            // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back: p = 0.75 gives 0.
            double tri = p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
            return 0.8 * tri + 0.01 * unit_noise(key);
        }
        case 4: return 0.5 * sin(2 * pi * 5000.0 * t) + 0.05 * unit_noise(key);
        default: return 0.0;
    }
}

void scope_range(const Signal* described, int channel, double& low, double& high) {
    if (described != nullptr) {
        clean_range(*described, low, high);
        low -= described->noise;
        high += described->noise;
        return;
    }
    switch (channel) {
        case 1: low = -1.0; high = 1.0; return;
        case 2: low = 0.0; high = 1.2; return;
        case 3: low = -0.8; high = 0.8; return;
        // 0.5 V of sine plus 0.05 V of noise; channels 1 to 3 leave their 0.01 V of noise out.
        case 4: low = -0.55; high = 0.55; return;
        default: low = 0.0; high = 0.0; return;
    }
}

}  // namespace simcore
