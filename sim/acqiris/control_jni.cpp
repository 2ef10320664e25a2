// JNI side of bridgesim.AcqirisSim: each native maps onto one aqsim_* function of the simulated driver
// that the bridge under test has loaded into the same process. Every JNI result is checked, and no JNI
// call is made while an exception is pending.
#include <jni.h>
#include <stdint.h>

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "../../calls/failing.h"
#include "../../common/jni_throw.h"
#include "aqsim.h"

namespace {

// IllegalArgumentException "reason: "subject"", in a fixed buffer so that nothing is allocated. The subject, a
// Java string's modified UTF-8, is cut before the first sequence that does not fit whole, so that the message
// stays modified UTF-8 and keeps its closing quote.
void throw_illegal_argument(JNIEnv* env, const char* reason, const char* subject) {
    char message[512];
    int used = snprintf(message, sizeof message, "%s: \"", reason);
    // The closing quote and the terminator always have their room.
    size_t at = used < 0 ? 0 : static_cast<size_t>(used) < sizeof message - 2 ? static_cast<size_t>(used) : sizeof message - 2;
    size_t room = sizeof message - 2 - at;
    size_t n = strnlen(subject, room + 1);
    if (n > room) {
        n = room;
        while (n > 0 && (static_cast<unsigned char>(subject[n]) & 0xC0) == 0x80) --n;
    }
    memcpy(message + at, subject, n);
    at += n;
    message[at++] = '"';
    message[at] = '\0';
    throw_new(env, "java/lang/IllegalArgumentException", message);
}

// IllegalArgumentException for a name that is none of the functions that can be made to fail, with those
// that are.
void throw_unknown_function(JNIEnv* env, const char* function) {
    std::string message;
    try {
        message = calls::not_failing(calls::quoted_plainly(function), calls::aqdrv4::failing);
    } catch (const std::bad_alloc&) {
        throw_new(env, "java/lang/OutOfMemoryError", "no room for the message");
        return;
    }
    throw_new(env, "java/lang/IllegalArgumentException", message.c_str());
}

// The modified UTF-8 of a Java string for the life of the guard. A null string raises
// NullPointerException; chars() is then null and the caller returns at once.
class Utf {
public:
    Utf(JNIEnv* env, jstring text, const char* what) : env_(env), text_(text) {
        if (text == nullptr) {
            throw_new(env, "java/lang/NullPointerException", what);
            return;
        }
        chars_ = env->GetStringUTFChars(text, nullptr);  // null: OutOfMemoryError pending
    }
    ~Utf() {
        if (chars_ != nullptr) env_->ReleaseStringUTFChars(text_, chars_);
    }
    Utf(const Utf&) = delete;
    Utf& operator=(const Utf&) = delete;

    const char* chars() const { return chars_; }

private:
    JNIEnv* env_;
    jstring text_;
    const char* chars_ = nullptr;
};

// The bytes of a Java byte[] and a terminator after them, as a driver's text holds them, whatever they are.
// False with an exception pending when bytes is null or no room can be had for them.
bool terminated_bytes(JNIEnv* env, jbyteArray bytes, const char* what, std::vector<char>& out) {
    if (bytes == nullptr) {
        throw_new(env, "java/lang/NullPointerException", what);
        return false;
    }
    jsize length = env->GetArrayLength(bytes);
    try {
        out.assign(static_cast<size_t>(length) + 1, '\0');
    } catch (const std::bad_alloc&) {
        throw_new(env, "java/lang/OutOfMemoryError", "no room for the text");
        return false;
    }
    env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(out.data()));
    return !env->ExceptionCheck();
}

}  // namespace

extern "C" {

// static native void reset();
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_reset(JNIEnv*, jclass) { aqsim_reset(); }

// static native void removeAll();
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_removeAll(JNIEnv*, jclass) { aqsim_remove_all(); }

// static native void install(String resource, String model);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_install(JNIEnv* env, jclass, jstring resource, jstring model) {
    Utf resource_text(env, resource, "resource");
    if (resource_text.chars() == nullptr) return;
    Utf model_text(env, model, "model");
    if (model_text.chars() == nullptr) return;
    if (aqsim_install(resource_text.chars(), model_text.chars()) != 0) {
        throw_illegal_argument(env, resource_text.chars()[0] == '\0' ? "empty resource name" : "unknown model",
                               model_text.chars());
    }
}

// static native boolean remove(String resource);
JNIEXPORT jboolean JNICALL Java_bridgesim_AcqirisSim_remove(JNIEnv* env, jclass, jstring resource) {
    Utf resource_text(env, resource, "resource");
    if (resource_text.chars() == nullptr) return JNI_FALSE;
    return aqsim_remove(resource_text.chars()) == 0 ? JNI_TRUE : JNI_FALSE;
}

// static native void setName(String resource, String name);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setName(JNIEnv* env, jclass, jstring resource, jstring name) {
    Utf resource_text(env, resource, "resource");
    if (resource_text.chars() == nullptr) return;
    Utf name_text(env, name, "name");
    if (name_text.chars() == nullptr) return;
    if (aqsim_set_name(resource_text.chars(), name_text.chars()) != 0) {
        throw_illegal_argument(env, "no digitizer installed at", resource_text.chars());
    }
}

