// How a call that reads a waveform ended, for its entry point's one failure exit.
#pragma once

#include <stdio.h>

#include "java_boundary.h"

struct Failure {
    enum Kind {
        driver,         // a driver status below zero: DeviceException with the driver's text
        refused,        // a request or reply that cannot be used safely: DeviceException with our message
        out_of_memory,  // an allocation of the bridge's own failed: OutOfMemoryError
        java_pending,   // the JVM has its own exception pending already
    } kind = driver;
    ViStatus status = 0;
    char message[256] = {};
};

// Records a failing driver status; false, for the caller to return.
inline bool driver_failed(Failure* failure, ViStatus status) {
    failure->kind = Failure::driver;
    failure->status = status;
    return false;
}

// True when status lets the call go on (zero or above: success or a warning); otherwise records it.
inline bool succeeded(Failure* failure, ViStatus status) {
    return status >= 0 || driver_failed(failure, status);
}

inline bool failed_with(Failure* failure, Failure::Kind kind, const char* message = "") {
    failure->kind = kind;
    snprintf(failure->message, sizeof failure->message, "%s", message);
    return false;
}

// Raises what the failure calls for. No driver call follows the raise, and of JNI only the release of the
// exception class's local reference.
inline void raise(JNIEnv* env, const Failure& failure) {
    switch (failure.kind) {
        case Failure::driver: throwException(env, failure.status); break;
        case Failure::refused: throw_bridge_error(env, failure.message); break;
        case Failure::out_of_memory: throw_out_of_memory(env, failure.message); break;
        case Failure::java_pending: break;
    }
}
