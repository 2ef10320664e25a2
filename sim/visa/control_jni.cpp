// The natives of the Java class bridgesim.VisaSim, one per control call of visasim.h. Strings cross as
// ISO 8859-1 (one byte a char), so that any byte an instrument sends or a test wants to send survives.
// Each native that allocates runs behind the JNI barrier, so that no C++ exception reaches the JVM.
#include <jni.h>

#include <climits>
#include <string>
#include <vector>

#include "../../calls/failing.h"
#include "../../common/jni_throw.h"
#include "../core/jni_barrier.h"
#include "visasim.h"

namespace {

// Throwing through JNI just marks the exception as pending and the C++ code runs on, so callers
// must return right after this.
void throw_illegal(JNIEnv* env, const char* message) { throw_new(env, "java/lang/IllegalArgumentException", message); }

// False with an exception pending when text is null or cannot be read.
bool to_bytes(JNIEnv* env, jstring text, const char* what, std::string& out) {
    if (text == nullptr) {
        throw_new(env, "java/lang/NullPointerException", what);
        return false;
    }
    jsize length = env->GetStringLength(text);
    std::vector<jchar> chars(static_cast<std::size_t>(length));
    // The UTF-16 units are copied as they are. GetStringUTFChars would give modified UTF-8, in
    // which a char from 0x80 to 0xFF takes two bytes, and the byte meant for the instrument would
    // be lost.
    if (length > 0) env->GetStringRegion(text, 0, length, chars.data());
    if (env->ExceptionCheck()) return false;
    out.clear();
    // A char above 0xFF has no single byte and becomes a question mark: 0xE9 passes as the byte
    // E9, while 0x20AC turns into '?'.
    for (jchar c : chars) out += static_cast<char>(c <= 0xFF ? c : '?');
    return true;
}

// Null with an exception pending when the JVM cannot make the string.
jstring to_string(JNIEnv* env, const char* data, std::size_t length) {
    // The length must fit a jsize, which is a signed 32-bit number. The check comes before the
    // allocation, so an oversized text costs no memory.
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw_new(env, "java/lang/OutOfMemoryError", "text too long for a Java string");
        return nullptr;
    }
    std::vector<jchar> chars(length);
    // The cast to unsigned char matters where char is signed: without it the byte E9 would be
    // sign-extended to the char 0xFFE9 instead of 0x00E9.
    for (std::size_t i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(data[i]);
    // NewString takes an explicit length, so zero bytes inside the text survive.
    return env->NewString(chars.data(), static_cast<jsize>(length));
}

// Builds a Java array of count strings, asking fetch for the text of one index at a time. When
// fetch returns false the remaining elements stay null. A null result means that a Java exception
// is pending.
template <class Fetch>
jobjectArray string_array(JNIEnv* env, std::size_t count, Fetch fetch) {
    if (count > static_cast<std::size_t>(INT_MAX)) count = INT_MAX;
    jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(count), string_class, nullptr);
    env->DeleteLocalRef(string_class);
    if (array == nullptr) return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        if (!fetch(i, text)) break;  // the log was cleared meanwhile: the rest stays null
        jstring element = to_string(env, text.data(), text.size());
        if (element == nullptr) return nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        // Local references otherwise last until the native returns, and a long log would pile up
        // one for each string.
        env->DeleteLocalRef(element);
        if (env->ExceptionCheck()) return nullptr;
    }
    return array;
}

// Reads an entry of a log whose length is known only after a first look.
template <class Read>
bool read_entry(std::size_t index, std::string& text, Read read) {
    // Two reads are needed, one for the length and one for the bytes, and the simulator's lock is
    // given up between them. The log can change meanwhile, so the second read has to be checked
    // like the first.
    std::size_t length = 0;
    if (read(index, nullptr, 0, &length) != 0) return false;
    text.assign(length, '\0');
    std::size_t again = 0;
    if (read(index, text.empty() ? nullptr : &text[0], text.size(), &again) != 0) return false;
    // The shorter length wins. If the first look said 10 and the entry now has 6 bytes, 6 are
    // kept; if it now has 14, just the first 10 were copied and 10 are kept.
    text.resize(again < length ? again : length);
    return true;
}

}  // namespace

