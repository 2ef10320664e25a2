// The simulated digitizers, one row a model, as a library of instrument drivers keeps its table of
// supported models. The driver makes a virtual digitizer (digitizer.h) from its row, and the bench loader
// checks a bench file's [[digitizer]] tables against it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../../drivers/vitypes.h"
#include "../core/bench.h"

namespace aqsim {

struct ModelInfo {
    const char* name;     // model name, and the instrument name reported by default
    int bits;             // raw sample width
    ViInt32 data_type;    // the readData dataType of that width
    ViInt32 channels;
    ViInt32 max_segments;
    int64_t memory;       // samples per channel, all segments together
    ViInt32 segment_pad;  // default "TbSegmentPad", in raw values
    ViInt32 serial_base;
    int resolution = 0;  // ADC bits, 0 for all of bits; the codes stand in the top bits of the raw value

    int adc_bits() const { return resolution > 0 ? resolution : bits; }
    int bytes_per_value() const { return bits / 8; }
    int32_t raw_min() const { return -(int32_t{1} << (bits - 1)); }
    int32_t raw_max() const { return (int32_t{1} << (bits - 1)) - 1; }
};

extern const ModelInfo models[];
extern const size_t model_count;

// Null for a name that is not a model, exactly as written.
const ModelInfo* find_model(const char* name);

// What the bench loader checks a bench file's [[digitizer]] tables against: a file may ask for fewer
// channels, bits, memory or segments than a model has, never more.
simcore::bench::Family digitizer_family();

}  // namespace aqsim
