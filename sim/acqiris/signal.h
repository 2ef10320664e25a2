// The signal at a digitizer's inputs and its quantisation into raw values.
#pragma once

#include <stdint.h>

namespace aqsim {

// Amplitude of the input sine, as a fraction of the channel's full scale.
constexpr double signal_amplitude = 0.4;
// Bound of the noise on top of it, as a fraction of the full scale.
constexpr double noise_amplitude = 0.002;
// Period of the sine, in samples.
constexpr double signal_period = 100.0;

// The input without noise, for acquisition number acquisition, channel (1-based), segment and sample.
double clean_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale);
// The noise, |noise| < noise_amplitude * full_scale, the same for the same arguments.
double noise_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale);
// What the input carries: clean_volts + noise_volts.
double signal_volts(uint64_t acquisition, int channel, int64_t segment, int64_t sample, double full_scale);

// The quantisation step of a channel: full_scale / 2^bits.
double raw_gain(double full_scale, int bits);
// round((volts + offset) / gain), clamped to the signed range of bits.
int32_t quantise(double volts, double offset, double full_scale, int bits);

// Whether an edge trigger at level (percent of the source channel's full scale) meets the input sine.
bool trigger_can_fire(double level_percent);

}  // namespace aqsim
