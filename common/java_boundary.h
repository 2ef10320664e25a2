// The bridges' boundary with the JVM: the device callbacks, the one path by which a failure reaches Java,
// and the writing of a new array's values.
#pragma once

#include <jni.h>
#include <stddef.h>

#include "../drivers/linkage.h"
#include "../drivers/vitypes.h"
#include "conversion.h"

// The driver session of the library, zero at load. Each bridge defines it; throwException asks the
// driver for its message with it.
extern ViSession instrument;

// Raises DeviceException with the driver's description of status. Two flavours, one per driver family
// (throw_aqdrv4.cpp, throw_visa.cpp); a bridge links exactly one. No driver call follows ThrowNew, and of
// JNI only the release of the class's local reference, one of the few calls allowed with an exception
// pending.
void throwException(JNIEnv* env, ViStatus status);

// A driver's call that writes its description of a status, as a terminated text, into a 256-byte buffer.
using DescribeStatus = ViStatus(DRIVER_CALL*)(ViSession instrument, ViStatus status, ViChar text[256]);

// The body of both flavours of throwException: asks describe, with instrument, for the text of status.
// When describe fails or gives no text, the message names the status instead, in the words of the driver
// family ("Acqiris driver", "VISA") and of what describes its statuses ("driver", "library").
void throw_described(JNIEnv* env, ViStatus status, DescribeStatus describe, const char* family,
                     const char* describer);

// Raises DeviceException with a message of the bridge's own, for a request that the bridge refuses
// before it could harm memory.
void throw_bridge_error(JNIEnv* env, const char* message);

// Raises OutOfMemoryError, for an allocation that failed without an exception pending.
void throw_out_of_memory(JNIEnv* env, const char* what);

// Tells the device object its description, through setDescription "(Ljava/lang/String;)V" of its run-time
// class, and then its channel count, through setChannels "(I)V". The count is fetched between the two calls
// by fetch_channels (the digitizers ask the driver; the oscilloscopes have a fixed count). Returns false,
// with nothing more called, when a method is missing, a string cannot be made, a callback left an exception
// pending (all of which leave the JVM's own exception pending for the Java caller), or when fetch_channels
// fails.
bool describe_device(JNIEnv* env, jobject object, const char* description, bool (*fetch_channels)(jint* channels));

// The values of a new array, handed out in order by write(out, count, stores), which writes the next count
// of them into out on each call, with the kind of store that fill_array chose for the whole array. Refers to
// write, which must outlive it.
class ArrayValues {
public:
    template <class Write>
    explicit ArrayValues(Write& write) : write_(&write), call_(&call<Write>) {}

    void write_next(jdouble* out, size_t count, conversion::Stores stores) { call_(write_, out, count, stores); }

private:
    template <class Write>
    static void call(void* write, jdouble* out, size_t count, conversion::Stores stores) {
        (*static_cast<Write*>(write))(out, count, stores);
    }

    void* write_;
    void (*call_)(void* write, jdouble* out, size_t count, conversion::Stores stores);
};

// Writes the first count values of a new Java array, straight into the array's own elements, with what values
// hands out. The elements are lent a bounded part at a time, each part under its own hold, so that the JVM's
// garbage collector is never held off for long; write_next is called once per part, each call going on where
// the last one stopped, with the stores that suit the whole array's size. Where the JVM lends copies of the
// elements instead (HotSpot under -Xcheck:jni), the parts go through a native buffer and SetDoubleArrayRegion,
// with cached stores. It runs while the JVM lends the elements and holds off its garbage collector, so it must
// make no JNI or driver call, must not block, and must fence any streaming stores before it returns. When the
// JVM cannot lend the elements (for any part), or memory for a part's buffer is short, raises OutOfMemoryError
// and returns false; the parts written before stay written.
bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values);

// Elements of a Java double[] obtained with GetDoubleArrayElements, for a conversion that is interleaved
// with driver reads and so cannot run while the JVM holds off its garbage collector. Released in mode 0
// (copy back and free) when the guard ends, on every path.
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
