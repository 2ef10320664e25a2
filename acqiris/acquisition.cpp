// One segmented acquisition, read out of the digitizer and converted to volts in a new Java array.
#include <memory>
#include <new>

#include "../common/conversion.h"
#include "../common/failure.h"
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
        return dataArray.get();
    }

private:
    std::unique_ptr<Raw[]> dataArray;
};

// Starts the acquisition and waits for its end, forcing one trigger when the wait times out.
bool acquire(jint timeout, Failure* failure) {
    ViStatus status = AcqrsD1_acquire(instrument);
    if (status < 0) return driverFailed(failure, status);
    status = AcqrsD1_waitForEndOfAcquisition(instrument, timeout);
    if (status == ACQIRIS_ERROR_ACQ_TIMEOUT) {
        AcqrsD1_forceTrig(instrument);
        if (AcqrsD1_waitForEndOfAcquisition(instrument, timeout) == ACQIRIS_ERROR_ACQ_TIMEOUT) {
            AcqrsD1_stopAcquisition(instrument);
            return driverFailed(failure, status);
        }
    }
    // Any other result of a wait lets the read decide.
    return true;
}

bool newWaveform(JNIEnv* env, const ReadPlan& plan, jdoubleArray* waveform, Failure* failure) {
    *waveform = env->NewDoubleArray(plan.total);
    if (*waveform == nullptr) return failedWith(failure, Failure::java_pending);  // OutOfMemoryError pending
    return true;
}

bool readWaveform(JNIEnv* env, jint channel, jint samples, jint segments, jint timeout, jdoubleArray* waveform,
                  Failure* failure) {
    ReadPlan plan;
    if (!planRequest(samples, segments, &plan)) return failedWith(failure, Failure::refused, plan.refusal);
    AqReadParameters readPar{};  // every field that the read does not set is zero, in all builds
    AqDataDescriptor dataDesc{};
    // Filled by the driver and never read here: not cleared first (up to 2 GiB for the most segments).
    std::unique_ptr<AqSegmentDescriptor[]> segDesc(new (std::nothrow) AqSegmentDescriptor[segments]);
    if (segDesc == nullptr) return failedWith(failure, Failure::out_of_memory, "no memory for the segment descriptors");

    if (DigitizerModel::arrayBeforeAcquisition && !newWaveform(env, plan, waveform, failure)) return false;
    if (!acquire(timeout, failure)) return false;

    readPar.dataType = DigitizerModel::dataType;
    readPar.readMode = 1;
    readPar.firstSegment = 0;
    readPar.nbrSegments = segments;
    readPar.firstSampleInSeg = 0;
    readPar.nbrSamplesInSeg = samples;
    readPar.segmentOffset = samples;
    readPar.segDescArraySize = plan.segDescBytes;

    // A failed query leaves its values undefined: nothing is sized from them.
    ViInt32 currentSegmentPad = 0;
    ViStatus status = AcqrsD1_getInstrumentInfo(instrument, "TbSegmentPad", &currentSegmentPad);
    if (status < 0) return driverFailed(failure, status);
    ViInt32 nbrSamplesNom = 0;
    ViInt32 nbrSegmentsNom = 0;
    status = AcqrsD1_getMemory(instrument, &nbrSamplesNom, &nbrSegmentsNom);
    if (status < 0) return driverFailed(failure, status);
    if (!planBuffer(segments, nbrSamplesNom, currentSegmentPad, static_cast<int32_t>(sizeof(Raw)), &plan))
        return failedWith(failure, Failure::refused, plan.refusal);
    readPar.dataArraySize = plan.dataArraySize;

    RawBuffer<DigitizerModel::keepsRawBuffer> buffer;
    Raw* dataArray = buffer.reserve(plan.rawValues);
    if (dataArray == nullptr) return failedWith(failure, Failure::out_of_memory, "no memory for the raw samples");

    status = AcqrsD1_readData(instrument, channel, &readPar, dataArray, &dataDesc, segDesc.get());
    if (status < 0) return driverFailed(failure, status);

    if (!DigitizerModel::arrayBeforeAcquisition && !newWaveform(env, plan, waveform, failure)) return false;
    bool filled = fillArrayCritical(env, *waveform, static_cast<size_t>(plan.total),
                                    [&](jdouble* jBytes, size_t first, size_t count) {
        convertDigitizerSamples(dataArray + first, count, dataDesc.vGain, dataDesc.vOffset, jBytes);
    });
    if (!filled) return failedWith(failure, Failure::java_pending);  // OutOfMemoryError pending
    return true;
}

}  // namespace

extern "C" {

// double[] nativeGetData(int channel, int samples, int segments, int timeout)
JNIEXPORT jdoubleArray JNICALL DEVICE_JNI(nativeGetData)(JNIEnv* env, jobject, jint channel, jint samples,
                                                         jint segments, jint timeout) {
    Failure failure;
    jdoubleArray waveform = nullptr;
    if (readWaveform(env, channel, samples, segments, timeout, &waveform, &failure)) return waveform;
    raise(env, failure);
    return nullptr;
}

}  // extern "C"
