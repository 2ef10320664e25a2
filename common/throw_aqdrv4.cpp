// throwException for the digitizer bridges: the message comes from the Acqiris driver.
#include "../drivers/aqdrv4.h"
#include "java_boundary.h"

void throwException(JNIEnv* env, ViStatus status) {
    throw_described(env, status, AcqrsD1_errorMessage, "Acqiris driver", "driver");
}
