// The AVX2 conversion kernels of x86-64: four doubles at a time where SSE2 converts two, so they convert
// faster wherever the output stays in cache, and beyond it their streaming stores do at least as well
// (perf/README.md). Same operations, same order as the plain loop; run only after processor_has_avx2().
#include "conversion.h"

#ifdef CONVERSION_AVX2_KERNELS

#include <immintrin.h>
#include <stdint.h>

// Every function of this file is built for AVX2, whatever the flags of the build that takes it in (the
// compiler's own; MSVC builds the intrinsics as they are).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace conversion {

namespace {

struct Digitizer {
    __m256d gain;
    __m256d offset;
    __m256d operator()(__m256d raw) const { return _mm256_sub_pd(_mm256_mul_pd(raw, gain), offset); }
};

struct Levels {
    __m256d increment;
    __m256d origin;
    __m256d reference;
    __m256d operator()(__m256d level) const {
        return _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(level, reference), increment), origin);
    }
};

// Eight raw values from raw onwards as eight 32-bit integers, sign- or zero-extended.
inline __m256i widen(const int16_t* raw) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw)));
}

inline __m256i widen(const int8_t* raw) {
    return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(raw)));
}

inline __m256i widen(const uint8_t* levels) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)));
}

// One value in the low lane of a vector, the other lanes zero.
template <class Raw, class Formula>
inline void convert_one(Raw raw, const Formula& formula, double* out) {
    __m256d value = _mm256_set_pd(0.0, 0.0, 0.0, static_cast<double>(raw));
    _mm_store_sd(out, _mm256_castpd256_pd128(formula(value)));
}

template <bool streaming, class Raw, class Formula>
void convert_from(size_t first, const Raw* raw, size_t count, const Formula& formula, double* out) {
    size_t i = first;
    for (; count - i >= 8; i += 8) {
        __m256i values = widen(raw + i);
        __m256d low = formula(_mm256_cvtepi32_pd(_mm256_castsi256_si128(values)));
        __m256d high = formula(_mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1)));
        if (streaming) {
            _mm256_stream_pd(out + i, low);
            _mm256_stream_pd(out + i + 4, high);
        } else {
            _mm256_storeu_pd(out + i, low);
            _mm256_storeu_pd(out + i + 4, high);
        }
    }
    for (; i < count; ++i) convert_one(raw[i], formula, out + i);
}

template <class Raw, class Formula>
void convert(const Raw* raw, size_t count, const Formula& formula, double* out, Stores stores) {
    size_t i = 0;
    // Up to three head elements bring the 8-byte aligned output to 32 bytes, so that no store splits a
    // cache line and the streaming stores have the alignment they need.
    for (; i < count && (reinterpret_cast<uintptr_t>(out + i) & 31) != 0; ++i) convert_one(raw[i], formula, out + i);
    if (stores == Stores::streaming) {
        convert_from<true>(i, raw, count, formula, out);
        // The stores are weakly ordered: all of them reach memory before whatever the caller does next.
        _mm_sfence();
    } else {
        convert_from<false>(i, raw, count, formula, out);
    }
    // Leaves the upper halves of the registers clear for SSE code that follows.
    _mm256_zeroupper();
}

}  // namespace

void samples_avx2(const int8_t* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    convert(raw, count, Digitizer{_mm256_set1_pd(gain), _mm256_set1_pd(offset)}, out, stores);
}

void samples_avx2(const int16_t* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    convert(raw, count, Digitizer{_mm256_set1_pd(gain), _mm256_set1_pd(offset)}, out, stores);
}

void levels_avx2(const uint8_t* levels, size_t count, double increment, double origin, double reference,
                double* out, Stores stores) {
    convert(levels, count, Levels{_mm256_set1_pd(increment), _mm256_set1_pd(origin), _mm256_set1_pd(reference)},
            out, stores);
}

}  // namespace conversion

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif  // CONVERSION_AVX2_KERNELS
