// Other ways for a bridge to fill a new Java double[], built into the benchmark's variant bridges only
// (common/java_boundary.h takes them in when a bench target defines BRIDGE_BENCH_FILL_ELEMENTS or
// BRIDGE_BENCH_FILL_REGION). Each keeps the contract of fillArrayCritical: fill writes every element,
// and a JVM that cannot provide the memory leaves OutOfMemoryError pending and gets false.
#pragma once

#include <jni.h>

#include <stddef.h>

void throwOutOfMemory(JNIEnv* env, const char* what);

#if defined(BRIDGE_BENCH_FILL_ELEMENTS)

// The JVM's copy of the elements (HotSpot always copies), written back and freed by the release.
template <class Fill>
bool benchFillArray(JNIEnv* env, jdoubleArray array, size_t count, Fill fill) {
    jdouble* elements = env->GetDoubleArrayElements(array, nullptr);
    if (elements == nullptr) {
        throwOutOfMemory(env, "the JVM could not copy the waveform's elements");
        return false;
    }
    fill(elements, size_t{0}, count);
    env->ReleaseDoubleArrayElements(array, elements, 0);
    return true;
}

#elif defined(BRIDGE_BENCH_FILL_REGION)

// A small native chunk, converted and copied into the array with SetDoubleArrayRegion, chunk after chunk.
template <class Fill>
bool benchFillArray(JNIEnv* env, jdoubleArray array, size_t count, Fill fill) {
    constexpr size_t chunk = 4096;  // 32 KiB: stays in the first-level cache
    jdouble buffer[chunk];
    for (size_t first = 0; first < count; first += chunk) {
        size_t n = count - first < chunk ? count - first : chunk;
        fill(buffer, first, n);
        env->SetDoubleArrayRegion(array, static_cast<jsize>(first), static_cast<jsize>(n), buffer);
    }
    return true;
}

#endif