extern "C" {

// static native void reset()
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_reset(JNIEnv*, jclass) { visasim_reset(); }

// static native void detachAll()
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_detachAll(JNIEnv*, jclass) { visasim_detach_all(); }

// static native String attach(String model, String serial)
JNIEXPORT jstring JNICALL Java_bridgesim_VisaSim_attach(JNIEnv* env, jclass, jstring model, jstring serial) {
    return simcore::jni_barrier(env, static_cast<jstring>(nullptr), [&]() -> jstring {
        std::string m, s;
        // The order matters: when model fails, serial is not touched, since most JNI functions
        // must not be called with an exception pending.
        if (!to_bytes(env, model, "model", m) || !to_bytes(env, serial, "serial", s)) return nullptr;
        // The longest valid serial, 32 characters, needs 22 + 32 + 7 + 1 = 62 bytes. From 99
        // characters on the call returns -3 for lack of room, which ends in the message about the
        // serial below.
        char resource[128];
        int result = visasim_attach(m.c_str(), s.c_str(), resource, sizeof resource);
        // The code -2 is told apart because the arguments were well formed and just the name is
        // taken. Other failures share one message.
        if (result == -2) {
            throw_illegal(env, "an instrument with that resource name is attached already");
            return nullptr;
        }
        if (result != 0) {
            throw_illegal(env, "unknown model, or a serial that is not 1 to 32 letters and digits");
            return nullptr;
        }
        return to_string(env, resource, std::char_traits<char>::length(resource));
    });
}

// static native boolean detach(String resource)
JNIEXPORT jboolean JNICALL Java_bridgesim_VisaSim_detach(JNIEnv* env, jclass, jstring resource) {
    return simcore::jni_barrier(env, JNI_FALSE, [&]() -> jboolean {
        std::string r;
        if (!to_bytes(env, resource, "resource", r)) return JNI_FALSE;
        // A resource that is not attached gives false, not an exception.
        return visasim_detach(r.c_str()) == 1 ? JNI_TRUE : JNI_FALSE;
    });
}

// static native void failCall(String function, int status, int nth)
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_failCall(JNIEnv* env, jclass, jstring function, jint status, jint nth) {
    simcore::jni_barrier(env, [&] {
        std::string f;
        if (!to_bytes(env, function, "function", f)) return;
        if (visasim_fail_call(f.c_str(), static_cast<ViStatus>(status), static_cast<int>(nth)) != 0) {
            // The control call reports one code for its refusals, so the cause is worked out here.
            // A negative nth is named first, and otherwise the function name is taken as the
            // cause.
            if (nth < 0) {
                throw_illegal(env, "negative nth");
                return;
            }
            throw_illegal(env, calls::not_failing(calls::quoted_plainly(f), calls::visa::failing).c_str());
        }
    });
}

// static native void clearFaults()
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_clearFaults(JNIEnv*, jclass) { visasim_clear_faults(); }

// static native void overrideReply(String command, byte[] bytes)
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_overrideReply(JNIEnv* env, jclass, jstring command, jbyteArray bytes) {
    simcore::jni_barrier(env, [&] {
        std::string c;
        if (!to_bytes(env, command, "command", c)) return;
        // The null check must come before GetArrayLength, which requires a real array.
        if (bytes == nullptr) {
            throw_new(env, "java/lang/NullPointerException", "bytes");
            return;
        }
        jsize length = env->GetArrayLength(bytes);
        // An empty Java array gives a count of 0, which the control call accepts as an empty
        // reply.
        std::vector<unsigned char> data(static_cast<std::size_t>(length));
        if (length > 0) env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(data.data()));
        if (env->ExceptionCheck()) return;
        // The bytes and their count agree by now, so of the arguments just an empty command is
        // left to be refused.
        if (visasim_override_reply(c.c_str(), data.data(), data.size()) != 0) throw_illegal(env, "empty command");
    });
}

// static native void neverReply(String command)
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_neverReply(JNIEnv* env, jclass, jstring command) {
    simcore::jni_barrier(env, [&] {
        std::string c;
        if (!to_bytes(env, command, "command", c)) return;
        if (visasim_never_reply(c.c_str()) != 0) throw_illegal(env, "empty command");
    });
}

// static native void setTimeout(int ms)
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_setTimeout(JNIEnv* env, jclass, jint ms) {
    simcore::jni_barrier(env, [&] {
        // The sign is checked before the cast, since -1 would become 4294967295, which VISA takes
        // as an infinite timeout.
        if (ms < 0) {
            throw_illegal(env, "negative timeout");
            return;
        }
        visasim_set_timeout(static_cast<ViUInt32>(ms));
    });
}

// static native String query(String resource, String command)
JNIEXPORT jstring JNICALL Java_bridgesim_VisaSim_query(JNIEnv* env, jclass, jstring resource, jstring command) {
    return simcore::jni_barrier(env, static_cast<jstring>(nullptr), [&]() -> jstring {
        std::string r, c;
        if (!to_bytes(env, resource, "resource", r) || !to_bytes(env, command, "command", c)) return nullptr;
        std::size_t length = 0;
        // The first query passes no buffer and learns the length alone.
        int result = visasim_query(r.c_str(), c.c_str(), nullptr, 0, &length);
        if (result == -1) {
            throw_illegal(env, "no instrument with that resource name is attached");
            return nullptr;
        }
        // A null without an exception tells Java that the command has no answer, in contrast to
        // the unknown resource above.
        if (result == 1) return nullptr;
        // A query changes nothing but may be asked again for its bytes: the second answer is the same.
        std::vector<unsigned char> reply(length);
        std::size_t again = 0;
        // The lock is free between the two queries, so the instrument may have been detached
        // since. That also ends in a plain null.
        if (visasim_query(r.c_str(), c.c_str(), reply.data(), reply.size(), &again) != 0) return nullptr;
        // The smaller length guards against an answer that changed: nothing beyond the bytes
        // really copied is read.
        return to_string(env, reinterpret_cast<const char*>(reply.data()), again < length ? again : length);
    });
}

