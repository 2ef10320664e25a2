// The benchmark-only JNI library for the parts of a digitizer's read that no build of a bridge times apart:
// the simulated driver's read into a buffer allocated for that read, with the bridges' hint for its pages and
// without (the hint is inline in the bridge, so no build can leave it out); the bridges' conversion alone, of
// raw values that a raw build of the bridge read; the machine's write and copy. The driver's share of the
// bridge's call and the Java alternative are timed through builds of the bridges themselves
// (perf/fill_none.cpp, perf/fill_raw.cpp). Its own session on the digitizer that the bridge under test has
// open: the settings are the digitizer's.
#include <jni.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <new>

#include "../../common/conversion.h"
#include "../../common/fresh_pages.h"
#include "../../common/jni_throw.h"
#include "../../drivers/aqdrv4.h"

namespace {

void fail(JNIEnv* env, const char* what) {
    throw_new(env, "java/lang/IllegalStateException", what);
}

// A native buffer for the library's life, enlarged only when a call needs more, so that the write and the copy
// exclude allocation.
class KeptBuffer {
public:
    void* reserve(int64_t bytes) {
        if (bytes > capacity_) {
            std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]);
            if (grown == nullptr) return nullptr;
            data_ = std::move(grown);
            capacity_ = bytes;
        }
        return data_.get();
    }

private:
    std::unique_ptr<unsigned char[]> data_;
    int64_t capacity_ = 0;
};

// The machine's own limits for the output's bytes: a plain write and a copy, between kept buffers.
KeptBuffer write_buffer;
KeptBuffer copy_source;

struct RawRead {
    void* data = nullptr;
    int64_t total = 0;  // samples × segments
    double gain = 0;
    double offset = 0;
};

// Acquire, wait (forcing a trigger on time-out), the two queries and AcqrsD1_readData, as the bridge does.
// Into fresh, a buffer of the read's size allocated for this read and freed after it, as the bridges that
// keep no raw buffer (DC222, DP210) read; hinted: with the bridges' hint for its pages.
bool readRaw(JNIEnv* env, ViSession session, jint dataType, jint channel, jint samples, jint segments, RawRead* read,
             std::unique_ptr<unsigned char[]>* fresh, bool hinted) {
    if (samples < 0 || segments < 1) {
        fail(env, "invalid read size");
        return false;
    }
    if (AcqrsD1_acquire(session) < 0) {
        fail(env, "AcqrsD1_acquire failed");
        return false;
    }
    if (AcqrsD1_waitForEndOfAcquisition(session, 1000) < 0) {
        AcqrsD1_forceTrig(session);
        AcqrsD1_waitForEndOfAcquisition(session, 1000);
    }
    ViInt32 pad = 0;
    ViInt32 nominal_samples = 0;
    ViInt32 nominal_segments = 0;
    if (AcqrsD1_getInstrumentInfo(session, "TbSegmentPad", &pad) < 0 ||
        AcqrsD1_getMemory(session, &nominal_samples, &nominal_segments) < 0 || pad < 0 || nominal_samples < 0) {
        fail(env, "the memory queries failed");
        return false;
    }
    int64_t bytes_per_value = dataType == 1 ? 2 : 1;
    int64_t bytes = (int64_t{nominal_samples} + pad) * (int64_t{segments} + 1) * bytes_per_value;
    if (bytes > INT32_MAX) {
        fail(env, "the read is larger than the driver can size");
        return false;
    }
    fresh->reset(new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]);
    if (hinted) ask_for_huge_pages(fresh->get(), static_cast<size_t>(bytes));
    read->data = fresh->get();
    std::unique_ptr<AqSegmentDescriptor[]> segDesc(new (std::nothrow) AqSegmentDescriptor[segments]());
    if (read->data == nullptr || segDesc == nullptr) {
        fail(env, "no memory for the raw samples");
        return false;
    }
    AqReadParameters readPar{};
    readPar.dataType = dataType;
    readPar.readMode = 1;
    readPar.nbrSegments = segments;
    readPar.nbrSamplesInSeg = samples;
    readPar.segmentOffset = samples;
    readPar.dataArraySize = static_cast<ViInt32>(bytes);
    readPar.segDescArraySize = static_cast<ViInt32>(sizeof(AqSegmentDescriptor) * segments);
    AqDataDescriptor dataDesc{};
    if (AcqrsD1_readData(session, channel, &readPar, read->data, &dataDesc, segDesc.get()) < 0) {
        fail(env, "AcqrsD1_readData failed");
        return false;
    }
    read->total = int64_t{samples} * segments;
    read->gain = dataDesc.vGain;
    read->offset = dataDesc.vOffset;
    return true;
}

}  // namespace

