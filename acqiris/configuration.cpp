// Memory, timebase, channel and trigger settings, passed to the driver unchanged; the driver's status
// decides what is accepted.
#include "../common/java_boundary.h"
#include "bridge_natives.h"
#include "models.h"

extern "C" {

// void nativeConfigure(int samples, int segments, double samplingInterval, double delayTime)
JNIEXPORT void JNICALL DEVICE_JNI(nativeConfigure)(JNIEnv* env, jobject, jint samples, jint segments,
                                                   jdouble samplingInterval, jdouble delayTime) {
    ViStatus status = AcqrsD1_calibrate(instrument);
    if (status >= 0) status = AcqrsD1_configMemory(instrument, samples, segments);
    if (status >= 0) status = AcqrsD1_configHorizontal(instrument, samplingInterval, delayTime);
    if (status < 0) throwException(env, status);
}

// void nativeSetSamples(int samples)
JNIEXPORT void JNICALL DEVICE_JNI(nativeSetSamples)(JNIEnv* env, jobject, jint samples) {
    ViStatus status = AcqrsD1_configMemory(instrument, samples, 1);
    if (status < 0) throwException(env, status);
}

// void nativeSetHorizontal(double samplingInterval, double delayTime)
JNIEXPORT void JNICALL DEVICE_JNI(nativeSetHorizontal)(JNIEnv* env, jobject, jdouble samplingInterval,
                                                       jdouble delayTime) {
    ViStatus status = AcqrsD1_configHorizontal(instrument, samplingInterval, delayTime);
    if (status < 0) throwException(env, status);
}

// void DigitizerChannel.nativeSetVertical(int channel, double fullScale, double offset, int coupling,
//                                         int bandwidth)
JNIEXPORT void JNICALL DIGITIZER_CHANNEL_JNI(nativeSetVertical)(JNIEnv* env, jobject, jint channel,
                                                                jdouble fullScale, jdouble offset, jint coupling,
                                                                jint bandwidth) {
    ViStatus status = AcqrsD1_configVertical(instrument, channel, fullScale, offset, coupling, bandwidth);
    if (status < 0) throwException(env, status);
}

// void DigitizerTrigger.nativeSetTrigger(int triggerCoupling, int triggerSlope, double triggerLevel)
// The trigger class is always edge triggering on source 1, which is the only source the caller sets.
JNIEXPORT void JNICALL DIGITIZER_TRIGGER_JNI(nativeSetTrigger)(JNIEnv* env, jobject, jint triggerCoupling,
                                                               jint triggerSlope, jdouble triggerLevel) {
    ViStatus status = AcqrsD1_configTrigClass(instrument, 0, 1, 0, 0, 0.0, 0.0);
    if (status >= 0) status = AcqrsD1_configTrigSource(instrument, 1, triggerCoupling, triggerSlope, triggerLevel, 0.0);
    if (status < 0) throwException(env, status);
}

}  // extern "C"