// static native void setNameBytes(String resource, byte[] name);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setNameBytes(JNIEnv* env, jclass, jstring resource, jbyteArray name) {
    Utf resource_text(env, resource, "resource");
    if (resource_text.chars() == nullptr) return;
    std::vector<char> bytes;
    if (!terminated_bytes(env, name, "name", bytes)) return;
    if (aqsim_set_name(resource_text.chars(), bytes.data()) != 0) {
        throw_illegal_argument(env, "no digitizer installed at", resource_text.chars());
    }
}

// static native void setErrorTextBytes(int status, byte[] text);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setErrorTextBytes(JNIEnv* env, jclass, jint status, jbyteArray text) {
    std::vector<char> bytes;
    if (!terminated_bytes(env, text, "text", bytes)) return;
    aqsim_set_error_text(status, bytes.data());
}

// static native void setPlainSignal(boolean plain);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setPlainSignal(JNIEnv*, jclass, jboolean plain) {
    aqsim_set_plain_signal(plain ? 1 : 0);
}

// static native void setErrorText(int status, String text);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setErrorText(JNIEnv* env, jclass, jint status, jstring text) {
    Utf chars(env, text, "text");
    if (chars.chars() == nullptr) return;
    aqsim_set_error_text(status, chars.chars());
}

// static native void failCall(String function, int status, int nth);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_failCall(JNIEnv* env, jclass, jstring function, jint status,
                                                          jint nth) {
    Utf function_text(env, function, "function");
    if (function_text.chars() == nullptr) return;
    if (aqsim_fail(function_text.chars(), status, nth) != 0) {
        if (nth < 0) {
            throw_illegal_argument(env, "negative nth for", function_text.chars());
        } else {
            throw_unknown_function(env, function_text.chars());
        }
    }
}

// static native void clearFaults();
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_clearFaults(JNIEnv*, jclass) { aqsim_clear_faults(); }

// static native void setSegmentPad(int pad);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setSegmentPad(JNIEnv*, jclass, jint pad) {
    aqsim_set_segment_pad(pad);
}

// static native void overrideMemory(int samples, int segments);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_overrideMemory(JNIEnv*, jclass, jint samples, jint segments) {
    aqsim_override_memory(samples, segments);
}

// static native void clearMemoryOverride();
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_clearMemoryOverride(JNIEnv*, jclass) {
    aqsim_clear_memory_override();
}

// static native void setGainOffset(double gain, double offset);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setGainOffset(JNIEnv*, jclass, jdouble gain, jdouble offset) {
    aqsim_set_gain_offset(gain, offset);
}

// static native void clearGainOffset();
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_clearGainOffset(JNIEnv*, jclass) { aqsim_clear_gain_offset(); }

// static native void setRaw(int[] values);
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_setRaw(JNIEnv* env, jclass, jintArray values) {
    jsize count = values != nullptr ? env->GetArrayLength(values) : 0;
    if (count == 0) {
        aqsim_set_raw(nullptr, 0);
        return;
    }
    std::vector<int32_t> copy;
    try {
        copy.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        throw_new(env, "java/lang/OutOfMemoryError", "no room for the raw values");
        return;
    }
    env->GetIntArrayRegion(values, 0, count, reinterpret_cast<jint*>(copy.data()));
    if (env->ExceptionCheck()) return;
    if (aqsim_set_raw(copy.data(), count) != 0) {
        throw_new(env, "java/lang/OutOfMemoryError", "no room for the raw values");
    }
}

// static native String[] log();
JNIEXPORT jobjectArray JNICALL Java_bridgesim_AcqirisSim_log(JNIEnv* env, jclass) {
    jint count = aqsim_log_count();
    jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    jobjectArray lines = env->NewObjectArray(count, string_class, nullptr);
    env->DeleteLocalRef(string_class);
    if (lines == nullptr) return nullptr;
    for (jint i = 0; i < count; ++i) {
        // An entry that a concurrent clear removed reads as empty; the lines are plain ASCII.
        const char* entry = aqsim_log_entry(i);
        jstring line = env->NewStringUTF(entry != nullptr ? entry : "");
        if (line == nullptr) return nullptr;
        env->SetObjectArrayElement(lines, i, line);
        env->DeleteLocalRef(line);
        if (env->ExceptionCheck()) return nullptr;
    }
    return lines;
}

// static native int[] logStatuses();
JNIEXPORT jintArray JNICALL Java_bridgesim_AcqirisSim_logStatuses(JNIEnv* env, jclass) {
    jint count = aqsim_log_count();
    std::vector<jint> statuses;
    try {
        statuses.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        throw_new(env, "java/lang/OutOfMemoryError", "no room for the log statuses");
        return nullptr;
    }
    for (jint i = 0; i < count; ++i) statuses[static_cast<size_t>(i)] = aqsim_log_status(i);
    jintArray result = env->NewIntArray(count);
    if (result == nullptr) return nullptr;
    env->SetIntArrayRegion(result, 0, count, statuses.data());
    if (env->ExceptionCheck()) return nullptr;
    return result;
}

// static native void clearLog();
JNIEXPORT void JNICALL Java_bridgesim_AcqirisSim_clearLog(JNIEnv*, jclass) { aqsim_log_clear(); }

// static native String errorText(int status);
JNIEXPORT jstring JNICALL Java_bridgesim_AcqirisSim_errorText(JNIEnv* env, jclass, jint status) {
    char text[256];
    aqsim_error_text(status, text);
    return env->NewStringUTF(text);
}

}  // extern "C"
