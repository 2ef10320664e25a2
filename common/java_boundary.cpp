#include "java_boundary.h"

#include <stdio.h>
#include <string.h>

#include "jni_throw.h"

namespace {

// The Java class that every bridge raises, whatever package its own classes lie in.
constexpr const char* device_exception_class = "tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException";

// Length of the valid modified UTF-8 sequence that starts at text[0] within the first available bytes, or 0
// when the bytes there are not one. The JVM's string functions take only modified UTF-8: one- to three-byte
// sequences, no four-byte forms.
size_t utf8_sequence_length(const unsigned char* text, size_t available) {
    unsigned char lead = text[0];
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || length > available) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Copies a driver's text for the JVM: reads text no further than 256 bytes, terminates the copy within
// out, and replaces any byte that is not valid modified UTF-8 with '?'.
void bounded_text(const char* text, char (&out)[256]) {
    const void* end = memchr(text, '\0', sizeof out);
    size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : sizeof out - 1;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        size_t sequence = utf8_sequence_length(in + i, length - i);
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

// Sends description to setDescription of the object's run-time class, returned in clazz.
bool call_set_description(JNIEnv* env, jobject object, jclass* clazz, const char* description) {
    *clazz = env->GetObjectClass(object);
    jmethodID method = env->GetMethodID(*clazz, "setDescription", "(Ljava/lang/String;)V");
    if (method == nullptr) return false;  // NoSuchMethodError pending
    char bounded[256];
    bounded_text(description, bounded);
    jstring text = env->NewStringUTF(bounded);
    if (text == nullptr) return false;  // OutOfMemoryError pending
    env->CallVoidMethod(object, method, text);
    return !env->ExceptionCheck();
}

// Sends the count to setChannels on clazz.
bool call_set_channels(JNIEnv* env, jobject object, jclass clazz, jint channels) {
    jmethodID method = env->GetMethodID(clazz, "setChannels", "(I)V");
    if (method == nullptr) return false;
    env->CallVoidMethod(object, method, channels);
    return !env->ExceptionCheck();
}

}  // namespace

void throw_described(JNIEnv* env, ViStatus status, DescribeStatus describe, const char* family,
                     const char* describer) {
    char message[256];
    message[0] = '\0';
    ViStatus described = describe(instrument, status, message);
    char text[256];
    bounded_text(message, text);
    if (described < 0 || text[0] == '\0') {
        snprintf(text, sizeof text, "%s status %ld (0x%08lX), for which the %s gives no description", family,
                 static_cast<long>(status), static_cast<unsigned long>(static_cast<ViUInt32>(status)), describer);
    }
    throw_bridge_error(env, text);
}

void throw_bridge_error(JNIEnv* env, const char* message) {
    char text[256];
    bounded_text(message, text);
    throw_new(env, device_exception_class, text);
}

void throw_out_of_memory(JNIEnv* env, const char* what) {
    throw_new(env, "java/lang/OutOfMemoryError", what);
}

bool describe_device(JNIEnv* env, jobject object, const char* description, bool (*fetch_channels)(jint* channels)) {
    jclass clazz = nullptr;
    if (!call_set_description(env, object, &clazz, description)) return false;
    jint channels = 0;
    if (!fetch_channels(&channels)) return false;
    return call_set_channels(env, object, clazz, channels);
}
