// One segmented acquisition, read out of the digitizer and converted to volts in a new Java array.
#include <memory>
#include <new>

#include "../common/conversion.h"
#include "../common/failure.h"
#include "../common/fresh_pages.h"
#include "../common/java_boundary.h"
#include "bridge_natives.h"
#include "models.h"
#include "read_plan.h"

namespace {

using Raw = DigitizerModel::Raw;

// The raw sample buffer. Models that keep it allocate it on their first read and use it for every later
// one, enlarging it only for a read that needs more room; the others allocate it for each read.
template <bool kept>
class RawBuffer;

template <>
class RawBuffer<true> {
public:
    Raw* reserve(int32_t values) {
        if (!first || values > capacity) {
            Raw* grown = new (std::nothrow) Raw[values];
            if (grown == nullptr) return nullptr;
            delete[] dataArray;
            dataArray = grown;
            capacity = values;
            first = true;
        }
        return dataArray;
    }

private:
    static inline bool first = false;
    static inline Raw* dataArray = nullptr;
    static inline int32_t capacity = 0;  // raw values that dataArray holds
};

template <>
class RawBuffer<false> {
public:
    Raw* reserve(int32_t values) {
        dataArray.reset(new (std::nothrow) Raw[values]);
        // A large read's buffer is new pages at every call, each faulted in as the driver fills it: at 1e7
        // samples that cost more than the conversion (perf/README.md).
        ask_for_huge_pages(dataArray.get(), static_cast<size_t>(values) * sizeof(Raw));
        return dataArray.get();
    }

private:
    std::unique_ptr<Raw[]> dataArray;
};

// Starts the acquisition and waits for its end, forcing one trigger when the wait times out.
bool acquire(jint timeout, Failure* failure) {
    if (!succeeded(failure, AcqrsD1_acquire(instrument))) return false;
    ViStatus status = AcqrsD1_waitForEndOfAcquisition(instrument, timeout);
    if (status == ACQIRIS_ERROR_ACQ_TIMEOUT) {
        AcqrsD1_forceTrig(instrument);
        if (AcqrsD1_waitForEndOfAcquisition(instrument, timeout) == ACQIRIS_ERROR_ACQ_TIMEOUT) {
            AcqrsD1_stopAcquisition(instrument);
            return driver_failed(failure, status);
        }
    }
    // Any other result of a wait lets the read decide.
    return true;
}

bool new_waveform(JNIEnv* env, const ReadPlan& plan, jdoubleArray* waveform, Failure* failure) {
    *waveform = env->NewDoubleArray(plan.total);
    if (*waveform == nullptr) return failed_with(failure, Failure::java_pending);  // OutOfMemoryError pending
    return true;
}

bool read_waveform(JNIEnv* env, jint channel, jint samples, jint segments, jint timeout, jdoubleArray* waveform,
                   Failure* failure) {
    ReadPlan plan;
    if (!plan_request(samples, segments, &plan)) return failed_with(failure, Failure::refused, plan.refusal);
    AqReadParameters readPar{};  // every field that the read does not set is zero, in all builds
    AqDataDescriptor dataDesc{};
    // Filled by the driver and never read here: not cleared first (up to 2 GiB for the most segments).
    std::unique_ptr<AqSegmentDescriptor[]> segDesc(new (std::nothrow) AqSegmentDescriptor[segments]);
    if (segDesc == nullptr) return failed_with(failure, Failure::out_of_memory, "no memory for the segment descriptors");

    if (DigitizerModel::array_before_acquisition && !new_waveform(env, plan, waveform, failure)) return false;
    if (!acquire(timeout, failure)) return false;

    readPar.dataType = DigitizerModel::dataType;
    readPar.readMode = 1;
    readPar.firstSegment = 0;
    readPar.nbrSegments = segments;
    readPar.firstSampleInSeg = 0;
    readPar.nbrSamplesInSeg = samples;
    readPar.segmentOffset = samples;
    readPar.segDescArraySize = plan.seg_desc_bytes;

    // A failed query leaves its values undefined: nothing is sized from them.
    ViInt32 currentSegmentPad = 0;
    if (!succeeded(failure, AcqrsD1_getInstrumentInfo(instrument, "TbSegmentPad", &currentSegmentPad))) return false;
    ViInt32 nbrSamplesNom = 0;
    ViInt32 nbrSegmentsNom = 0;
    if (!succeeded(failure, AcqrsD1_getMemory(instrument, &nbrSamplesNom, &nbrSegmentsNom))) return false;
    if (!plan_buffer(segments, nbrSamplesNom, currentSegmentPad, static_cast<int32_t>(sizeof(Raw)), &plan))
        return failed_with(failure, Failure::refused, plan.refusal);
    readPar.dataArraySize = plan.dataArraySize;

    RawBuffer<DigitizerModel::keeps_raw_buffer> buffer;
    Raw* dataArray = buffer.reserve(plan.raw_values);
    if (dataArray == nullptr) return failed_with(failure, Failure::out_of_memory, "no memory for the raw samples");

    if (!succeeded(failure, AcqrsD1_readData(instrument, channel, &readPar, dataArray, &dataDesc, segDesc.get())))
        return false;

    if (!DigitizerModel::array_before_acquisition && !new_waveform(env, plan, waveform, failure)) return false;
    const Raw* raw = dataArray;
    auto volts = [&](jdouble* jBytes, size_t count, conversion::Stores stores) {
        conversion::samples(raw, count, dataDesc.vGain, dataDesc.vOffset, jBytes, stores);
        raw += count;
    };
    if (!fill_array(env, *waveform, static_cast<size_t>(plan.total), ArrayValues(volts)))
        return failed_with(failure, Failure::java_pending);  // OutOfMemoryError pending
    return true;
}

}  // namespace

extern "C" {

// double[] nativeGetData(int channel, int samples, int segments, int timeout)
JNIEXPORT jdoubleArray JNICALL DEVICE_JNI(nativeGetData)(JNIEnv* env, jobject, jint channel, jint samples,
                                                         jint segments, jint timeout) {
    Failure failure;
    jdoubleArray waveform = nullptr;
    if (read_waveform(env, channel, samples, segments, timeout, &waveform, &failure)) return waveform;
    raise(env, failure);
    return nullptr;
}

}  // extern "C"
