// The conversion kernels: raw instrument values into physical values, one pass, no copy of their own.
// The loops live in conversion.cpp (plain), conversion_sse2.cpp (SSE2) and conversion_avx2.cpp (AVX2, on
// x86-64), all built without contraction of a multiply and an add into one rounding, so that every kernel
// gives the plain formula's doubles bit for bit.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define CONVERSION_SSE2_KERNELS 1
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define CONVERSION_AVX2_KERNELS 1
#endif

namespace conversion {

// How a vector kernel writes the doubles: through the cache, where the Java reader finds them next, or
// with streaming stores that go to memory without first reading each line of the output.
enum class Stores { cached, streaming };

// Outputs above this many bytes are written with streaming stores: where the output no longer fits the
// processor's caches, streaming spares the reading of each line before it is written, and the JVM's zeroing
// of a new array has pushed most of it out already; below, cached stores leave the values where the Java
// reader finds them next. The threshold sits where the two cost the same for an output zeroed, converted and
// then read (the threshold pairs of perf/conversion_perf; the figures in perf/README.md).
constexpr size_t streaming_threshold_bytes = size_t{16} << 20;

// The kind of store for an output of count doubles.
inline Stores stores_for(size_t count) {
    return count > streaming_threshold_bytes / sizeof(double) ? Stores::streaming : Stores::cached;
}

// raw × gain − offset, the product rounded to double before the subtraction.
void samples_plain(const int8_t* raw, size_t count, double gain, double offset, double* out);
void samples_plain(const int16_t* raw, size_t count, double gain, double offset, double* out);
// (level − reference) × increment + origin, each step rounded to double.
void levels_plain(const uint8_t* levels, size_t count, double increment, double origin, double reference,
                 double* out);

#ifdef CONVERSION_SSE2_KERNELS
// True when the processor runs SSE2: always on x86-64, asked of the processor (cpuid) on 32-bit x86.
bool processor_has_sse2();

// The same formulas two doubles at a time; only to be called when processor_has_sse2(). Streaming stores
// are fenced before the kernel returns, so the caller may hand the output over at once.
void samples_sse2(const int8_t* raw, size_t count, double gain, double offset, double* out, Stores stores);
void samples_sse2(const int16_t* raw, size_t count, double gain, double offset, double* out, Stores stores);
void levels_sse2(const uint8_t* levels, size_t count, double increment, double origin, double reference,
                double* out, Stores stores);
#endif

#ifdef CONVERSION_AVX2_KERNELS
// True when the processor runs AVX2 and the system keeps its registers (cpuid and xgetbv).
bool processor_has_avx2();

// The same formulas four doubles at a time; only to be called when processor_has_avx2(). Streaming stores
// are fenced before the kernel returns.
void samples_avx2(const int8_t* raw, size_t count, double gain, double offset, double* out, Stores stores);
void samples_avx2(const int16_t* raw, size_t count, double gain, double offset, double* out, Stores stores);
void levels_avx2(const uint8_t* levels, size_t count, double increment, double origin, double reference,
                double* out, Stores stores);
#endif

// The kernels of this file: the plain loop, SSE2 and AVX2.
enum class Kernel { plain, sse2, avx2 };

// The kernel that converts fastest with the stores given, on a processor that runs SSE2 (has_sse2) and
// AVX2 (has_avx2); the bridges pass what cpuid reports. AVX2 wherever the processor has it (on x86-64).
// Without AVX2, SSE2 for streaming stores; for cached ones, on x86-64 the plain loop, which the compiler
// vectorises at -O3 and which converts faster than the SSE2 kernel while the output stays in cache, and on
// 32-bit x86 SSE2, since the plain loop there runs on the x87 unit. A processor without SSE2 gets the plain
// loop, whose one kind of store goes through the cache. (Measured with perf/conversion_perf and
// perf/conversion_timing: perf/README.md.)
Kernel kernel_for(bool has_sse2, bool has_avx2, Stores stores);

// The kernel that kernel_for chooses for this processor, run with the stores given. Every kernel takes an
// output that is 8-byte aligned, as every Java array's elements are.
void samples(const int8_t* raw, size_t count, double gain, double offset, double* out, Stores stores);
void samples(const int16_t* raw, size_t count, double gain, double offset, double* out, Stores stores);
void levels(const uint8_t* levels, size_t count, double increment, double origin, double reference, double* out,
            Stores stores);

}  // namespace conversion

// Digitizer raw values (signed 8- or 16-bit) into volts: raw × gain − offset, the product formed first.
template <class Raw>
inline void convert_digitizer_samples(const Raw* raw, size_t count, double gain, double offset, double* out) {
    conversion::samples(raw, count, gain, offset, out, conversion::stores_for(count));
}

// MSO7104 levels (unsigned bytes) into the channel's unit with the preamble's increment, origin and
// reference: (level − reference) × increment + origin.
inline void convert_preamble_levels(const uint8_t* levels, size_t count, double increment, double origin,
                                  double reference, double* out) {
    conversion::levels(levels, count, increment, origin, reference, out, conversion::stores_for(count));
}

// One TDS2012 curve point (a signed byte) into the channel's unit with YOFF and YMULT.
inline double convert_curve_point(int8_t point, float yoffset, float ymult) {
    return (static_cast<double>(point) - static_cast<double>(yoffset)) * static_cast<double>(ymult);
}
