// The conversion kernels of the bridges, in cache and out of cache, against memcpy and memset of the same
// output bytes measured in the same run (the machine's limits for writing that many doubles). Every raw
// type the bridges convert in one pass is timed through each kernel: the plain loop as the compiler builds
// it, SSE2 and AVX2 (x86-64), each with cached and with streaming stores, and what the bridges call (the
// dispatch). The table printed after Google Benchmark's gives ns per sample, output
// bytes per second, the ratios to memcpy and memset of the same bytes, and the bytes each path moves per
// sample. Last, the pairs that choose the streaming threshold (thresholdPairs).
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "../common/conversion.h"

namespace {

// Raw values that look like a digitizer's: a ramp through the whole range of the type.
template <class Raw>
std::vector<Raw> rawRamp(size_t count) {
    std::vector<Raw> raw(count);
    for (size_t i = 0; i < count; ++i) raw[i] = static_cast<Raw>(i * 37u);
    return raw;
}

// A Java array's elements are 8-byte aligned, and as often on an odd multiple of 8 as on 16: the output
// starts one double into a 64-byte aligned buffer, so that the kernels take their head element.
struct Output {
    explicit Output(size_t count) : storage(count + 8) {
        uintptr_t address = reinterpret_cast<uintptr_t>(storage.data());
        size_t skip = ((64 - address % 64) % 64) / sizeof(double);
        data = storage.data() + skip + 1;
    }
    std::vector<double> storage;
    double* data;
};

void setOutputBytes(benchmark::State& state, size_t count) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count * sizeof(double)));
}

