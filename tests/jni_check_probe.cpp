// A JNI library for the JVM test runner's own test (java/test/bridgetest/JniCheckProbeTest.java): the same
// result by a native that calls JNI inside a critical region, which -Xcheck:jni reports but does not fail,
// and by one that keeps the rule.
#include <jni.h>

extern "C" {

// static int lengthInsideCriticalRegion(double[] array)
JNIEXPORT jint JNICALL Java_bridgetest_JniCheckProbeTest_lengthInsideCriticalRegion(JNIEnv* env, jclass,
                                                                                     jdoubleArray array) {
    void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
    if (elements == nullptr) return -1;
    jint length = env->GetArrayLength(array);
    env->ReleasePrimitiveArrayCritical(array, elements, JNI_ABORT);
    return length;
}

// static int lengthOutsideCriticalRegion(double[] array)
JNIEXPORT jint JNICALL Java_bridgetest_JniCheckProbeTest_lengthOutsideCriticalRegion(JNIEnv* env, jclass,
                                                                                      jdoubleArray array) {
    jint length = env->GetArrayLength(array);
    void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
    if (elements == nullptr) return -1;
    env->ReleasePrimitiveArrayCritical(array, elements, JNI_ABORT);
    return length;
}

}  // extern "C"
