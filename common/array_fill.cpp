// fill_array, alone in its file: a build may link another definition in its place.
#include "java_boundary.h"

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
    if (elements == nullptr) {
        throw_out_of_memory(env, "the JVM could not lend the waveform's elements");
        return false;
    }
    values.write_next(static_cast<jdouble*>(elements), count);
    env->ReleasePrimitiveArrayCritical(array, elements, 0);
    return true;
}
