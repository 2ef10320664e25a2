// fill_array and the conversions for the benchmark's "raw" builds of the bridges, linked in place of the
// shipped ones: instead of converting, the bridge's raw values go to Java as they are, as a short[] or byte[]
// in perfharness.RawValues.raw, with the scale of the read in perfharness.RawValues.scale (gain and offset;
// increment, origin and reference for levels). The harness converts them in Java into the array that the
// bridge returns, zeroed as a Java developer's new double[] would be: the read without the bridge's
// conversion. The common_conversion archive's member is then not linked.
#include <stdint.h>

#include "../common/conversion.h"
#include "../common/java_boundary.h"

namespace {

// What the bridge's call of a conversion handed over, for fill_array to pass on.
struct RawRead {
    const void* values = nullptr;
    size_t count = 0;
    int bytes_per_value = 0;  // 2: signed 16-bit, 1: signed 8-bit, -1: unsigned levels
    double scale[3] = {};
} last;

// perfharness.RawValues, found once: the harness's class, reached through the bridge class's loader.
jclass holder = nullptr;
jfieldID raw_field = nullptr;
jfieldID scale_field = nullptr;

bool find_holder(JNIEnv* env) {
    if (holder != nullptr) return true;
    jclass found = env->FindClass("perfharness/RawValues");
    if (found == nullptr) return false;
    raw_field = env->GetStaticFieldID(found, "raw", "Ljava/lang/Object;");
    scale_field = env->GetStaticFieldID(found, "scale", "[D");
    if (raw_field == nullptr || scale_field == nullptr) return false;
    holder = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
    return holder != nullptr;
}

void record(const void* values, size_t count, int bytes_per_value, double a, double b, double c) {
    last.values = values;
    last.count = count;
    last.bytes_per_value = bytes_per_value;
    last.scale[0] = a;
    last.scale[1] = b;
    last.scale[2] = c;
}

}  // namespace

namespace conversion {

void samples(const int8_t* raw, size_t count, double gain, double offset, double*, Stores) {
    record(raw, count, 1, gain, offset, 0);
}

void samples(const int16_t* raw, size_t count, double gain, double offset, double*, Stores) {
    record(raw, count, 2, gain, offset, 0);
}

void levels(const uint8_t* levels, size_t count, double increment, double origin, double reference, double*,
            Stores) {
    record(levels, count, -1, increment, origin, reference);
}

}  // namespace conversion

bool fill_array(JNIEnv* env, jdoubleArray, size_t count, ArrayValues values) {
    last = RawRead{};
    values.write_next(nullptr, count, conversion::Stores::cached);
    if (last.count != count || !find_holder(env)) {
        if (!env->ExceptionCheck()) throw_out_of_memory(env, "the raw values were not handed over");
        return false;
    }
    const jsize n = static_cast<jsize>(count);  // a Java array's length
    jarray raw = nullptr;
    if (last.bytes_per_value == 2) {
        jshortArray shorts = env->NewShortArray(n);
        if (shorts != nullptr) env->SetShortArrayRegion(shorts, 0, n, static_cast<const jshort*>(last.values));
        raw = shorts;
    } else {
        jbyteArray bytes = env->NewByteArray(n);
        if (bytes != nullptr) env->SetByteArrayRegion(bytes, 0, n, static_cast<const jbyte*>(last.values));
        raw = bytes;
    }
    if (raw == nullptr) return false;  // OutOfMemoryError pending
    jdoubleArray scale = static_cast<jdoubleArray>(env->GetStaticObjectField(holder, scale_field));
    if (scale == nullptr) {
        throw_out_of_memory(env, "perfharness.RawValues.scale is not set");
        return false;
    }
    env->SetDoubleArrayRegion(scale, 0, 3, last.scale);
    env->SetStaticObjectField(holder, raw_field, raw);
    env->DeleteLocalRef(scale);
    env->DeleteLocalRef(raw);
    return !env->ExceptionCheck();
}
