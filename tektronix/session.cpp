// Finding the TDS2012 on USB, identifying it to the Java object, switching its reply headers off, and
// closing it.
#include "../common/java_boundary.h"
#include "../drivers/visa.h"
#include "bridge_natives.h"

ViSession resource_manager = 0;
ViSession instrument = 0;

extern "C" {

// boolean nativeInitialize()
// A failure leaves open what was opened: nativeClose closes what the handles hold.
JNIEXPORT jboolean JNICALL DEVICE_JNI(nativeInitialize)(JNIEnv* env, jobject object) {
    ViStatus status = viOpenDefaultRM(&resource_manager);
    if (status < 0) return JNI_FALSE;

    ViFindList find_list = 0;
    ViUInt32 instruments = 0;
    char instrument_descriptor[256] = {};
    // The count is not needed: a search that matches nothing fails.
    status = viFindRsrc(resource_manager, "USB?*INSTR", &find_list, &instruments, instrument_descriptor);
    if (status < 0) return JNI_FALSE;
    instrument_descriptor[255] = '\0';

    status = viOpen(resource_manager, instrument_descriptor, 0, 0, &instrument);
    if (status < 0) return JNI_FALSE;

    char description[256] = {};
    status = viQueryf(instrument, "*IDN?\n", "%t", description);
    if (status < 0) return JNI_FALSE;

    bool described = describe_device(env, object, description, [](jint* channels) {
        *channels = 2;
        return true;
    });
    return described ? JNI_TRUE : JNI_FALSE;
}

// void nativeConfigure(): replies carry no command header from now on, so that a query's reply is its bare
// value and a curve begins with the block's '#'.
JNIEXPORT void JNICALL DEVICE_JNI(nativeConfigure)(JNIEnv* env, jobject) {
    ViStatus status = viPrintf(instrument, "HEADER OFF\n");
    if (status < 0) throwException(env, status);
}

// void nativeClose()
JNIEXPORT void JNICALL DEVICE_JNI(nativeClose)(JNIEnv*, jobject) {
    viClose(instrument);
    viClose(resource_manager);
}

}  // extern "C"
