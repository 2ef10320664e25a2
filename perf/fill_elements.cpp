// fill_array for the benchmark's "elements" builds of the bridges, linked in place of the shipped one: the
// JVM's copy of the elements (HotSpot always copies), written back and freed by the release.
#include "../common/java_boundary.h"

bool fill_array(JNIEnv* env, jdoubleArray array, size_t count, ArrayValues values) {
    jdouble* elements = env->GetDoubleArrayElements(array, nullptr);
    if (elements == nullptr) {
        throw_out_of_memory(env, "the JVM could not copy the waveform's elements");
        return false;
    }
    values.write_next(elements, count, conversion::stores_for(count));
    env->ReleaseDoubleArrayElements(array, elements, 0);
    return true;
}
