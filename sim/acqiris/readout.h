// AcqrsD1_readData: the checks a read request must pass, and the placement of the acquired data.
#pragma once

#include <stdint.h>

#include <optional>
#include <vector>

#include "../../drivers/aqdrv4.h"
#include "digitizer.h"

namespace aqsim {

// What the control interface makes a read report or write in place of the real values.
struct ReadOverrides {
    std::optional<double> gain;
    std::optional<double> offset;
    const std::vector<int32_t>* raw = nullptr;  // written over the buffer's first values
    bool plain = false;  // a sawtooth of raw values in place of the signal: a read that costs next to nothing
};

// The bytes a read of nbrSegments segments needs: (samples per segment + pad) * (nbrSegments + 1)
// values, the room this driver documents for a read.
int64_t required_data_size(const ModelInfo& model, ViInt32 samples, ViInt32 pad, ViInt32 nbrSegments);

// 0 when the read can be done, or the status for the first thing wrong with it, in this order: a null
// pointer, the channel, the state of the acquisition, dataType, readMode, the segments, the samples,
// segmentOffset, dataArraySize, segDescArraySize.
ViStatus check_read(const Digitizer& digitizer, ViInt32 pad, ViInt32 channel, const AqReadParameters* request,
                    const void* rawData, const AqDataDescriptor* dataDesc, const void* segDesc);

// Places segment k at raw value k * segmentOffset onwards and fills the descriptors; check_read must
// have passed. Bytes of rawData outside the values placed stay as they were.
void read_data(const Digitizer& digitizer, ViInt32 channel, const AqReadParameters& request, void* rawData,
               AqDataDescriptor* dataDesc, void* segDesc, const ReadOverrides& overrides);

}  // namespace aqsim
