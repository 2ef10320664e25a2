// The conversion kernels of the bridges against a memcpy of the same output size, from 1e3 to 1e7 samples.
// Every benchmark reports bytes of output (doubles) per second; the table printed at the end divides each
// kernel's time by the memcpy time of the same size, measured in the same run.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

void setOutputBytes(benchmark::State& state, size_t count) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count * sizeof(double)));
}

void memcpyOutput(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<double> from(count, 1.5);
    std::vector<double> to(count);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), count * sizeof(double));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

template <class Raw>
void digitizerSamples(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<Raw> raw = rawRamp<Raw>(count);
    std::vector<double> out(count);
    double gain = 1.0 / 256.0;
    double offset = 0.01;
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.data());
        convertDigitizerSamples(raw.data(), count, gain, offset, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

void mso7104Levels(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> levels = rawRamp<uint8_t>(count);
    std::vector<double> out(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(levels.data());
        convertPreambleLevels(levels.data(), count, 0.004, -0.1, 128.0, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

// The TDS2012 bridge converts one point per read; here the points come from memory, one call per point.
void tds2012Points(benchmark::State& state) {
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<int8_t> points = rawRamp<int8_t>(count);
    std::vector<double> out(count);
    float yoffset = 3.0f;
    float ymult = 0.04f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(points.data());
        for (size_t i = 0; i < count; ++i) out[i] = convertCurvePoint(points[i], yoffset, ymult);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setOutputBytes(state, count);
}

// Prints as the console does, and keeps each run's time per iteration for the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            size_t slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            times_[name.substr(0, slash)][strtol(name.c_str() + slash + 1, nullptr, 10)] = seconds;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto memcpy_times = times_.find("memcpy_output");
        if (memcpy_times == times_.end()) return;
        printf("\nkernel\tsamples\tns_per_sample\tGB_per_s_out\tratio_to_memcpy\n");
        for (const auto& kernel : times_) {
            for (const auto& size : kernel.second) {
                auto reference = memcpy_times->second.find(size.first);
                if (reference == memcpy_times->second.end()) continue;
                double samples = static_cast<double>(size.first);
                printf("%s\t%ld\t%.3f\t%.2f\t%.2f\n", kernel.first.c_str(), size.first, size.second * 1e9 / samples,
                       samples * sizeof(double) / size.second / 1e9, size.second / reference->second);
            }
        }
        fflush(stdout);
    }

private:
    std::map<std::string, std::map<long, double>> times_;
};

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n = 1000; n <= 10000000; n *= 10) b->Arg(n);
}

}  // namespace

BENCHMARK(memcpyOutput)->Name("memcpy_output")->Apply(sizes);
BENCHMARK(digitizerSamples<int8_t>)->Name("dc222_int8")->Apply(sizes);
BENCHMARK(digitizerSamples<int16_t>)->Name("dc440_int16")->Apply(sizes);
BENCHMARK(tds2012Points)->Name("tds2012_points")->Apply(sizes);
BENCHMARK(mso7104Levels)->Name("mso7104_levels")->Apply(sizes);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
