// The benchmark-only hold timer: times every GetPrimitiveArrayCritical / ReleasePrimitiveArrayCritical pair made
// in the JVM, by any library: the hold from the return of the Get to the call of the Release, and apart from
// it the wait inside the Get (which blocks while a collection that a hold delayed is pending) and the time
// inside the Release (where the last thread out of a region may run that collection itself). It takes the JVM's
// JNI function table through JVMTI and puts its own two functions in place of those, so that the bridges
// are timed as they ship, unchanged. Holds are counted per thread from the outermost Get to its Release.
#include <jni.h>
#include <jvmti.h>

#include <time.h>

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
std::atomic<int64_t> longest_get{0};
std::atomic<int64_t> longest_release{0};
// The most time on the processor of any hold: a hold far longer than this is the thread waiting for one.
std::atomic<int64_t> longest_on_cpu{0};

thread_local int depth = 0;
thread_local std::chrono::steady_clock::time_point started;
thread_local int64_t started_on_cpu = 0;

int64_t thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int64_t since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

void raise_to(std::atomic<int64_t>& highest, int64_t value) {
    int64_t seen = highest.load(std::memory_order_relaxed);
    while (value > seen && !highest.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void* JNICALL timed_get(JNIEnv* env, jarray array, jboolean* is_copy) {
    const auto entered = std::chrono::steady_clock::now();
    void* elements = original_get(env, array, is_copy);
    if (elements != nullptr && depth++ == 0) {
        raise_to(longest_get, since(entered));
        started_on_cpu = thread_cpu_ns();
        started = std::chrono::steady_clock::now();
    }
    return elements;
}

void JNICALL timed_release(JNIEnv* env, jarray array, void* elements, jint mode) {
    const bool outermost = depth == 1;
    const int64_t held = outermost ? since(started) : 0;
    const int64_t on_cpu = outermost ? thread_cpu_ns() - started_on_cpu : 0;
    const auto entered = std::chrono::steady_clock::now();
    original_release(env, array, elements, mode);
    if (depth > 0) --depth;
    if (!outermost) return;
    raise_to(longest_release, since(entered));
    raise_to(longest_on_cpu, on_cpu);
    holds.fetch_add(1, std::memory_order_relaxed);
    total.fetch_add(held, std::memory_order_relaxed);
    if (held >= 1000000) over_millisecond.fetch_add(1, std::memory_order_relaxed);
    if (held >= 100000) over_100us.fetch_add(1, std::memory_order_relaxed);
    raise_to(longest, held);
}

}  // namespace

extern "C" {

// static native boolean install()
JNIEXPORT jboolean JNICALL Java_perfharness_HoldTimer_install(JNIEnv* env, jclass) {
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
JNIEXPORT void JNICALL Java_perfharness_HoldTimer_reset(JNIEnv*, jclass) {
    longest = 0;
    total = 0;
    holds = 0;
    over_millisecond = 0;
    over_100us = 0;
    longest_get = 0;
    longest_release = 0;
    longest_on_cpu = 0;
}

// static native long[] figures(): holds, total ns, longest ns, holds of 100 µs and more, of 1 ms and more,
// the longest wait in a Get, the longest Release and the most time on the processor of any hold, ns
JNIEXPORT jlongArray JNICALL Java_perfharness_HoldTimer_figures(JNIEnv* env, jclass) {
    const jlong values[] = {holds.load(),      total.load(),       longest.load(),        over_100us.load(),
                            over_millisecond.load(), longest_get.load(), longest_release.load(),
                            longest_on_cpu.load()};
    const jsize count = static_cast<jsize>(sizeof values / sizeof values[0]);
    jlongArray figures = env->NewLongArray(count);
    if (figures != nullptr) env->SetLongArrayRegion(figures, 0, count, values);
    return figures;
}

}  // extern "C"
