// fill_array, alone in its file: a build may link another definition in its place.
#include "java_boundary.h"

namespace {

// Values written under one hold of the elements: 128 Ki doubles, 1 MiB. While a thread holds them, the JVM
// stalls every thread whose allocation needs a collection (G1) or delays its collection cycle (ZGC), so a hold
// must stay well under a millisecond; a part of this size is converted in tens of microseconds, and the
// extra Get/Release pairs cost nothing measurable beside the conversion (bench/README.md).
constexpr size_t values_per_hold = size_t{1} << 17;

// True when elements, just lent for array, are a copy of its values rather than the values themselves.
// HotSpot under -Xcheck:jni lends a fresh copy at every GetPrimitiveArrayCritical (copying the whole array in,
// and out again at the release) and still reports isCopy false, so a read lent a part at a time would copy
// the whole array once per part. A second, nested lend tells them apart: a JVM that lends the elements
// themselves cannot move them while they are held and lends the same address again; two different addresses
// are two copies, unless the second one says it is the copy. The second lend is given back unwritten.
bool lent_a_copy(JNIEnv* env, jdoubleArray array, const void* elements, jboolean first_is_copy) {
    if (first_is_copy) return true;
    jboolean second_is_copy = JNI_FALSE;
    void* again = env->GetPrimitiveArrayCritical(array, &second_is_copy);
    if (again == nullptr) return false;  // nothing learnt: the parts stay bounded
    env->ReleasePrimitiveArrayCritical(array, again, JNI_ABORT);
    return again != elements && !second_is_copy;
}

}  // namespace

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    // Streaming stores or not is a matter of the whole output, which leaves the cache however it is cut.
    const conversion::Stores stores = conversion::stores_for(count);
    size_t first = 0;
    do {
        // Fetched afresh for every part: between two holds the collector may have moved the array.
        jboolean is_copy = JNI_FALSE;
        void* elements = env->GetPrimitiveArrayCritical(array, &is_copy);
        if (elements == nullptr) {
            throw_out_of_memory(env, "the JVM could not lend the waveform's elements");
            return false;
        }
        size_t n = count - first < values_per_hold ? count - first : values_per_hold;
        // Into a copy go all the values, written back by one release: a copy per part would make the read
        // quadratic in its size. (HotSpot's checking holds off the collector while its copy is out all the
        // same, so there the hold is the whole read's.)
        if (first == 0 && n < count && lent_a_copy(env, array, elements, is_copy)) n = count;
        values.write_next(static_cast<jdouble*>(elements) + first, n, stores);
        env->ReleasePrimitiveArrayCritical(array, elements, 0);
        first += n;
    } while (first < count);
    return true;
}
