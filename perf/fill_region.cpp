// fill_array for the benchmark's "region" builds of the bridges, linked in place of the shipped one: a small
// native chunk, written and copied into the array with SetDoubleArrayRegion, chunk after chunk.
#include "../common/java_boundary.h"

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    constexpr size_t chunk = 4096;  // 32 KiB: stays in the first-level cache
    jdouble buffer[chunk];
    for (size_t first = 0; first < count; first += chunk) {
        size_t n = count - first < chunk ? count - first : chunk;
        values.write_next(buffer, n, conversion::Stores::cached);  // read again at once by the copy
        env->SetDoubleArrayRegion(array, static_cast<jsize>(first), static_cast<jsize>(n), buffer);
    }
    return true;
}
