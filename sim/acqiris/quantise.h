// A digitizer's quantisation of its input into raw values, and the reach of its edge trigger.
#pragma once

#include <stdint.h>

namespace aqsim {

// The quantisation step of a channel: full_scale / 2^bits.
double raw_gain(double full_scale, int bits);
// round((volts + offset) / gain), clamped to the signed range of bits.
int32_t quantise(double volts, double offset, double full_scale, int bits);

// Whether an edge trigger at level (percent of the source channel's full scale) meets the built-in sine.
bool trigger_can_fire(double level_percent);

}  // namespace aqsim
