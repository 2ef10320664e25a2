// Keeps every C++ exception of a control library's native inside it, as the project's rule for JNI code
// wants: an allocation that failed becomes a pending OutOfMemoryError.
#pragma once

#include <jni.h>

#include "../../common/jni_throw.h"

namespace simcore {

// body's result, or failure with OutOfMemoryError pending when it throws (the only C++ exceptions in these
// natives come from containers that find no memory). An exception that a JNI call left pending stays.
template <class Result, class Body>
Result jni_barrier(JNIEnv* env, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        if (!env->ExceptionCheck()) throw_new(env, "java/lang/OutOfMemoryError", "no memory for the simulator's control call");
        return failure;
    }
}

template <class Body>
void jni_barrier(JNIEnv* env, Body&& body) noexcept {
    jni_barrier(env, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace simcore
