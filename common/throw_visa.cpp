// throwException for the oscilloscope bridges: the message comes from the VISA library, asked with the
// instrument session.
#include "../drivers/visa.h"
#include "java_boundary.h"

void throwException(JNIEnv* env, ViStatus status) {
    throw_described(env, status, viStatusDesc, "VISA", "library");
}
