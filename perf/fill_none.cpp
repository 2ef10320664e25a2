// fill_array for the benchmark's "none" builds of the bridges, linked in place of the shipped one: nothing is
// written, so that the call is the bridge's dialogue, its driver read and its new array alone (the "driver"
// figure beside the bridge).
#include "../common/java_boundary.h"

bool fill_array(JNIEnv*, jdoubleArray, size_t, ArrayValues) {
    return true;
}