void memcpyOutput(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<double> from(count, 1.5);
    Output to(count);
    for (auto _ : state) {
        memcpy(to.data, from.data(), count * sizeof(double));
        benchmark::DoNotOptimize(to.data);
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

void memsetOutput(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    Output to(count);
    for (auto _ : state) {
        memset(to.data, 0, count * sizeof(double));
        benchmark::DoNotOptimize(to.data);
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

enum class Path { plain, sse2_cached, sse2_streaming, avx2_cached, avx2_streaming, dispatched };

template <class Raw>
void convertSamples(Path path, const Raw* raw, size_t count, double* out) {
    const double gain = 1.0 / 256.0;
    const double offset = 0.01;
    switch (path) {
    case Path::plain: conversion::samples_plain(raw, count, gain, offset, out); break;
    case Path::sse2_cached: conversion::samples_sse2(raw, count, gain, offset, out, conversion::Stores::cached); break;
    case Path::sse2_streaming:
        conversion::samples_sse2(raw, count, gain, offset, out, conversion::Stores::streaming);
        break;
#ifdef CONVERSION_AVX2_KERNELS
    case Path::avx2_cached: conversion::samples_avx2(raw, count, gain, offset, out, conversion::Stores::cached); break;
    case Path::avx2_streaming:
        conversion::samples_avx2(raw, count, gain, offset, out, conversion::Stores::streaming);
        break;
#else
    case Path::avx2_cached:
    case Path::avx2_streaming: break;
#endif
    case Path::dispatched: convert_digitizer_samples(raw, count, gain, offset, out); break;
    }
}

void convertLevels(Path path, const uint8_t* levels, size_t count, double* out) {
    const double increment = 0.004, origin = -0.1, reference = 128.0;
    switch (path) {
    case Path::plain: conversion::levels_plain(levels, count, increment, origin, reference, out); break;
    case Path::sse2_cached:
        conversion::levels_sse2(levels, count, increment, origin, reference, out, conversion::Stores::cached);
        break;
    case Path::sse2_streaming:
        conversion::levels_sse2(levels, count, increment, origin, reference, out, conversion::Stores::streaming);
        break;
#ifdef CONVERSION_AVX2_KERNELS
    case Path::avx2_cached:
        conversion::levels_avx2(levels, count, increment, origin, reference, out, conversion::Stores::cached);
        break;
    case Path::avx2_streaming:
        conversion::levels_avx2(levels, count, increment, origin, reference, out, conversion::Stores::streaming);
        break;
#else
    case Path::avx2_cached:
    case Path::avx2_streaming: break;
#endif
    case Path::dispatched: convert_preamble_levels(levels, count, increment, origin, reference, out); break;
    }
}

// The AVX2 kernels only where the processor runs them.
bool skipped(benchmark::State& state, Path path) {
    bool avx2 = path == Path::avx2_cached || path == Path::avx2_streaming;
#ifdef CONVERSION_AVX2_KERNELS
    if (!avx2 || conversion::processor_has_avx2()) return false;
#else
    if (!avx2) return false;
#endif
    state.SkipWithError("no AVX2 on this processor");
    return true;
}

template <class Raw, Path path>
void digitizerSamples(benchmark::State& state) {
    if (skipped(state, path)) return;
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<Raw> raw = rawRamp<Raw>(count);
    Output out(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.data());
        convertSamples(path, raw.data(), count, out.data);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

template <Path path>
void mso7104Levels(benchmark::State& state) {
    if (skipped(state, path)) return;
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> levels = rawRamp<uint8_t>(count);
    Output out(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(levels.data());
        convertLevels(path, levels.data(), count, out.data);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

// The TDS2012 bridge converts one point per read; here the points come from memory, one call per point.
void tds2012Points(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<int8_t> points = rawRamp<int8_t>(count);
    Output out(count);
    float yoffset = 3.0f;
    float ymult = 0.04f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(points.data());
        for (size_t i = 0; i < count; ++i) out.data[i] = convert_curve_point(points[i], yoffset, ymult);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

// Reads every element, with enough independent sums that the pass runs at the speed of the loads.
double readAll(const double* values, size_t count) {
    double sums[8] = {};
    size_t i = 0;
    for (; count - i >= 8; i += 8) {
        for (size_t lane = 0; lane < 8; ++lane) sums[lane] += values[i + lane];
    }
    for (; i < count; ++i) sums[0] += values[i];
    double sum = 0;
    for (double lane : sums) sum += lane;
    return sum;
}

// The choice of the streaming threshold, measured in pairs: at each size, rounds that run the kernel
// that the bridges get with cached stores and the one with streaming stores, alone and each followed by a
// pass that reads the output (as the Java caller does next), and memcpy and memset of the same output
// bytes, right after each other in an order that turns from round to round, so that all see the same load
// of a shared machine. Prints the median of each, in ns per sample.
void thresholdPairs(const std::vector<int64_t>& sweep) {
    using Clock = std::chrono::steady_clock;
    // zeroed_*: the output zeroed first, as the JVM's NewDoubleArray zeroes it before a bridge converts into
    // it, then converted and read: the whole of what a read costs the bridge and its Java caller.
    const char* names[] = {"cached",  "streaming", "cached_then_read", "streaming_then_read",
                           "memcpy", "memset",    "sse2_streaming", "zeroed_cached_then_read",
                           "zeroed_streaming_then_read"};
    constexpr size_t variants = sizeof names / sizeof names[0];
    printf("\nthreshold pairs: the 16-bit kernel as the bridges choose it, ns per sample, median of the rounds\n");
    printf("samples\toutput_MiB");
    for (const char* name : names) printf("\t%s", name);
    printf("\trounds\n");
    for (int64_t n : sweep) {
        size_t count = static_cast<size_t>(n);
        std::vector<int16_t> raw = rawRamp<int16_t>(count);
        std::vector<double> from(count, 1.5);
        Output out(count);
        size_t rounds = std::max<size_t>(41, std::min<size_t>(101, (size_t{1} << 26) / count));
        std::vector<double> times[variants];
        for (size_t round = 0; round < rounds; ++round) {
            for (size_t k = 0; k < variants; ++k) {
                size_t variant = (k + round) % variants;
                conversion::Stores stores = variant == 0 || variant == 2 || variant == 7 ? conversion::Stores::cached
                                                                                       : conversion::Stores::streaming;
                Clock::time_point start = Clock::now();
                if (variant >= 7) memset(out.data, 0, count * sizeof(double));
                if (variant < 4 || variant >= 7)
                    conversion::samples(raw.data(), count, 1.0 / 256.0, 0.01, out.data, stores);
                if (variant == 2 || variant == 3 || variant >= 7) benchmark::DoNotOptimize(readAll(out.data, count));
                if (variant == 4) memcpy(out.data, from.data(), count * sizeof(double));
                if (variant == 5) memset(out.data, 0, count * sizeof(double));
#ifdef CONVERSION_SSE2_KERNELS
                if (variant == 6) conversion::samples_sse2(raw.data(), count, 1.0 / 256.0, 0.01, out.data, stores);
#endif
                benchmark::DoNotOptimize(out.data);
                benchmark::ClobberMemory();
                times[variant].push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
            }
        }
        printf("%lld\t%.1f", static_cast<long long>(n), static_cast<double>(count * sizeof(double)) / (1 << 20));
        for (std::vector<double>& t : times) {
            std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
            printf("\t%.3f", t[t.size() / 2] / static_cast<double>(count));
        }
        printf("\t%zu\n", rounds);
    }
    fflush(stdout);
}

// What a path moves per sample when its data is not in cache: raw bytes read, and each double written
// (8 bytes) plus, for a cached store, the line read for ownership first (8 bytes more). memcpy and memset
// are counted with cached stores (glibc switches to streaming stores above a size of its own choosing).
const char* bytesMoved(const std::string& name) {
    static const std::map<std::string, const char*> moved = {
        {"memcpy_output", "24"}, {"memset_output", "16"},
        {"dc222_int8_plain", "17"}, {"dc222_int8_sse2_cached", "17"}, {"dc222_int8_sse2_streaming", "9"},
        {"dc222_int8_dispatched", "17|9"}, {"dc440_int16_plain", "18"}, {"dc440_int16_sse2_cached", "18"},
        {"dc440_int16_sse2_streaming", "10"}, {"dc440_int16_dispatched", "18|10"},
        {"mso7104_levels_plain", "17"}, {"mso7104_levels_sse2_cached", "17"},
        {"mso7104_levels_sse2_streaming", "9"}, {"mso7104_levels_dispatched", "17|9"},
        {"tds2012_points", "17"}, {"dc222_int8_avx2_cached", "17"},
        {"dc222_int8_avx2_streaming", "9"}, {"dc440_int16_avx2_cached", "18"}, {"dc440_int16_avx2_streaming", "10"},
        {"mso7104_levels_avx2_cached", "17"}, {"mso7104_levels_avx2_streaming", "9"},
    };
    auto found = moved.find(name);
    return found == moved.end() ? "?" : found->second;
}

const char* kernelName(conversion::Kernel kernel) {
    switch (kernel) {
    case conversion::Kernel::plain: return "plain";
    case conversion::Kernel::sse2: return "sse2";
    case conversion::Kernel::avx2: return "avx2";
    }
    return "?";
}

// What the dispatch ("dispatched" above) chooses, on this processor and on others of this build's kind.
void printKernelChoice() {
    struct Processor {
        const char* name;
        bool sse2, avx2;
    };
#ifdef CONVERSION_AVX2_KERNELS
    const bool avx2 = conversion::processor_has_avx2();
#else
    const bool avx2 = false;
#endif
#ifdef CONVERSION_SSE2_KERNELS
    const bool sse2 = conversion::processor_has_sse2();
#else
    const bool sse2 = false;
#endif
    const Processor processors[] = {{"this processor", sse2, avx2}, {"with AVX2", true, true},
                                    {"SSE2 without AVX2", true, false}, {"without SSE2", false, false}};
    printf("\nkernel chosen (cached stores | streaming stores):");
    for (const Processor& p : processors) {
        printf(" %s %s | %s;", p.name, kernelName(conversion::kernel_for(p.sse2, p.avx2, conversion::Stores::cached)),
               kernelName(conversion::kernel_for(p.sse2, p.avx2, conversion::Stores::streaming)));
    }
    printf("\n");
}

// Prints as the console does, and keeps each run's time per iteration for the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median of the repetitions (or the one run, when there is one).
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.iterations == 0 || run.error_occurred || !(median || single)) continue;
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            times_[run.run_name.function_name][strtol(run.run_name.args.c_str(), nullptr, 10)] = seconds;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto memcpy_times = times_.find("memcpy_output");
        auto memset_times = times_.find("memset_output");
        if (memcpy_times == times_.end() || memset_times == times_.end()) return;
        printf("\nstreaming threshold: %zu bytes of output (%zu samples)\n", conversion::streaming_threshold_bytes,
               conversion::streaming_threshold_bytes / sizeof(double));
        printKernelChoice();
        printf("\npath\tsamples\tns_per_sample\tGB_per_s_out\t÷memcpy\t÷memset\tbytes_moved_per_sample\n");
        for (const auto& kernel : times_) {
            for (const auto& size : kernel.second) {
                double samples = static_cast<double>(size.first);
                auto by_memcpy = memcpy_times->second.find(size.first);
                auto by_memset = memset_times->second.find(size.first);
                printf("%s\t%ld\t%.3f\t%.2f\t", kernel.first.c_str(), size.first, size.second * 1e9 / samples,
                       samples * sizeof(double) / size.second / 1e9);
                if (by_memcpy != memcpy_times->second.end() && by_memset != memset_times->second.end()) {
                    printf("%.2f\t%.2f\t", size.second / by_memcpy->second, size.second / by_memset->second);
                } else {
                    printf("-\t-\t");
                }
                printf("%s\n", bytesMoved(kernel.first));
            }
        }
        fflush(stdout);
    }

private:
    std::map<std::string, std::map<long, double>> times_;
};

// In the first-level cache, in the second (65,536 samples: 512 KiB of doubles), in the third, and out of
// every cache (4,194,304 and 10,000,000 samples: 32 MiB and 80 MB of doubles besides their raw values).
const int64_t sizes[] = {1000, 10000, 65536, 1000000, 4194304, 10000000};

// From 256 KiB to 128 MiB of output, a factor of two apart, with the points between them where cached and
// streaming stores cross on this machine (12 to 48 MiB).
std::vector<int64_t> sweepSizes() {
    std::vector<int64_t> sweep;
    for (int64_t n = int64_t{1} << 15; n <= int64_t{1} << 24; n *= 2) {
        sweep.push_back(n);
        if (n >= int64_t{1} << 20 && n <= int64_t{1} << 22) sweep.push_back(n + n / 2);
    }
    return sweep;
}

struct Entry {
    const char* name;
    void (*function)(benchmark::State&);
};

const Entry entries[] = {
    {"memcpy_output", memcpyOutput},
    {"memset_output", memsetOutput},
    {"dc222_int8_plain", digitizerSamples<int8_t, Path::plain>},
    {"dc222_int8_sse2_cached", digitizerSamples<int8_t, Path::sse2_cached>},
    {"dc222_int8_sse2_streaming", digitizerSamples<int8_t, Path::sse2_streaming>},
    {"dc222_int8_avx2_cached", digitizerSamples<int8_t, Path::avx2_cached>},
    {"dc222_int8_avx2_streaming", digitizerSamples<int8_t, Path::avx2_streaming>},
    {"dc222_int8_dispatched", digitizerSamples<int8_t, Path::dispatched>},
    {"dc440_int16_plain", digitizerSamples<int16_t, Path::plain>},
    {"dc440_int16_sse2_cached", digitizerSamples<int16_t, Path::sse2_cached>},
    {"dc440_int16_sse2_streaming", digitizerSamples<int16_t, Path::sse2_streaming>},
    {"dc440_int16_avx2_cached", digitizerSamples<int16_t, Path::avx2_cached>},
    {"dc440_int16_avx2_streaming", digitizerSamples<int16_t, Path::avx2_streaming>},
    {"dc440_int16_dispatched", digitizerSamples<int16_t, Path::dispatched>},
    {"mso7104_levels_plain", mso7104Levels<Path::plain>},
    {"mso7104_levels_sse2_cached", mso7104Levels<Path::sse2_cached>},
    {"mso7104_levels_sse2_streaming", mso7104Levels<Path::sse2_streaming>},
    {"mso7104_levels_avx2_cached", mso7104Levels<Path::avx2_cached>},
    {"mso7104_levels_avx2_streaming", mso7104Levels<Path::avx2_streaming>},
    {"mso7104_levels_dispatched", mso7104Levels<Path::dispatched>},
    {"tds2012_points", tds2012Points},
};

// Every figure is the median of five runs: the machine may be shared.
void registerAll() {
    for (const Entry& entry : entries) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(entry.name, entry.function);
        for (int64_t n : sizes) b->Arg(n);
        b->Repetitions(5)->ReportAggregatesOnly(true);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    thresholdPairs(sweepSizes());
    return 0;
}
