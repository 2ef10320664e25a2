// Raising a Java exception by class name: the one way every native library of the project (the bridges and
// the simulators' control libraries) raises one.
#pragma once

#include <jni.h>

// Raises a new exception of class_name with message, which must be modified UTF-8. When the class cannot be
// found, the JVM's NoClassDefFoundError stays pending instead and nothing is thrown over it. The class
// reference is released after the throw: DeleteLocalRef is one of the few JNI calls allowed with an
// exception pending, and the only one made here after ThrowNew.
inline void throw_new(JNIEnv* env, const char* class_name, const char* message) {
    jclass clazz = env->FindClass(class_name);
    if (clazz == nullptr) return;
    env->ThrowNew(clazz, message);
    env->DeleteLocalRef(clazz);
}
