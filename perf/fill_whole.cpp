// fill_array for the benchmark's "whole" builds of the bridges, linked in place of the shipped one: the whole
// array converted under one hold of its elements, to set against the shipped one's bounded parts.
#include "../common/java_boundary.h"

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
    if (elements == nullptr) {
        throw_out_of_memory(env, "the JVM could not lend the waveform's elements");
        return false;
    }
    values.write_next(static_cast<jdouble*>(elements), count, conversion::stores_for(count));
    env->ReleasePrimitiveArrayCritical(array, elements, 0);
    return true;
}