extern "C" {

// static int open(String resource)
JNIEXPORT jint JNICALL Java_perfharness_DriverRead_open(JNIEnv* env, jclass, jstring resource) {
    const char* name = env->GetStringUTFChars(resource, nullptr);
    if (name == nullptr) return 0;
    ViSession session = 0;
    ViStatus status = AcqrsD1_InitWithOptions(name, 0, 0, "", &session);
    env->ReleaseStringUTFChars(resource, name);
    if (status < 0) fail(env, "AcqrsD1_InitWithOptions failed");
    return static_cast<jint>(session);
}

// static long readFresh(int session, int dataType, int channel, int samples, int segments, boolean hinted)
// The driver's read into a buffer allocated for it, as the DC222's and DP210's bridges read: hinted as they
// hint its pages, or not.
JNIEXPORT jlong JNICALL Java_perfharness_DriverRead_readFresh(JNIEnv* env, jclass, jint session, jint dataType,
                                                               jint channel, jint samples, jint segments,
                                                               jboolean hinted) {
    RawRead read;
    std::unique_ptr<unsigned char[]> fresh;
    if (!readRaw(env, static_cast<ViSession>(session), dataType, channel, samples, segments, &read, &fresh,
                 hinted == JNI_TRUE))
        return 0;
    if (read.total == 0) return 0;
    return dataType == 1 ? static_cast<int16_t*>(read.data)[read.total / 2]
                         : static_cast<int8_t*>(read.data)[read.total / 2];
}

// static void convert(double[] out, Object raw, double gain, double offset)
// The bridges' conversion alone of raw (a short[] or byte[], as a raw build of the bridge hands it over) into
// out under one hold of each, with the kernel and stores that the bridges choose for out's length.
JNIEXPORT void JNICALL Java_perfharness_DriverRead_convert(JNIEnv* env, jclass, jdoubleArray out, jarray raw,
                                                            jdouble gain, jdouble offset) {
    jclass shorts = env->FindClass("[S");
    if (shorts == nullptr) return;
    const bool sixteen = env->IsInstanceOf(raw, shorts) == JNI_TRUE;
    env->DeleteLocalRef(shorts);
    const jsize n = env->GetArrayLength(out);
    if (n > env->GetArrayLength(raw)) {
        fail(env, "fewer raw values than the output's length");
        return;
    }
    void* values = env->GetPrimitiveArrayCritical(raw, nullptr);
    if (values == nullptr) {
        fail(env, "the raw values could not be lent");
        return;
    }
    void* elements = env->GetPrimitiveArrayCritical(out, nullptr);
    if (elements == nullptr) {
        env->ReleasePrimitiveArrayCritical(raw, values, JNI_ABORT);
        fail(env, "the elements could not be lent");
        return;
    }
    double* volts = static_cast<double*>(elements);
    const size_t count = static_cast<size_t>(n);
    const conversion::Stores stores = conversion::stores_for(count);
    if (sixteen) {
        conversion::samples(static_cast<const int16_t*>(values), count, gain, offset, volts, stores);
    } else {
        conversion::samples(static_cast<const int8_t*>(values), count, gain, offset, volts, stores);
    }
    env->ReleasePrimitiveArrayCritical(out, elements, 0);
    env->ReleasePrimitiveArrayCritical(raw, values, JNI_ABORT);
}

// static long write(long bytes) and static long copy(long bytes): a plain write (memset) and a copy (memcpy)
// of that many bytes between buffers kept for the library's life; each returns one byte of the result.
JNIEXPORT jlong JNICALL Java_perfharness_DriverRead_write(JNIEnv* env, jclass, jlong bytes) {
    unsigned char* out = static_cast<unsigned char*>(write_buffer.reserve(bytes));
    if (out == nullptr || bytes <= 0) {
        fail(env, "no memory for the write");
        return 0;
    }
    memset(out, static_cast<int>(bytes & 0x7F), static_cast<size_t>(bytes));
    return out[bytes / 2];
}

JNIEXPORT jlong JNICALL Java_perfharness_DriverRead_copy(JNIEnv* env, jclass, jlong bytes) {
    unsigned char* out = static_cast<unsigned char*>(write_buffer.reserve(bytes));
    unsigned char* in = static_cast<unsigned char*>(copy_source.reserve(bytes));
    if (out == nullptr || in == nullptr || bytes <= 0) {
        fail(env, "no memory for the copy");
        return 0;
    }
    memcpy(out, in, static_cast<size_t>(bytes));
    return out[bytes / 2];
}

}  // extern "C"
