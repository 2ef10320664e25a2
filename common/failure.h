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

inline bool driverFailed(Failure* failure, ViStatus status) {
    failure->kind = Failure::driver;
    failure->status = status;
    return false;
}

inline bool failedWith(Failure* failure, Failure::Kind kind, const char* message = "") {
    failure->kind = kind;
    snprintf(failure->message, sizeof failure->message, "%s", message);
    return false;
}

// Raises what the failure calls for; makes no JNI or driver call after the raise.
inline void raise(JNIEnv* env, const Failure& failure) {
    switch (failure.kind) {
        case Failure::driver: throwException(env, failure.status); break;
        case Failure::refused: throwBridgeError(env, failure.message); break;
        case Failure::out_of_memory: throwOutOfMemory(env, failure.message); break;
        case Failure::java_pending: break;
    }
}
