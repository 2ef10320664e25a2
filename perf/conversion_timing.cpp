// The conversion kernels of a Windows build, timed under Wine (perf/run.sh, step x86): the plain loop
// against the SSE2 kernel for each raw type, with the stores that the bridges choose for each size: int16 is
// the DC440's, int8 the DC222's and DP210's, levels the MSO7104's. It links the conversion library that the
// DLLs link. In the 32-bit DLLs the plain loop runs on the x87 unit; this shows what choosing SSE2 there gains. A plain
// program (Google Benchmark is not built for Windows): the best of seven rounds, ns per sample.
#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <vector>

#include "../common/conversion.h"

namespace {

template <class Convert>
double bestNsPerSample(Convert convert, size_t count) {
    const size_t calls = 20000000 / count + 1;
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < calls; ++i) convert();
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (ns / static_cast<double>(calls * count) < best) best = ns / static_cast<double>(calls * count);
    }
    return best;
}

}  // namespace

int main() {
#ifdef CONVERSION_SSE2_KERNELS
    using conversion::Stores;
    printf("%zu-bit build, processor has SSE2: %s\n", sizeof(void*) * 8, conversion::processor_has_sse2() ? "yes" : "no");
    if (!conversion::processor_has_sse2()) return 0;
    printf("samples\tstores\tint16_plain\tint16_sse2\tint8_plain\tint8_sse2\tlevels_plain\tlevels_sse2\n");
    for (size_t count : {size_t{1000}, size_t{10000}, size_t{65536}, size_t{1000000}, size_t{3000000}, size_t{10000000}}) {
        std::vector<int16_t> raw16(count);
        std::vector<int8_t> raw8(count);
        std::vector<uint8_t> levels(count);
        for (size_t i = 0; i < count; ++i) {
            raw16[i] = static_cast<int16_t>(i * 37u);
            raw8[i] = static_cast<int8_t>(i * 37u);
            levels[i] = static_cast<uint8_t>(i * 37u);
        }
        // One double into a buffer, as a Java array's elements are as often 8 as 16 bytes from alignment.
        std::vector<double> storage(count + 2);
        double* out = storage.data() + 1;
        const Stores stores = conversion::stores_for(count);
        const double gain = 1.0 / 256.0, offset = 0.01, increment = 0.004, origin = -0.1, reference = 128.0;
        printf("%zu\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\n", count, stores == Stores::cached ? "cached" : "streaming",
               bestNsPerSample([&] { conversion::samples_plain(raw16.data(), count, gain, offset, out); }, count),
               bestNsPerSample([&] { conversion::samples_sse2(raw16.data(), count, gain, offset, out, stores); }, count),
               bestNsPerSample([&] { conversion::samples_plain(raw8.data(), count, gain, offset, out); }, count),
               bestNsPerSample([&] { conversion::samples_sse2(raw8.data(), count, gain, offset, out, stores); }, count),
               bestNsPerSample([&] { conversion::levels_plain(levels.data(), count, increment, origin, reference, out); },
                               count),
               bestNsPerSample(
                   [&] { conversion::levels_sse2(levels.data(), count, increment, origin, reference, out, stores); },
                   count));
        fflush(stdout);
    }
#else
    printf("no SSE2 kernels in this build\n");
#endif
    return 0;
}
