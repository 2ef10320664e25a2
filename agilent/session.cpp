// Finding and identifying the MSO7104 on USB, clearing, resetting and autoscaling it, and closing it.
#include "../common/java_boundary.h"
#include "../drivers/visa.h"
#include "bridge_natives.h"

ViSession resource_manager = 0;
ViSession instrument = 0;

namespace {

// Closes both sessions. The handles go back to zero: VISA may hand a closed handle's number to a session
// that another library in the same process opens later, and this library must never talk to that one.
bool close_sessions() {
    ViStatus closed_instrument = viClose(instrument);
    ViStatus closed_manager = viClose(resource_manager);
    instrument = 0;
    resource_manager = 0;
    return closed_instrument >= 0 && closed_manager >= 0;
}

bool open_and_identify(JNIEnv* env, jobject object) {
    if (viOpenDefaultRM(&resource_manager) < 0) return false;

    ViFindList find_list = 0;
    ViUInt32 instruments = 0;
    char instrument_descriptor[256] = {};
    ViStatus status = viFindRsrc(resource_manager, "USB?*INSTR", &find_list, &instruments, instrument_descriptor);
    if (status < 0 || instruments == 0) return false;
    instrument_descriptor[255] = '\0';

    if (viOpen(resource_manager, instrument_descriptor, 0, 0, &instrument) < 0) return false;

    char description[256] = {};
    if (viQueryf(instrument, "*IDN?\n", "%t", description) < 0) return false;

    return describe_device(env, object, description, [](jint* channels) {
        *channels = 4;
        return true;
    });
}

}  // namespace

extern "C" {

// boolean nativeInitialize(): on any failure both sessions are closed again.
JNIEXPORT jboolean JNICALL DEVICE_JNI(nativeInitialize)(JNIEnv* env, jobject object) {
    if (open_and_identify(env, object)) return JNI_TRUE;
    close_sessions();
    return JNI_FALSE;
}

// void nativeConfigure(): a device clear, the default settings, autoscale, and acquisitions that complete
// only when every point is filled.
JNIEXPORT void JNICALL DEVICE_JNI(nativeConfigure)(JNIEnv* env, jobject) {
    ViStatus status = viClear(instrument);
    if (status >= 0) status = viPrintf(instrument, "*RST\n");
    if (status >= 0) status = viPrintf(instrument, ":AUTOSCALE\n");
    if (status >= 0) status = viPrintf(instrument, ":ACQUIRE:COMPLETE 100\n");
    if (status < 0) throwException(env, status);
}

// boolean nativeClose(): true when VISA closed both sessions.
JNIEXPORT jboolean JNICALL DEVICE_JNI(nativeClose)(JNIEnv*, jobject) {
    return close_sessions() ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