// static native String[] calls()
JNIEXPORT jobjectArray JNICALL Java_bridgesim_VisaSim_calls(JNIEnv* env, jclass) {
    return simcore::jni_barrier(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
        // The count is taken once, before the first entry is read, so calls logged during the copy
        // are left out.
        return string_array(env, visasim_call_count(), [](std::size_t i, std::string& text) {
            return read_entry(i, text, [](std::size_t index, char* out, std::size_t size, std::size_t* length) {
                return visasim_call(index, out, size, length, nullptr);
            });
        });
    });
}

// static native int[] callStatuses()
JNIEXPORT jintArray JNICALL Java_bridgesim_VisaSim_callStatuses(JNIEnv* env, jclass) {
    // The statuses are gathered first and the array is made to fit. If the log is cleared after 3
    // of 5 entries, the result has 3 elements, whereas calls() would return 5 with nulls at the
    // end. Callers that pair the two by index should do so while no calls are being logged or
    // cleared.
    return simcore::jni_barrier(env, static_cast<jintArray>(nullptr), [&]() -> jintArray {
        std::size_t count = visasim_call_count();
        if (count > static_cast<std::size_t>(INT_MAX)) count = INT_MAX;
        std::vector<jint> statuses;
        for (std::size_t i = 0; i < count; ++i) {
            ViStatus status = 0;
            // Neither the line nor its length is asked for, so one read for each entry is enough.
            if (visasim_call(i, nullptr, 0, nullptr, &status) != 0) break;
            statuses.push_back(status);
        }
        jintArray array = env->NewIntArray(static_cast<jsize>(statuses.size()));
        if (array == nullptr) return nullptr;
        if (!statuses.empty()) env->SetIntArrayRegion(array, 0, static_cast<jsize>(statuses.size()), statuses.data());
        if (env->ExceptionCheck()) return nullptr;
        return array;
    });
}

// static native String[] commands()
JNIEXPORT jobjectArray JNICALL Java_bridgesim_VisaSim_commands(JNIEnv* env, jclass) {
    return simcore::jni_barrier(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
        // Commands go through the same two-step read as calls, so a command with zero bytes or
        // bytes above 0x7F reaches Java unchanged, one char a byte.
        return string_array(env, visasim_command_count(), [](std::size_t i, std::string& text) {
            return read_entry(i, text, [](std::size_t index, char* out, std::size_t size, std::size_t* length) {
                return visasim_command(index, out, size, length);
            });
        });
    });
}

// static native byte[] reply(int commandIndex)
JNIEXPORT jbyteArray JNICALL Java_bridgesim_VisaSim_reply(JNIEnv* env, jclass, jint index) {
    return simcore::jni_barrier(env, static_cast<jbyteArray>(nullptr), [&]() -> jbyteArray {
        std::string bytes;
        // A negative index is refused before the cast, which would turn -1 into the largest
        // size_t. The string serves as a plain byte container here.
        bool found = index >= 0 && read_entry(static_cast<std::size_t>(index), bytes,
                                              [](std::size_t i, char* out, std::size_t size, std::size_t* length) {
                                                  return visasim_reply(i, reinterpret_cast<unsigned char*>(out), size, length);
                                              });
        if (!found) {
            throw_new(env, "java/lang/IndexOutOfBoundsException", "no command of that index in the log");
            return nullptr;
        }
        if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
            throw_new(env, "java/lang/OutOfMemoryError", "reply too long for a Java array");
            return nullptr;
        }
        // A logged command with an empty reply gives an array of length 0. Null is returned just
        // with an exception pending.
        jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
        if (array == nullptr) return nullptr;
        if (!bytes.empty()) {
            env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
        }
        if (env->ExceptionCheck()) return nullptr;
        return array;
    });
}

// static native void clearLogs()
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_clearLogs(JNIEnv*, jclass) { visasim_clear_logs(); }

// static native void setStatusText(int status, String text)
JNIEXPORT void JNICALL Java_bridgesim_VisaSim_setStatusText(JNIEnv* env, jclass, jint status, jstring text) {
    std::string t;
    if (!to_bytes(env, text, "text", t)) return;
    visasim_set_status_text(static_cast<ViStatus>(status), t.c_str());
}

// static native String statusText(int status)
JNIEXPORT jstring JNICALL Java_bridgesim_VisaSim_statusText(JNIEnv* env, jclass, jint status) {
    return simcore::jni_barrier(env, static_cast<jstring>(nullptr), [&]() -> jstring {
        // The size matches the 256 bytes that visasim_status_text writes into at most for a custom
        // text.
        char text[256];
        visasim_status_text(static_cast<ViStatus>(status), text);
        return to_string(env, text, std::char_traits<char>::length(text));
    });
}

}  // extern "C"
