// The conversion kernels against the plain formula, bit for bit: every 8-bit and every 16-bit raw value,
// gains and offsets from zero to subnormal, huge, infinite and NaN, counts around the vector width, inputs
// and outputs at every alignment, and nothing written outside the output. A plain program (no test
// framework), so that the Windows builds run it under Wine too; it prints "N passed, N failed".
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "../common/conversion.h"

#if (defined(__i386__) || defined(_M_IX86)) && !defined(__SSE2_MATH__) && !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error "the reference formula needs double arithmetic without wider registers: build this test with SSE2 math"
#endif

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    if (failed <= 20) printf("FAILED: %s\n", what.c_str());
}

uint64_t bitsOf(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string show(double value) {
    char text[64];
    snprintf(text, sizeof text, "%.17g (%016llx)", value, static_cast<unsigned long long>(bitsOf(value)));
    return text;
}

// On 32-bit x86 the library's plain loop runs on the x87 unit (it is built for processors without SSE2).
// Its NaN results are NaN, but which operand's payload a NaN carries follows the x87 rules; and a product
// in the subnormal range may be rounded twice there (see conversion.cpp), which can move the result by
// one unit in its last place.
#if defined(__i386__) || defined(_M_IX86)
constexpr bool plain_on_x87 = true;
#else
constexpr bool plain_on_x87 = false;
#endif

bool sameDouble(double expected, double got, bool loose_nan) {
    if (loose_nan && isnan(expected) && isnan(got)) return true;
    return bitsOf(expected) == bitsOf(got);
}

// The formulas as the bridges state them, each operation rounded to double (this file is built without
// contraction and, on 32-bit x86, with SSE2 arithmetic).
double digitizerFormula(double raw, double gain, double offset) {
    return raw * gain - offset;
}

double levelsFormula(double level, double increment, double origin, double reference) {
    return (level - reference) * increment + origin;
}

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double min_subnormal = std::numeric_limits<double>::denorm_min();

// Gains and offsets that a driver or instrument may report, and those at the edges of double.
const double gains[] = {1.0 / 256.0, 0.25, -0.1, 0.1234567891234567, 1.0, 0.0, -0.0, 1e300, -DBL_MAX,
                        DBL_MIN, 3.7e-310, min_subnormal, inf, nan_value};
const double offsets[] = {0.0, -0.0, 0.01, -1e-3, 1.0 / 3.0, 1e300, DBL_MAX, 2.5e-310, -inf, nan_value};

// Whether a gain makes the x87 loop's subnormal double rounding possible: the products of the normal gains
// and of the smallest subnormal (exact for every raw value) are rounded once, as in SSE2.
bool subnormalProducts(double gain) {
    return gain != 0.0 && fabs(gain) < DBL_MIN && gain != min_subnormal;
}

// One kernel under test: fills out[0..count) from the raw values with one pair of coefficients.
enum class Kernel { plain, sse2_cached, sse2_streaming, avx2_cached, avx2_streaming, chosen };

// Every kernel that this processor runs.
std::vector<Kernel> kernelsHere() {
    std::vector<Kernel> kernels = {Kernel::plain, Kernel::sse2_cached, Kernel::sse2_streaming, Kernel::chosen};
#ifdef CONVERSION_AVX2_KERNELS
    if (conversion::processor_has_avx2()) {
        kernels.push_back(Kernel::avx2_cached);
        kernels.push_back(Kernel::avx2_streaming);
    }
#endif
    return kernels;
}
const std::vector<Kernel> kernels = kernelsHere();

const char* nameOf(Kernel kernel) {
    switch (kernel) {
    case Kernel::plain: return "plain";
    case Kernel::sse2_cached: return "sse2 cached";
    case Kernel::sse2_streaming: return "sse2 streaming";
    case Kernel::avx2_cached: return "avx2 cached";
    case Kernel::avx2_streaming: return "avx2 streaming";
    case Kernel::chosen: return "chosen";
    }
    return "?";
}

template <class Raw>
void runSamples(Kernel kernel, const Raw* raw, size_t count, double gain, double offset, double* out) {
    switch (kernel) {
    case Kernel::plain: conversion::samples_plain(raw, count, gain, offset, out); break;
    case Kernel::sse2_cached: conversion::samples_sse2(raw, count, gain, offset, out, conversion::Stores::cached); break;
    case Kernel::sse2_streaming:
        conversion::samples_sse2(raw, count, gain, offset, out, conversion::Stores::streaming);
        break;
#ifdef CONVERSION_AVX2_KERNELS
    case Kernel::avx2_cached: conversion::samples_avx2(raw, count, gain, offset, out, conversion::Stores::cached); break;
    case Kernel::avx2_streaming:
        conversion::samples_avx2(raw, count, gain, offset, out, conversion::Stores::streaming);
        break;
#else
    case Kernel::avx2_cached:
    case Kernel::avx2_streaming: break;
#endif
    case Kernel::chosen: convert_digitizer_samples(raw, count, gain, offset, out); break;
    }
}

void runLevels(Kernel kernel, const uint8_t* levels, size_t count, double increment, double origin, double reference,
               double* out) {
    switch (kernel) {
    case Kernel::plain: conversion::levels_plain(levels, count, increment, origin, reference, out); break;
    case Kernel::sse2_cached:
        conversion::levels_sse2(levels, count, increment, origin, reference, out, conversion::Stores::cached);
        break;
    case Kernel::sse2_streaming:
        conversion::levels_sse2(levels, count, increment, origin, reference, out, conversion::Stores::streaming);
        break;
#ifdef CONVERSION_AVX2_KERNELS
    case Kernel::avx2_cached:
        conversion::levels_avx2(levels, count, increment, origin, reference, out, conversion::Stores::cached);
        break;
    case Kernel::avx2_streaming:
        conversion::levels_avx2(levels, count, increment, origin, reference, out, conversion::Stores::streaming);
        break;
#else
    case Kernel::avx2_cached:
    case Kernel::avx2_streaming: break;
#endif
    case Kernel::chosen: convert_preamble_levels(levels, count, increment, origin, reference, out); break;
    }
}

// An output of count doubles at a chosen distance (in doubles) from a 64-byte boundary, with guard values
// around it that no kernel may change.
class GuardedOutput {
public:
    static constexpr size_t guard = 8;
    static constexpr double guard_value = -12345.678;

    GuardedOutput(size_t count, size_t shift) : storage_(count + 2 * guard + 16, guard_value), count_(count) {
        uintptr_t address = reinterpret_cast<uintptr_t>(storage_.data());
        size_t to_boundary = ((64 - address % 64) % 64) / sizeof(double);
        data_ = storage_.data() + to_boundary + guard + shift;
    }

    double* data() { return data_; }
    bool guardsIntact() const {
        for (const double* p = storage_.data(); p < data_; ++p) {
            if (bitsOf(*p) != bitsOf(guard_value)) return false;
        }
        for (const double* p = data_ + count_; p < storage_.data() + storage_.size(); ++p) {
            if (bitsOf(*p) != bitsOf(guard_value)) return false;
        }
        return true;
    }

private:
    std::vector<double> storage_;
    size_t count_;
    double* data_;
};

// Every value of the raw type, then a few more, so that the count is not a multiple of any vector width.
template <class Raw>
std::vector<Raw> everyValue() {
    std::vector<Raw> values;
    const int lowest = std::numeric_limits<Raw>::min(), highest = std::numeric_limits<Raw>::max();
    for (int v = lowest; v <= highest; ++v) values.push_back(static_cast<Raw>(v));
    for (int v : {0, -1, 1, highest, lowest}) values.push_back(static_cast<Raw>(v));
    return values;
}

// Compares one kernel's output with the formula, element by element; reports the first mismatch.
template <class Formula>
void compareOutput(const std::string& what, const double* out, size_t count, Formula formula, bool loose_nan,
                   bool loose_subnormal) {
    for (size_t i = 0; i < count; ++i) {
        double expected = formula(i);
        if (sameDouble(expected, out[i], loose_nan)) continue;
        if (loose_subnormal && (out[i] == nextafter(expected, inf) || out[i] == nextafter(expected, -inf))) continue;
        check(false, what + ": element " + std::to_string(i) + " expected " + show(expected) + ", got " + show(out[i]));
        return;
    }
    check(true, what);
}

template <class Raw>
void everyRawValue(const char* type) {
    const std::vector<Raw> raw = everyValue<Raw>();
    const size_t count = raw.size();
    for (Kernel kernel : kernels) {
        bool x87 = kernel == Kernel::plain && plain_on_x87;
        for (size_t shift = 0; shift < 4; ++shift) {
            GuardedOutput out(count, shift);
            for (double gain : gains) {
                for (double offset : offsets) {
                    runSamples(kernel, raw.data(), count, gain, offset, out.data());
                    std::string what = std::string(type) + " " + nameOf(kernel) + " gain " + show(gain) + " offset " +
                                       show(offset) + " output shift " + std::to_string(shift);
                    compareOutput(what, out.data(), count,
                                  [&](size_t i) { return digitizerFormula(raw[i], gain, offset); }, x87,
                                  x87 && subnormalProducts(gain));
                }
            }
            check(out.guardsIntact(), std::string(type) + " " + nameOf(kernel) + ": nothing written outside the output");
        }
    }
}

// MSO7104 levels: every byte, with increments, origins and references of the same kinds as above.
void everyLevel() {
    const std::vector<uint8_t> levels = everyValue<uint8_t>();
    const size_t count = levels.size();
    const double references[] = {128.0, 0.0, -0.5, 127.3, 1e300, nan_value};
    for (Kernel kernel : kernels) {
        bool x87 = kernel == Kernel::plain && plain_on_x87;
        for (size_t shift = 0; shift < 4; ++shift) {
            GuardedOutput out(count, shift);
            for (double increment : gains) {
                for (double origin : offsets) {
                    for (double reference : references) {
                        runLevels(kernel, levels.data(), count, increment, origin, reference, out.data());
                        std::string what = std::string("levels ") + nameOf(kernel) + " increment " + show(increment) +
                                           " origin " + show(origin) + " reference " + show(reference) +
                                           " output shift " + std::to_string(shift);
                        compareOutput(what, out.data(), count,
                                      [&](size_t i) { return levelsFormula(levels[i], increment, origin, reference); },
                                      x87, x87 && subnormalProducts(increment));
                    }
                }
            }
            check(out.guardsIntact(), std::string("levels ") + nameOf(kernel) + ": nothing written outside the output");
        }
    }
}

// Short counts, below and around the vector width, from inputs and into outputs at every alignment: the
// head element, the vector loop and the tail each begin and end in the right place.
void shortCounts() {
    std::vector<int16_t> raw16;
    std::vector<int8_t> raw8;
    std::vector<uint8_t> levels;
    for (int i = 0; i < 64; ++i) {
        raw16.push_back(static_cast<int16_t>(i * 1031 - 32768));
        raw8.push_back(static_cast<int8_t>(i * 37 - 128));
        levels.push_back(static_cast<uint8_t>(i * 41));
    }
    for (Kernel kernel : kernels) {
        for (size_t first = 0; first < 4; ++first) {
            for (size_t shift = 0; shift < 4; ++shift) {
                for (size_t count = 0; count <= 44; ++count) {
                    std::string what = std::string(nameOf(kernel)) + " count " + std::to_string(count) + " input at " +
                                       std::to_string(first) + " output shift " + std::to_string(shift);
                    GuardedOutput out16(count, shift), out8(count, shift), out_levels(count, shift);
                    runSamples(kernel, raw16.data() + first, count, -0.1, 0.01, out16.data());
                    runSamples(kernel, raw8.data() + first, count, 0.1234567891234567, -1e-3, out8.data());
                    runLevels(kernel, levels.data() + first, count, 0.004, -0.1, 127.3, out_levels.data());
                    compareOutput("int16 " + what, out16.data(), count,
                                  [&](size_t i) { return digitizerFormula(raw16[first + i], -0.1, 0.01); }, false, false);
                    compareOutput("int8 " + what, out8.data(), count,
                                  [&](size_t i) { return digitizerFormula(raw8[first + i], 0.1234567891234567, -1e-3); },
                                  false, false);
                    compareOutput("levels " + what, out_levels.data(), count,
                                  [&](size_t i) { return levelsFormula(levels[first + i], 0.004, -0.1, 127.3); }, false,
                                  false);
                    check(out16.guardsIntact() && out8.guardsIntact() && out_levels.guardsIntact(),
                          what + ": nothing written outside the output");
                }
            }
        }
    }
}

// Values worked out apart from this program (IEEE double, one rounding per operation): a kernel that
// fused the multiply and the add, or kept the product wider than a double, gives other values here, even
// if this file's formula were built the same way.
void knownValues() {
    struct SampleCase {
        int16_t raw;
        double gain, offset, expected;
    };
    const SampleCase samples16[] = {
        {3, 0.1, 0.3, 5.551115123125783e-17},       // fused: 2.7755575615628914e-17
        {32767, 0.1, 3276.7, 4.547473508864641e-13},
        {4, 0.25, 1.0, 0.0}, {-4, 0.25, 1.0, -2.0}, {-200, 0.25, 1.0, -51.0},
        {2, 1e308, 1e308, inf},                     // the product overflows before the offset comes off
    };
    const SampleCase samples8[] = {
        {3, 0.1, 0.3, 5.551115123125783e-17}, {127, 0.5, 0.25, 63.25}, {-128, 0.5, 0.25, -64.25},
        {-1, 0.5, 0.25, -0.75}, {-128, 0.1, 0.01, -12.81}, {2, 1e308, 1e308, inf},
    };
    for (Kernel kernel : kernels) {
        for (const SampleCase& c : samples16) {
            std::vector<int16_t> raw(19, c.raw);  // through the vector loop and the tail
            std::vector<double> out(raw.size());
            runSamples(kernel, raw.data(), raw.size(), c.gain, c.offset, out.data());
            compareOutput(std::string("known int16 ") + nameOf(kernel) + " raw " + std::to_string(c.raw), out.data(),
                          out.size(), [&](size_t) { return c.expected; }, false, false);
        }
        for (const SampleCase& c : samples8) {
            std::vector<int8_t> raw(19, static_cast<int8_t>(c.raw));
            std::vector<double> out(raw.size());
            runSamples(kernel, raw.data(), raw.size(), c.gain, c.offset, out.data());
            compareOutput(std::string("known int8 ") + nameOf(kernel) + " raw " + std::to_string(c.raw), out.data(),
                          out.size(), [&](size_t) { return c.expected; }, false, false);
        }
        std::vector<uint8_t> levels(19, 3);
        std::vector<double> out(levels.size());
        runLevels(kernel, levels.data(), levels.size(), 0.1, -0.3, 0.0, out.data());
        compareOutput(std::string("known levels ") + nameOf(kernel), out.data(), out.size(),
                      [&](size_t) { return 5.551115123125783e-17; }, false, false);  // fused: 2.7755575615628914e-17
    }
}

// An output above the streaming threshold through the kernel the bridges call, and the choice of stores
// on both sides of the threshold.
void largeOutput() {
    const size_t threshold = conversion::streaming_threshold_bytes / sizeof(double);
    check(conversion::stores_for(threshold) == conversion::Stores::cached, "the threshold itself is cached");
    check(conversion::stores_for(threshold + 1) == conversion::Stores::streaming, "above the threshold, streaming");
    check(conversion::stores_for(0) == conversion::Stores::cached, "an empty output is cached");

    const size_t count = threshold + 4099;
    std::vector<int16_t> raw(count);
    for (size_t i = 0; i < count; ++i) raw[i] = static_cast<int16_t>(i * 7919u);
    GuardedOutput out(count, 1);
    convert_digitizer_samples(raw.data(), count, -0.1, 0.01, out.data());
    compareOutput("large int16 output", out.data(), count, [&](size_t i) { return digitizerFormula(raw[i], -0.1, 0.01); },
                  false, false);
    check(out.guardsIntact(), "large int16 output: nothing written outside it");

    std::vector<uint8_t> levels(count);
    for (size_t i = 0; i < count; ++i) levels[i] = static_cast<uint8_t>(i * 31u);
    GuardedOutput level_out(count, 0);
    convert_preamble_levels(levels.data(), count, 0.004, -0.1, 128.0, level_out.data());
    compareOutput("large levels output", level_out.data(), count,
                  [&](size_t i) { return levelsFormula(levels[i], 0.004, -0.1, 128.0); }, false, false);
    check(level_out.guardsIntact(), "large levels output: nothing written outside it");
}

// The choice of kernel from what the processor reports, for processors other than this one: AVX2 where
// it is built and reported; without it, SSE2 for streaming stores, and for cached ones the plain loop on
// x86-64 (the compiler's vectorised loop, faster there) but SSE2 on 32-bit x86 (faster than the x87 loop);
// a processor without SSE2 gets the plain loop whatever the stores.
void kernelChoice() {
    using conversion::Kernel;
    using conversion::Stores;
#if defined(__x86_64__) || defined(_M_X64)
    const Kernel sse2_cached = Kernel::plain, with_avx2 = Kernel::avx2;
#else
    const Kernel sse2_cached = Kernel::sse2, with_avx2 = Kernel::sse2;
#endif
    struct Case {
        bool sse2, avx2;
        Stores stores;
        Kernel expected;
    };
    const Case cases[] = {
        {true, true, Stores::cached, with_avx2},     {true, true, Stores::streaming, with_avx2},
        {true, false, Stores::cached, sse2_cached},  {true, false, Stores::streaming, Kernel::sse2},
        {false, false, Stores::cached, Kernel::plain}, {false, false, Stores::streaming, Kernel::plain},
    };
    for (const Case& c : cases) {
        std::string what = std::string("kernel for ") + (c.sse2 ? "SSE2" : "no SSE2") + (c.avx2 ? " and AVX2" : "") +
                           (c.stores == Stores::cached ? ", cached stores" : ", streaming stores");
        check(conversion::kernel_for(c.sse2, c.avx2, c.stores) == c.expected, what);
    }
}

#if defined(__GNUC__) && defined(__i386__)
unsigned short x87Control() {
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}

// The plain loop sets the x87 precision for itself and gives back the control word it found.
void x87ControlRestored() {
    const unsigned short extended = 0x037F;  // every exception masked, 64-bit precision, nearest
    __asm__ volatile("fldcw %0" : : "m"(extended));
    int16_t raw[5] = {1, 2, 3, 4, 5};
    double out[5];
    conversion::samples_plain(raw, 5, 0.1, 0.3, out);
    check(x87Control() == extended, "the x87 control word is restored after the plain loop");
    check(bitsOf(out[2]) == bitsOf(digitizerFormula(3, 0.1, 0.3)), "the plain loop rounds as double under 64-bit precision");
}
#endif

}  // namespace

int main() {
#if defined(__GNUC__) && defined(__i386__)
    x87ControlRestored();  // first: it leaves the x87 unit at 64-bit precision for the rest
#endif
    check(conversion::processor_has_sse2(), "this test runs on a processor with SSE2");
#ifdef CONVERSION_AVX2_KERNELS
    if (!conversion::processor_has_avx2()) printf("no AVX2 on this processor: its kernels are not tested\n");
#endif
    kernelChoice();
    everyRawValue<int16_t>("int16");
    everyRawValue<int8_t>("int8");
    everyLevel();
    shortCounts();
    knownValues();
    largeOutput();
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
