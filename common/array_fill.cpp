// fill_array, alone in its file: a build may link another definition in its place.
#include <memory>
#include <new>

#include "java_boundary.h"

namespace {

// Values written under one hold of the elements: 128 Ki doubles, 1 MiB. While a thread holds them, the JVM
// stalls every thread whose allocation needs a collection (G1) or delays its collection cycle (ZGC), so a hold
// must stay well under a millisecond; a part of this size is converted in tens of microseconds, and the
// extra Get/Release pairs cost nothing measurable beside the conversion (perf/README.md).
constexpr size_t values_per_hold = size_t{1} << 17;

enum class Lending { elements, copies, failed };

// How this JVM's GetPrimitiveArrayCritical lends an array, asked of a one-element array of its own. HotSpot
// under -Xcheck:jni lends a fresh copy at every call (the whole array copied in, and out at the release) and
// still reports isCopy false, so a read lent a part at a time would copy the whole array once per part. Two
// nested lends tell them apart: a JVM that lends the elements themselves cannot move them while they are
// held and lends the same address again; two addresses are two copies, unless the second says it is the
// copy. failed: the JVM could not make or lend the array, with OutOfMemoryError pending.
Lending how_the_jvm_lends(JNIEnv* env) {
    jdoubleArray probe = env->NewDoubleArray(1);
    if (probe == nullptr) return Lending::failed;  // OutOfMemoryError pending
    Lending lending = Lending::failed;
    jboolean first_is_copy = JNI_FALSE;
    void* first = env->GetPrimitiveArrayCritical(probe, &first_is_copy);
    if (first != nullptr) {
        lending = first_is_copy ? Lending::copies : Lending::elements;
        jboolean second_is_copy = JNI_FALSE;
        if (!first_is_copy) {
            void* second = env->GetPrimitiveArrayCritical(probe, &second_is_copy);
            if (second == nullptr) {
                lending = Lending::failed;
            } else {
                if (second != first && !second_is_copy) lending = Lending::copies;
                env->ReleasePrimitiveArrayCritical(probe, second, JNI_ABORT);
            }
        }
        env->ReleasePrimitiveArrayCritical(probe, first, JNI_ABORT);
    }
    env->DeleteLocalRef(probe);
    if (lending == Lending::failed) throw_out_of_memory(env, "the JVM could not lend the waveform's elements");
    return lending;
}

// The values a part at a time into a native buffer of one part, each part copied into the array by
// SetDoubleArrayRegion: where the JVM lends copies, this copies each value once instead of the whole array
// once per part, and holds nothing. The buffer stays in the cache, so the stores are cached ones.
bool fill_by_regions(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    std::unique_ptr<jdouble[]> part(new (std::nothrow) jdouble[values_per_hold]);
    if (part == nullptr) {
        throw_out_of_memory(env, "no memory for a part of the waveform");
        return false;
    }
    for (size_t first = 0; first < count; first += values_per_hold) {
        const size_t n = count - first < values_per_hold ? count - first : values_per_hold;
        values.write_next(part.get(), n, conversion::Stores::cached);
        // A Java array's length and offsets fit a jsize.
        env->SetDoubleArrayRegion(array, static_cast<jsize>(first), static_cast<jsize>(n), part.get());
        if (env->ExceptionCheck()) return false;
    }
    return true;
}

}  // namespace

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    if (count > values_per_hold) {
        const Lending lending = how_the_jvm_lends(env);
        if (lending == Lending::failed) return false;
        if (lending == Lending::copies) return fill_by_regions(env, array, count, values);
    }
    // Streaming stores or not is a matter of the whole output, which leaves the cache however it is cut.
    const conversion::Stores stores = conversion::stores_for(count);
    size_t first = 0;
    do {
        const size_t n = count - first < values_per_hold ? count - first : values_per_hold;
        // Fetched afresh for every part: between two holds the collector may have moved the array.
        void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
        if (elements == nullptr) {
            throw_out_of_memory(env, "the JVM could not lend the waveform's elements");
            return false;
        }
        values.write_next(static_cast<jdouble*>(elements) + first, n, stores);
        env->ReleasePrimitiveArrayCritical(array, elements, 0);
        first += n;
    } while (first < count);
    return true;
}
