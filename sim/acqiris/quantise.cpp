#include "quantise.h"

#include <math.h>

#include "../core/signal.h"

namespace aqsim {

double raw_gain(double full_scale, int bits) { return full_scale / ldexp(1.0, bits); }

int32_t quantise(double volts, double offset, double full_scale, int bits) {
    double lowest = -ldexp(1.0, bits - 1);
    double highest = ldexp(1.0, bits - 1) - 1.0;
    double raw = round((volts + offset) / raw_gain(full_scale, bits));
    // Also catches NaN, which compares false both ways: it reads as the lowest code.
    if (!(raw >= lowest)) return static_cast<int32_t>(lowest);
    if (raw > highest) return static_cast<int32_t>(highest);
    return static_cast<int32_t>(raw);
}

bool trigger_can_fire(double level_percent) {
    const double reach = 100.0 * simcore::digitizer_sine_amplitude;
    return level_percent > -reach && level_percent < reach;
}

}  // namespace aqsim
