// The plain conversion loops and the choice of kernel. Built without SSE on 32-bit x86, so that a bridge
// loads and converts on a processor that has only the x87 unit.
#include "conversion.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#endif

namespace conversion {

namespace {

#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE2_MATH__)
// The x87 unit keeps wider values in its registers than a double. For the plain loop to give what SSE2
// gives, the unit rounds every result to 53 bits while the loop runs (the precision control; the word in
// force is restored after), and rounded() passes each product through memory, which also gives it the
// range of a double (an overflow becomes an infinity before the offset is subtracted). What stays wider is
// the exponent of an intermediate result: a product below the smallest normal double (a subnormal gain)
// can be rounded twice, which may move the result by one unit in its last place.
class DoublePrecision {
public:
    DoublePrecision() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        unsigned short control = static_cast<unsigned short>((saved_ & ~0x0300u) | 0x0200u);
        __asm__ volatile("fldcw %0" : : "m"(control));
    }
    ~DoublePrecision() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }
    DoublePrecision(const DoublePrecision&) = delete;
    DoublePrecision& operator=(const DoublePrecision&) = delete;

private:
    unsigned short saved_;
};

inline double rounded(double value) {
    volatile double stored = value;
    return stored;
}
#else
// Every operation on doubles is rounded to double already (SSE2 arithmetic, or another unit without
// wider registers).
struct DoublePrecision {
    DoublePrecision() {}
};

inline double rounded(double value) {
    return value;
}
#endif

template <class Raw>
void digitizer_plain(const Raw* raw, size_t count, double gain, double offset, double* out) {
    DoublePrecision precision;
    for (size_t i = 0; i < count; ++i) out[i] = rounded(static_cast<double>(raw[i]) * gain) - offset;
}

#ifdef CONVERSION_SSE2_KERNELS
#if defined(__x86_64__) || defined(_M_X64)
constexpr bool sse2 = true;
#else
// Asked once, when the library is loaded.
const bool sse2 = processor_has_sse2();
#endif
#else
constexpr bool sse2 = false;
#endif
#ifdef CONVERSION_AVX2_KERNELS
const bool avx2 = processor_has_avx2();
#else
constexpr bool avx2 = false;
#endif

}  // namespace

void samples_plain(const int8_t* raw, size_t count, double gain, double offset, double* out) {
    digitizer_plain(raw, count, gain, offset, out);
}

void samples_plain(const int16_t* raw, size_t count, double gain, double offset, double* out) {
    digitizer_plain(raw, count, gain, offset, out);
}

void levels_plain(const uint8_t* levels, size_t count, double increment, double origin, double reference,
                 double* out) {
    DoublePrecision precision;
    for (size_t i = 0; i < count; ++i) {
        out[i] = rounded(rounded(static_cast<double>(levels[i]) - reference) * increment) + origin;
    }
}

#ifdef CONVERSION_SSE2_KERNELS
bool processor_has_sse2() {
#if defined(__x86_64__) || defined(_M_X64)
    return true;
#elif defined(__GNUC__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;  // no cpuid: older than any SSE
    return (edx & bit_SSE2) != 0;
#else
    int registers[4] = {};
    __cpuid(registers, 1);
    return (registers[3] & (1 << 26)) != 0;
#endif
}
#endif

#ifdef CONVERSION_AVX2_KERNELS
bool processor_has_avx2() {
#if defined(__GNUC__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
    unsigned enabled_low = 0, enabled_high = 0;
    __asm__("xgetbv" : "=a"(enabled_low), "=d"(enabled_high) : "c"(0));
    if ((enabled_low & 6) != 6) return false;  // the system saves the SSE and AVX registers
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) != 0;
#else
    int registers[4] = {};
    __cpuid(registers, 1);
    if ((registers[2] & (1 << 27)) == 0 || (registers[2] & (1 << 28)) == 0) return false;
    if ((_xgetbv(0) & 6) != 6) return false;
    __cpuid(registers, 0);
    if (registers[0] < 7) return false;
    __cpuidex(registers, 7, 0);
    return (registers[1] & (1 << 5)) != 0;
#endif
}
#endif

Kernel kernel_for(bool has_sse2, bool has_avx2, Stores stores) {
#ifdef CONVERSION_AVX2_KERNELS
    if (has_avx2) return Kernel::avx2;
#else
    (void)has_avx2;
#endif
#ifdef CONVERSION_SSE2_KERNELS
#if defined(__x86_64__) || defined(_M_X64)
    if (has_sse2 && stores == Stores::streaming) return Kernel::sse2;
#else
    (void)stores;
    if (has_sse2) return Kernel::sse2;
#endif
#else
    (void)has_sse2;
    (void)stores;
#endif
    return Kernel::plain;
}

namespace {

// The kernel for an output written with stores. A test build (CONVERSION_FORCE_SSE2) takes the SSE2 kernels
// for every output, as the 32-bit bridges do, so that a JVM runs them on a processor with AVX2 as well.
Kernel chosen(Stores stores) {
#if defined(CONVERSION_FORCE_SSE2) && defined(CONVERSION_SSE2_KERNELS)
    (void)stores;
    return Kernel::sse2;
#else
    return kernel_for(sse2, avx2, stores);
#endif
}

template <class Raw>
void chosen_samples(const Raw* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    switch (chosen(stores)) {
#ifdef CONVERSION_AVX2_KERNELS
    case Kernel::avx2: return samples_avx2(raw, count, gain, offset, out, stores);
#endif
#ifdef CONVERSION_SSE2_KERNELS
    case Kernel::sse2: return samples_sse2(raw, count, gain, offset, out, stores);
#endif
    default: return samples_plain(raw, count, gain, offset, out);
    }
}

}  // namespace

void samples(const int8_t* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    chosen_samples(raw, count, gain, offset, out, stores);
}

void samples(const int16_t* raw, size_t count, double gain, double offset, double* out, Stores stores) {
    chosen_samples(raw, count, gain, offset, out, stores);
}

void levels(const uint8_t* levels, size_t count, double increment, double origin, double reference, double* out,
            Stores stores) {
    switch (chosen(stores)) {
#ifdef CONVERSION_AVX2_KERNELS
    case Kernel::avx2: return levels_avx2(levels, count, increment, origin, reference, out, stores);
#endif
#ifdef CONVERSION_SSE2_KERNELS
    case Kernel::sse2: return levels_sse2(levels, count, increment, origin, reference, out, stores);
#endif
    default: return levels_plain(levels, count, increment, origin, reference, out);
    }
}

}  // namespace conversion
