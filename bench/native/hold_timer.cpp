// The bench-only hold timer: times every GetPrimitiveArrayCritical / ReleasePrimitiveArrayCritical pair made
// in the JVM, by any library, from the entry of the Get to the return of the Release. It takes the JVM's
// JNI function table through JVMTI and puts its own two functions in place of those, so that the bridges
// are timed as they ship, unchanged. Holds are counted per thread from the outermost Get to its Release.
#include <jni.h>
#include <jvmti.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

using GetCritical = void*(JNICALL*)(JNIEnv*, jarray, jboolean*);
using ReleaseCritical = void(JNICALL*)(JNIEnv*, jarray, void*, jint);

GetCritical original_get = nullptr;
ReleaseCritical original_release = nullptr;

std::atomic<int64_t> longest{0};
std::atomic<int64_t> total{0};
std::atomic<int64_t> holds{0};
// Holds of at least 1 ms, and of at least 100 µs.
std::atomic<int64_t> over_millisecond{0};
std::atomic<int64_t> over_100us{0};

thread_local int depth = 0;
thread_local std::chrono::steady_clock::time_point started;

void* JNICALL timed_get(JNIEnv* env, jarray array, jboolean* is_copy) {
    if (depth == 0) started = std::chrono::steady_clock::now();
    void* elements = original_get(env, array, is_copy);
    if (elements != nullptr) ++depth;
    return elements;
}

void JNICALL timed_release(JNIEnv* env, jarray array, void* elements, jint mode) {
    original_release(env, array, elements, mode);
    if (depth == 0 || --depth > 0) return;
    const int64_t held =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
    holds.fetch_add(1, std::memory_order_relaxed);
    total.fetch_add(held, std::memory_order_relaxed);
    if (held >= 1000000) over_millisecond.fetch_add(1, std::memory_order_relaxed);
    if (held >= 100000) over_100us.fetch_add(1, std::memory_order_relaxed);
    int64_t seen = longest.load(std::memory_order_relaxed);
    while (held > seen && !longest.compare_exchange_weak(seen, held, std::memory_order_relaxed)) {
    }
}

}  // namespace

extern "C" {

// static native boolean install()
JNIEXPORT jboolean JNICALL Java_benchharness_HoldTimer_install(JNIEnv* env, jclass) {
    if (original_get != nullptr) return JNI_TRUE;
    JavaVM* vm = nullptr;
    jvmtiEnv* jvmti = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK || vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK)
        return JNI_FALSE;
    jniNativeInterface* table = nullptr;
    if (jvmti->GetJNIFunctionTable(&table) != JVMTI_ERROR_NONE) return JNI_FALSE;
    original_get = table->GetPrimitiveArrayCritical;
    original_release = table->ReleasePrimitiveArrayCritical;
    table->GetPrimitiveArrayCritical = timed_get;
    table->ReleasePrimitiveArrayCritical = timed_release;
    const bool set = jvmti->SetJNIFunctionTable(table) == JVMTI_ERROR_NONE;
    jvmti->Deallocate(reinterpret_cast<unsigned char*>(table));
    return set ? JNI_TRUE : JNI_FALSE;
}

// static native void reset()
JNIEXPORT void JNICALL Java_benchharness_HoldTimer_reset(JNIEnv*, jclass) {
    longest = 0;
    total = 0;
    holds = 0;
    over_millisecond = 0;
    over_100us = 0;
}

// static native long[] figures(): holds, total ns, longest ns, holds of 100 µs and more, of 1 ms and more
JNIEXPORT jlongArray JNICALL Java_benchharness_HoldTimer_figures(JNIEnv* env, jclass) {
    const jlong values[] = {holds.load(), total.load(), longest.load(), over_100us.load(), over_millisecond.load()};
    jlongArray figures = env->NewLongArray(5);
    if (figures != nullptr) env->SetLongArrayRegion(figures, 0, 5, values);
    return figures;
}

}  // extern "C"
