// The SSE2 conversion kernels: eight raw values widened to 32-bit integers, converted two at a time to
// double and put through the same operations, in the same order, as the plain loop. The only file of a
// 32-bit x86 bridge built with SSE2 (and SSE2 arithmetic for its scalar doubles); it runs only after
// processor_has_sse2().
#include "conversion.h"

#ifdef CONVERSION_SSE2_KERNELS

#include <emmintrin.h>
#include <stdint.h>

namespace conversion {

namespace {

struct Digitizer {
    __m128d gain;
    __m128d offset;
    __m128d operator()(__m128d raw) const { return _mm_sub_pd(_mm_mul_pd(raw, gain), offset); }
};

struct Levels {
    __m128d increment;
    __m128d origin;
    __m128d reference;
    __m128d operator()(__m128d level) const {
        return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(level, reference), increment), origin);
    }
};

// Eight raw values from raw onwards as two vectors of four 32-bit integers, sign- or zero-extended.
inline void widen(const int16_t* raw, __m128i* low, __m128i* high) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw));
    *low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    *high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

inline void widen(const int8_t* raw, __m128i* low, __m128i* high) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(raw));
    __m128i words = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    *low = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
    *high = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
}

inline void widen(const uint8_t* levels, __m128i* low, __m128i* high) {
    __m128i zero = _mm_setzero_si128();
    __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)), zero);
    *low = _mm_unpacklo_epi16(words, zero);
    *high = _mm_unpackhi_epi16(words, zero);
}

// 16-byte aligned stores of two doubles: non-temporal (streaming) or through the cache.
template <bool streaming>
inline void put(double* out, __m128d pair) {
    if (streaming) {
        _mm_stream_pd(out, pair);
    } else {
        _mm_store_pd(out, pair);
    }
}

// One value in the low lane, with scalar SSE2 arithmetic, never the x87 unit.
template <class Raw, class Formula>
inline void convert_one(Raw raw, const Formula& formula, double* out) {
    _mm_store_sd(out, formula(_mm_cvtsi32_sd(_mm_setzero_pd(), raw)));
}

template <bool streaming, class Raw, class Formula>
void convert_from(size_t first, const Raw* raw, size_t count, const Formula& formula, double* out) {
    size_t i = first;
    for (; count - i >= 8; i += 8) {
        __m128i low, high;
        widen(raw + i, &low, &high);
        put<streaming>(out + i, formula(_mm_cvtepi32_pd(low)));
        put<streaming>(out + i + 2, formula(_mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0xEE))));
        put<streaming>(out + i + 4, formula(_mm_cvtepi32_pd(high)));
        put<streaming>(out + i + 6, formula(_mm_cvtepi32_pd(_mm_shuffle_epi32(high, 0xEE))));
    }
    for (; i < count; ++i) convert_one(raw[i], formula, out + i);
}

template <class Raw, class Formula>
void convert(const Raw* raw, size_t count, const Formula& formula, double* out, Stores stores) {
    size_t first = 0;
    // A Java array's elements are 8-byte aligned; the vector stores need 16.
    if ((reinterpret_cast<uintptr_t>(out) & 15) != 0 && count > 0) {
        convert_one(raw[0], formula, out);
        first = 1;
    }
    if (stores == Stores::streaming) {
        convert_from<true>(first, raw, count, formula, out);
        // The stores are weakly ordered: all of them reach memory before whatever the caller does next
        // (releasing the elements to the JVM).
        _mm_sfence();
    } else {
        convert_from<false>(first, raw, count, formula, out);
    }
}

}  // namespace

void samples_sse2(const int8_t* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    convert(raw, count, Digitizer{_mm_set1_pd(gain), _mm_set1_pd(offset)}, out, stores);
}

void samples_sse2(const int16_t* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    convert(raw, count, Digitizer{_mm_set1_pd(gain), _mm_set1_pd(offset)}, out, stores);
}

void levels_sse2(const uint8_t* levels, size_t count, double increment, double origin, double reference,
                double* out, Stores stores) {
    convert(levels, count, Levels{_mm_set1_pd(increment), _mm_set1_pd(origin), _mm_set1_pd(reference)}, out,
            stores);
}

}  // namespace conversion

#endif  // CONVERSION_SSE2_KERNELS
