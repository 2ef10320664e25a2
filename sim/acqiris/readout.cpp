#include "readout.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "aqsim.h"
#include "../core/signal.h"
#include "quantise.h"

namespace aqsim {
namespace {

void put_raw(void* rawData, int bytes, int64_t index, int32_t value) {
    unsigned char* at = static_cast<unsigned char*>(rawData) + index * bytes;
    // Truncation to the width keeps the two's-complement bits of the value.
    if (bytes == 1) {
        uint8_t narrow = static_cast<uint8_t>(static_cast<uint32_t>(value));
        memcpy(at, &narrow, 1);
    } else {
        uint16_t narrow = static_cast<uint16_t>(static_cast<uint32_t>(value));
        memcpy(at, &narrow, 2);
    }
}

// The plain signal's raw values from -100 to 99, one period of 200 after another, in the raw width: enough
// whole periods that a segment is filled by a few copies of one block, and one more period so that a block
// may begin at any phase.
constexpr int64_t plain_period = 200;
constexpr int64_t plain_block = plain_period * 64;

std::vector<unsigned char> plain_values(int bytes) {
    std::vector<unsigned char> values(static_cast<size_t>((plain_block + plain_period) * bytes));
    for (int64_t i = 0; i < plain_block + plain_period; ++i) {
        put_raw(values.data(), bytes, i, static_cast<int32_t>(i % plain_period) - 100);
    }
    return values;
}

// A segment of the plain signal: the value at j is ((segment * 37 + j) mod 200) - 100. Copied in blocks of
// whole periods, as a driver that only fills its buffer would, so that a benchmark of the bridge times the
// bridge more than the driver.
void put_plain_segment(void* rawData, int bytes, int64_t first, int64_t count, int64_t segment) {
    static const std::vector<unsigned char> bytes1 = plain_values(1);
    static const std::vector<unsigned char> bytes2 = plain_values(2);
    const unsigned char* values = bytes == 1 ? bytes1.data() : bytes2.data();
    const unsigned char* from = values + (segment * 37 % plain_period) * bytes;
    unsigned char* to = static_cast<unsigned char*>(rawData) + first * bytes;
    for (int64_t done = 0; done < count; done += plain_block) {
        int64_t n = count - done < plain_block ? count - done : plain_block;
        memcpy(to + done * bytes, from, static_cast<size_t>(n * bytes));
    }
}

}  // namespace

int64_t required_data_size(const ModelInfo& model, ViInt32 samples, ViInt32 pad, ViInt32 nbrSegments) {
    return (int64_t{samples} + pad) * (int64_t{nbrSegments} + 1) * model.bytes_per_value();
}

ViStatus check_read(const Digitizer& digitizer, ViInt32 pad, ViInt32 channel, const AqReadParameters* request,
                    const void* rawData, const AqDataDescriptor* dataDesc, const void* segDesc) {
    if (request == nullptr || rawData == nullptr || dataDesc == nullptr || segDesc == nullptr) {
        return AQSIM_ERR_NULL_POINTER;
    }
    if (!digitizer.valid_channel(channel)) return AQSIM_ERR_INVALID_CHANNEL;
    const Acquisition& acquisition = digitizer.acquisition();
    if (acquisition.state == AcqState::armed) return AQSIM_ERR_ACQ_RUNNING;
    if (acquisition.state != AcqState::done) return AQSIM_ERR_NO_ACQUISITION;

    const ModelInfo& model = digitizer.model();
    const AqReadParameters& r = *request;
    if (r.dataType != model.data_type) return AQSIM_ERR_DATA_TYPE;
    if (r.readMode != 1) return AQSIM_ERR_READ_MODE;

    const Settings& memory = acquisition.settings;
    if (r.nbrSegments < 1 || r.firstSegment < 0 ||
        int64_t{r.firstSegment} + r.nbrSegments > memory.segments) {
        return AQSIM_ERR_READ_SEGMENTS;
    }
    if (r.nbrSamplesInSeg < 0 || r.firstSampleInSeg < 0 ||
        int64_t{r.firstSampleInSeg} + r.nbrSamplesInSeg > memory.samples) {
        return AQSIM_ERR_READ_SAMPLES;
    }
    if (r.segmentOffset < r.nbrSamplesInSeg) return AQSIM_ERR_SEGMENT_OFFSET;

    // The documented room, and the span the placement really touches: neither may exceed the array.
    int bytes = model.bytes_per_value();
    int64_t span = (int64_t{r.nbrSegments} - 1) * r.segmentOffset + r.nbrSamplesInSeg;
    if (int64_t{r.dataArraySize} < required_data_size(model, memory.samples, pad, r.nbrSegments) ||
        int64_t{r.dataArraySize} < span * bytes) {
        return AQSIM_ERR_DATA_ARRAY_SIZE;
    }
    if (int64_t{r.segDescArraySize} < int64_t{r.nbrSegments} * int64_t{sizeof(AqSegmentDescriptor)}) {
        return AQSIM_ERR_SEGDESC_ARRAY_SIZE;
    }
    return AQSIM_SUCCESS;
}

void read_data(const Digitizer& digitizer, ViInt32 channel, const AqReadParameters& request, void* rawData,
               AqDataDescriptor* dataDesc, void* segDesc, const ReadOverrides& overrides) {
    const ModelInfo& model = digitizer.model();
    const Acquisition& acquisition = digitizer.acquisition();
    const Settings& settings = acquisition.settings;
    const Vertical& vertical = settings.vertical[channel - 1];
    const int bytes = model.bytes_per_value();

    for (int64_t k = 0; k < request.nbrSegments; ++k) {
        int64_t segment = int64_t{request.firstSegment} + k;
        if (overrides.plain) {
            // raw values from -100 to 99, shifted per segment so that a misplaced segment still shows
            put_plain_segment(rawData, bytes, k * request.segmentOffset, request.nbrSamplesInSeg, segment);
            continue;
        }
        const simcore::bench::Signal* input = digitizer.signal(channel);
        const int adc_bits = model.adc_bits();
        const int shift = model.bits - adc_bits;
        for (int64_t j = 0; j < request.nbrSamplesInSeg; ++j) {
            int64_t sample = int64_t{request.firstSampleInSeg} + j;
            double volts = simcore::digitizer_volts(input, acquisition.number, channel, segment, sample,
                                                      settings.sampling_interval, vertical.full_scale);
            // An ADC of fewer bits than the raw width gives its codes in the top bits.
            int32_t code = quantise(volts, vertical.offset, vertical.full_scale, adc_bits);
            put_raw(rawData, bytes, k * request.segmentOffset + j, static_cast<int32_t>(code * (int32_t{1} << shift)));
        }
    }
    if (overrides.raw != nullptr) {
        int64_t room = int64_t{request.dataArraySize} / bytes;
        int64_t count = static_cast<int64_t>(overrides.raw->size());
        for (int64_t i = 0; i < count && i < room; ++i) put_raw(rawData, bytes, i, (*overrides.raw)[i]);
    }

    AqDataDescriptor desc{};
    desc.returnedSamplesPerSeg = request.nbrSamplesInSeg;
    desc.indexFirstPoint = 0;
    desc.sampTime = settings.sampling_interval;
    desc.vGain = overrides.gain ? *overrides.gain : raw_gain(vertical.full_scale, model.bits);
    desc.vOffset = overrides.offset ? *overrides.offset : vertical.offset;
    desc.returnedSegments = request.nbrSegments;
    desc.nbrAvgWforms = 1;
    desc.actualTriggersInAcqLo = static_cast<ViUInt32>(settings.segments);
    desc.actualTriggersInAcqHi = 0;
    desc.actualDataSize =
        static_cast<ViUInt32>(int64_t{request.nbrSamplesInSeg} * request.nbrSegments * bytes);
    *dataDesc = desc;

    for (int64_t k = 0; k < request.nbrSegments; ++k) {
        int64_t segment = int64_t{request.firstSegment} + k;
        AqSegmentDescriptor record{};
        // Where the first sample lies before the trigger, within one sampling interval.
        double lag = 0.6180339887 * static_cast<double>(segment) + 0.1 * static_cast<double>(acquisition.number);
        record.horPos = -settings.sampling_interval * (lag - floor(lag));
        // Picoseconds: acquisitions a second apart, segments a microsecond apart.
        uint64_t stamp = acquisition.number * 1000000000000ull + static_cast<uint64_t>(segment) * 1000000ull;
        record.timeStampLo = static_cast<ViUInt32>(stamp & 0xFFFFFFFFu);
        record.timeStampHi = static_cast<ViUInt32>(stamp >> 32);
        memcpy(static_cast<unsigned char*>(segDesc) + k * sizeof record, &record, sizeof record);
    }
}

}  // namespace aqsim
