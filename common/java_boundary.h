// The bridges' boundary with the JVM: the device callbacks, the one path by which a failure reaches Java,
// and the lending of a new array's elements.
#pragma once

#include <jni.h>

#include "../drivers/vitypes.h"

// The Java class that every bridge raises, whatever package its own classes lie in.
#define DEVICE_EXCEPTION_CLASS "tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException"

// The driver session of the library, zero at load. Each bridge defines it; throwException asks the
// driver for its message with it.
extern ViSession instrument;

// Raises DeviceException with the driver's description of status. Two flavours, one per driver family;
// a bridge links exactly one. Makes no driver or JNI call after ThrowNew.
void throwException(JNIEnv* env, ViStatus status);

// Raises DeviceException with a message of the bridge's own, for a request that the bridge refuses
// before it could harm memory.
void throwBridgeError(JNIEnv* env, const char* message);

// Raises OutOfMemoryError, for an allocation that failed without an exception pending.
void throwOutOfMemory(JNIEnv* env, const char* what);

// Sends description to setDescription "(Ljava/lang/String;)V" of the object's run-time class, returned in
// clazz; the first half of describeDevice.
bool callSetDescription(JNIEnv* env, jobject object, jclass* clazz, const char* description);
// Sends the count to setChannels "(I)V" on clazz; the second half.
bool callSetChannels(JNIEnv* env, jobject object, jclass clazz, jint channels);

// Tells the device object its description and then its channel count. The count is fetched between the
// two calls by fetch_channels (the digitizers ask the driver; the oscilloscopes have a fixed count).
// Returns false, with nothing more called, when a method is missing, a string cannot be made, a callback
// left an exception pending (all of which leave the JVM's own exception pending for the Java caller), or
// when fetch_channels fails.
template <class FetchChannels>
bool describeDevice(JNIEnv* env, jobject object, const char* description, FetchChannels fetch_channels) {
    jclass clazz = nullptr;
    if (!callSetDescription(env, object, &clazz, description)) return false;
    jint channels = 0;
    if (!fetch_channels(&channels)) return false;
    return callSetChannels(env, object, clazz, channels);
}

// Benchmark builds of the bridges (bench/) define BRIDGE_BENCH_FILL_ELEMENTS or BRIDGE_BENCH_FILL_REGION
// to time other ways of filling the array; no library that ships defines either.
#if defined(BRIDGE_BENCH_FILL_ELEMENTS) || defined(BRIDGE_BENCH_FILL_REGION)
#include "../bench/fill_variants.h"
#define BRIDGE_BENCH_FILL
#endif

// Writes count doubles into a new Java array, straight into the array's own elements: the JVM lends
// them with GetPrimitiveArrayCritical around fill alone, which must make no JNI or driver call and must
// not block. fill(out, first, n) writes elements first to first + n - 1 into out[0] to out[n - 1]; here it
// is called once for the whole array. When the JVM cannot lend the elements, raises OutOfMemoryError and
// returns false.
template <class Fill>
bool fillArrayCritical(JNIEnv* env, jdoubleArray array, size_t count, Fill fill) {
#ifdef BRIDGE_BENCH_FILL
    return benchFillArray(env, array, count, fill);
#else
    void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
    if (elements == nullptr) {
        throwOutOfMemory(env, "the JVM could not lend the waveform's elements");
        return false;
    }
    fill(static_cast<jdouble*>(elements), size_t{0}, count);
    env->ReleasePrimitiveArrayCritical(array, elements, 0);
    return true;
#endif
}

// Elements of a Java double[] obtained with GetDoubleArrayElements, for a conversion that is interleaved
// with driver reads and so cannot run in a critical region. Released in mode 0 (copy back and free) when
// the guard ends, on every path.
class DoubleElements {
public:
    DoubleElements(JNIEnv* env, jdoubleArray array)
        : env_(env), array_(array), elements_(env->GetDoubleArrayElements(array, nullptr)) {}
    ~DoubleElements() {
        if (elements_ != nullptr) env_->ReleaseDoubleArrayElements(array_, elements_, 0);
    }
    DoubleElements(const DoubleElements&) = delete;
    DoubleElements& operator=(const DoubleElements&) = delete;

    jdouble* get() const { return elements_; }

private:
    JNIEnv* env_;
    jdoubleArray array_;
    jdouble* elements_;
};

// Copies a driver's text for the JVM: reads text no further than 256 bytes, terminates the copy within
// out, and replaces any byte that is not valid modified UTF-8 with '?'.
void boundedText(const char* text, char (&out)[256]);
