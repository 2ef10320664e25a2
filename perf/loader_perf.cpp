// The simulated drivers' loaders on large inputs: the recording reader on a line of many fields and on a DC440's
// whole memory read as one line (a file, read a piece at a time), the bench loader and the fault switches on
// long lists of faults, and the nesting check on a key 20,000 deep. Prints each time and its share per item:
// a time linear in the size shows as a flat last column. Each figure is the best of three runs.
// usage: loader_perf
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "../sim/core/bench.h"
#include "../sim/core/fault_switches.h"
#include "../sim/core/replay.h"

namespace {

double best_seconds(const std::function<void()>& run) {
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void print(const char* what, long items, const char* item, double seconds) {
    printf("%-44s %9ld %-7s %10.3f ms %10.1f ns/%s\n", what, items, item, seconds * 1e3, seconds * 1e9 / items, item);
}

void fail(const std::string& why) {
    fprintf(stderr, "loader_perf: %s\n", why.c_str());
    exit(1);
}

const std::string header = "instrument-recording 1 driver=\"libAqDrv4.so\"\n";

void fields(long count) {
    std::string line = "1 AcqrsD1_readData status=0 ns=1 in";
    for (long i = 0; i < count; ++i) line += " f" + std::to_string(i) + "=" + std::to_string(i);
    std::string text = header + line + " out\n";
    double seconds = best_seconds([&] {
        simcore::replay::Loaded loaded = simcore::replay::parse(text, "fields.rec");
        if (!loaded.recording) fail(loaded.error);
    });
    print("recording: a line of fields", count, "field", seconds);
}

std::string faults_text(long count) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += "[[aqdrv4.fault]]\nfunction = \"AcqrsD1_readData\"\nstatus = -1074118640\nnth = " +
                std::to_string(i + 1) + "\n";
    }
    return text;
}

void faults(long count) {
    std::string text = faults_text(count);
    simcore::bench::Loaded loaded;
    double seconds = best_seconds([&] {
        loaded = simcore::bench::parse(text, "faults.toml");
        if (!loaded.bench) fail(loaded.error);
    });
    print("bench file: [[aqdrv4.fault]] entries", count, "fault", seconds);
    // As the simulated digitizer driver sets them from the bench, and fires each.
    seconds = best_seconds([&] {
        simcore::FaultSwitches switches({"AcqrsD1_readData"});
        for (const simcore::bench::Fault& fault : loaded.bench->aqdrv4_faults) {
            switches.fail("AcqrsD1_readData", fault.status, fault.nth);
        }
        for (long i = 0; i < count; ++i) {
            if (!switches.on_call("AcqrsD1_readData")) fail("a fault did not fire");
        }
    });
    print("fault switches: set, then each fired", count, "fault", seconds);
}

void deep_key() {
    std::string text = "x";
    for (int i = 1; i < 20000; ++i) text += ".a";
    text += " = 1\n";
    double seconds = best_seconds([&] {
        if (simcore::bench::parse(text, "deep.toml").bench) fail("a key 20,000 deep was taken");
    });
    print("bench file: a key 20,000 deep, refused", 1, "file", seconds);
}

long peak_kib() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The raw samples of a DC440's whole memory (32 Mi samples, 64 MiB) in one read's line: 128 MiB of hex.
void whole_memory() {
    const long bytes = 64L << 20;
    std::string path = std::string(P_tmpdir) + "/loader_perf_" + std::to_string(getpid()) + ".rec";
    {
        std::ofstream out(path, std::ios::binary);
        out << header << "1 AcqrsD1_readData status=0 ns=1 in instrument=1 channel=1 out rawData=hex:";
        std::string piece;
        for (int i = 0; i < 4096; ++i) piece += "0f1e";
        for (long written = 0; written < bytes; written += static_cast<long>(piece.size() / 2)) out << piece;
        out << "\n";
        if (!out) fail("cannot write " + path);
    }
    long before = peak_kib();
    double seconds = best_seconds([&] {
        simcore::replay::Loaded loaded = simcore::replay::load_file(path);
        if (!loaded.recording) fail(loaded.error);
    });
    unlink(path.c_str());
    print("recording file: a DC440's whole memory as hex", bytes, "byte", seconds);
    printf("%-44s %9ld MiB (the process before it: %ld MiB)\n", "  its peak resident memory", peak_kib() >> 10,
           before >> 10);
}

}  // namespace

int main() {
    // First, while the process is small: its peak is the reader's.
    whole_memory();
    for (long count : {25000L, 50000L, 100000L, 200000L, 400000L}) fields(count);
    for (long count : {30000L, 100000L, 300000L}) faults(count);
    deep_key();
    return 0;
}
