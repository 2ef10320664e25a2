// The conversion kernels: raw instrument values into physical values, one pass, no copy of their own.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Digitizer raw values (signed 8- or 16-bit) into volts: raw × gain − offset, the product formed first.
template <class Raw>
inline void convertDigitizerSamples(const Raw* raw, size_t count, double gain, double offset, double* out) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(raw[i]) * gain - offset;
}

// MSO7104 levels (unsigned bytes) into the channel's unit with the preamble's increment, origin and
// reference: (level − reference) × increment + origin.
inline void convertPreambleLevels(const uint8_t* levels, size_t count, double increment, double origin,
                                  double reference, double* out) {
    for (size_t i = 0; i < count; ++i) out[i] = (static_cast<double>(levels[i]) - reference) * increment + origin;
}

// One TDS2012 curve point (a signed byte) into the channel's unit with YOFF and YMULT.
inline double convertCurvePoint(int8_t point, float yoffset, float ymult) {
    return (static_cast<double>(point) - static_cast<double>(yoffset)) * static_cast<double>(ymult);
}
