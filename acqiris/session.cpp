// Opening the digitizer at the build's resource name, describing it to the Java object, and closing it.
#include "../common/java_boundary.h"
#include "bridge_natives.h"
#include "models.h"

ViSession instrument = 0;

extern "C" {

// boolean nativeInitialize()
JNIEXPORT jboolean JNICALL DEVICE_JNI(nativeInitialize)(JNIEnv* env, jobject object) {
    ViInt32 NumInstruments = 0;
    ViStatus status = AcqrsD1_getNbrPhysicalInstruments(&NumInstruments);
    if (status < 0 || NumInstruments < 1) return JNI_FALSE;

    status = AcqrsD1_InitWithOptions(DigitizerModel::resource_name, 0, 0, "", &instrument);
    if (status < 0) return JNI_FALSE;

    char description[256] = {};
    ViInt32 serial = 0;
    ViInt32 bus = 0;
    ViInt32 slot = 0;
    status = AcqrsD1_getInstrumentData(instrument, description, &serial, &bus, &slot);
    if (status < 0) return JNI_FALSE;

    bool described = describe_device(env, object, description, [](jint* channels) {
        ViInt32 count = 0;
        if (AcqrsD1_getNbrChannels(instrument, &count) < 0) return false;
        *channels = count;
        return true;
    });
    return described ? JNI_TRUE : JNI_FALSE;
}

// boolean nativeClose(): true when the driver stopped the acquisition and closed its sessions.
JNIEXPORT jboolean JNICALL DEVICE_JNI(nativeClose)(JNIEnv*, jobject) {
    ViStatus stopped = AcqrsD1_stopAcquisition(instrument);
    ViStatus closed = AcqrsD1_closeAll();
    return stopped >= 0 && closed >= 0 ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
