// fill_array, alone in its file: a build may link another definition in its place.
#include "java_boundary.h"

namespace {

// Values written under one hold of the elements: 128 Ki doubles, 1 MiB. While a thread holds them, the JVM
// stalls every thread whose allocation needs a collection (G1) or delays its collection cycle (ZGC), so a hold
// must stay well under a millisecond. Timed in the JVM on the development machine (a 15-core EPYC, shared and
// busy) with 1e7-value reads beside a thread allocating 4 GiB/s, a hold of such a part lasts 30 to 50 µs on
// average and under 300 µs on the processor (bench/README.md); the rare longer ones were the thread
// waiting for a processor, which a smaller part would not prevent. The extra Get/Release pairs, about 80 for
// 1e7 values, cost nothing measurable beside the conversion. Under -Xcheck:jni, HotSpot copies the whole
// array in at every lend and out at every release (and says nothing of it to the caller), so there a large
// read costs one such copy per part: about 3 s for 1e7 values instead of 54 ms (timed once by hand, not by
// bench/run.sh), a price of the checking mode.
constexpr size_t values_per_hold = size_t{1} << 17;

}  // namespace

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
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
