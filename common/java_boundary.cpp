#include "java_boundary.h"

#include <string.h>

namespace {

// Length of the valid modified UTF-8 sequence that starts at text[0] within the first available bytes, or 0
// when the bytes there are not one. The JVM's string functions take only modified UTF-8: one- to three-byte
// sequences, no four-byte forms.
size_t utf8SequenceLength(const unsigned char* text, size_t available) {
    unsigned char lead = text[0];
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || length > available) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

void boundedText(const char* text, char (&out)[256]) {
    const void* end = memchr(text, '\0', sizeof out);
    size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : sizeof out - 1;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        size_t sequence = utf8SequenceLength(in + i, length - i);
        if (sequence == 0) {
            // A byte that the JVM could not decode (an instrument's stray byte, or a sequence cut by the
            // bound) is shown as '?'.
            out[i++] = '?';
            continue;
        }
        memcpy(out + i, in + i, sequence);
        i += sequence;
    }
    out[length] = '\0';
}

void throwBridgeError(JNIEnv* env, const char* message) {
    jclass clazz = env->FindClass(DEVICE_EXCEPTION_CLASS);
    // A missing class leaves NoClassDefFoundError pending: that is what the Java caller then sees.
    if (clazz == nullptr) return;
    char text[256];
    boundedText(message, text);
    env->ThrowNew(clazz, text);
    env->DeleteLocalRef(clazz);
}

void throwOutOfMemory(JNIEnv* env, const char* what) {
    jclass clazz = env->FindClass("java/lang/OutOfMemoryError");
    if (clazz == nullptr) return;
    env->ThrowNew(clazz, what);
    env->DeleteLocalRef(clazz);
}

bool callSetDescription(JNIEnv* env, jobject object, jclass* clazz, const char* description) {
    *clazz = env->GetObjectClass(object);
    jmethodID method = env->GetMethodID(*clazz, "setDescription", "(Ljava/lang/String;)V");
    if (method == nullptr) return false;  // NoSuchMethodError pending
    char bounded[256];
    boundedText(description, bounded);
    jstring text = env->NewStringUTF(bounded);
    if (text == nullptr) return false;  // OutOfMemoryError pending
    env->CallVoidMethod(object, method, text);
    return !env->ExceptionCheck();
}

bool callSetChannels(JNIEnv* env, jobject object, jclass clazz, jint channels) {
    jmethodID method = env->GetMethodID(clazz, "setChannels", "(I)V");
    if (method == nullptr) return false;
    env->CallVoidMethod(object, method, channels);
    return !env->ExceptionCheck();
}
