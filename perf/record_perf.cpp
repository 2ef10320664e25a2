// The recorder's cost per call: the driver calls that the bridges make, each through the simulated driver
// directly and through the recording driver in front of it, in alternating rounds of one process. Prints ns
// per call of each and their ratio; the recording goes to a new file in the system's temporary folder, which
// is removed at the end.
// usage: record_perf SIMULATED_FOLDER RECORD_FOLDER
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../drivers/aqdrv4.h"
#include "../drivers/visa.h"

namespace {

void* open_library(const std::string& path) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        fprintf(stderr, "record_perf: %s\n", dlerror());
        exit(1);
    }
    return library;
}

template <class Function>
Function symbol(void* library, const char* name) {
    Function function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        fprintf(stderr, "record_perf: no %s\n", name);
        exit(1);
    }
    return function;
}

// The digitizer calls of a bridge's read, from one library.
struct Digitizer {
    decltype(&AcqrsD1_InitWithOptions) init;
    decltype(&AcqrsD1_configMemory) configMemory;
    decltype(&AcqrsD1_configVertical) configVertical;
    decltype(&AcqrsD1_acquire) acquire;
    decltype(&AcqrsD1_waitForEndOfAcquisition) wait;
    decltype(&AcqrsD1_forceTrig) forceTrig;
    decltype(&AcqrsD1_getInstrumentInfo) info;
    decltype(&AcqrsD1_getMemory) getMemory;
    decltype(&AcqrsD1_readData) readData;

    explicit Digitizer(void* l)
        : init(symbol<decltype(init)>(l, "AcqrsD1_InitWithOptions")),
          configMemory(symbol<decltype(configMemory)>(l, "AcqrsD1_configMemory")),
          configVertical(symbol<decltype(configVertical)>(l, "AcqrsD1_configVertical")),
          acquire(symbol<decltype(acquire)>(l, "AcqrsD1_acquire")),
          wait(symbol<decltype(wait)>(l, "AcqrsD1_waitForEndOfAcquisition")),
          forceTrig(symbol<decltype(forceTrig)>(l, "AcqrsD1_forceTrig")),
          info(symbol<decltype(info)>(l, "AcqrsD1_getInstrumentInfo")),
          getMemory(symbol<decltype(getMemory)>(l, "AcqrsD1_getMemory")),
          readData(symbol<decltype(readData)>(l, "AcqrsD1_readData")) {}
};

// The VISA calls of a bridge's identification query, from one library.
struct Visa {
    decltype(&viOpenDefaultRM) openDefaultRM;
    decltype(&viFindRsrc) findRsrc;
    decltype(&viOpen) open;
    ViStatus(DRIVER_CDECL* queryf)(ViSession, const ViChar*, const ViChar*, ...);

    explicit Visa(void* l)
        : openDefaultRM(symbol<decltype(openDefaultRM)>(l, "viOpenDefaultRM")),
          findRsrc(symbol<decltype(findRsrc)>(l, "viFindRsrc")),
          open(symbol<decltype(open)>(l, "viOpen")),
          queryf(symbol<decltype(queryf)>(l, "viQueryf")) {}
};

// A bridge's read of samples x 1 on channel 1: acquire, wait, the two queries, the read. Five calls.
ViStatus read_cycle(const Digitizer& d, ViSession session, ViInt32 samples, std::vector<unsigned char>& raw) {
    ViStatus status = d.acquire(session);
    if (status >= 0 && d.wait(session, 1000) < 0) status = d.forceTrig(session);
    ViInt32 pad = 0, nominal = 0, segments = 0;
    if (status >= 0) status = d.info(session, "TbSegmentPad", &pad);
    if (status >= 0) status = d.getMemory(session, &nominal, &segments);
    if (status < 0) return status;
    size_t bytes = static_cast<size_t>(nominal + pad) * 2 * 2;
    if (raw.size() < bytes) raw.resize(bytes);
    AqReadParameters request{};
    request.dataType = 1;
    request.readMode = 1;
    request.nbrSegments = 1;
    request.nbrSamplesInSeg = samples;
    request.segmentOffset = samples;
    request.dataArraySize = static_cast<ViInt32>(bytes);
    request.segDescArraySize = sizeof(AqSegmentDescriptor);
    AqDataDescriptor descriptor{};
    AqSegmentDescriptor segment{};
    return d.readData(session, 1, &request, raw.data(), &descriptor, &segment);
}

// The median over rounds of the ns per call of each way, the rounds alternating between them.
struct Figures {
    double direct;
    double recorded;
};

Figures measure(int calls_per_repeat, int repeats, const std::function<void(bool recorded)>& run) {
    const int rounds = 15;
    std::vector<double> direct, recorded;
    run(false);
    run(true);
    for (int r = 0; r < rounds; ++r) {
        for (int way = 0; way < 2; ++way) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < repeats; ++i) run(way == 1);
            double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            (way == 1 ? recorded : direct).push_back(ns / repeats / calls_per_repeat);
        }
    }
    std::sort(direct.begin(), direct.end());
    std::sort(recorded.begin(), recorded.end());
    return {direct[rounds / 2], recorded[rounds / 2]};
}

void print(const char* what, const Figures& f) {
    printf("%-44s %12.0f %12.0f %12.0f %8.2f\n", what, f.direct, f.recorded, f.recorded - f.direct, f.recorded / f.direct);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: record_perf SIMULATED_FOLDER RECORD_FOLDER\n");
        return 2;
    }
    std::string simulated = argv[1];
    std::string recorders = argv[2];
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/record_perf.XXXXXX";
    if (mkdtemp(&folder[0]) == nullptr) {
        perror("record_perf: mkdtemp");
        return 1;
    }
    std::string aq_recording = folder + "/aqdrv4.rec";
    std::string visa_recording = folder + "/visa.rec";

    printf("%-44s %12s %12s %12s %8s\n", "ns", "direct", "recorded", "difference", "ratio");

    // The digitizer: the recorder loads the simulated driver by its path, the direct calls go to the same one.
    setenv("INSTRUMENT_RECORD_DRIVER", (simulated + "/libAqDrv4.so").c_str(), 1);
    setenv("INSTRUMENT_RECORD", aq_recording.c_str(), 1);
    Digitizer recorded(open_library(recorders + "/libAqDrv4.so"));
    Digitizer direct(open_library(simulated + "/libAqDrv4.so"));
    // The simulated digitizer's plain fill in place of its signal, so that its own share of a read stays small.
    symbol<void (*)(int32_t)>(open_library(simulated + "/libAqDrv4.so"), "aqsim_set_plain_signal")(1);
    ViSession session = 0;
    if (recorded.init("PCI::BUS29::SLOT14", 0, 0, "", &session) < 0) {
        fprintf(stderr, "record_perf: no simulated DC440\n");
        return 1;
    }
    std::vector<unsigned char> raw;
    ViInt32 nominal = 0, segments = 0;
    print("AcqrsD1_getMemory", measure(1, 5000, [&](bool way) { (way ? recorded : direct).getMemory(session, &nominal, &segments); }));
    for (ViInt32 samples : {100, 10000, 100000}) {
        direct.configMemory(session, samples, 1);
        direct.configVertical(session, 1, 1.0, 0.0, 3, 0);
        int repeats = samples >= 100000 ? 5 : samples >= 10000 ? 50 : 2000;
        Figures f = measure(1, repeats, [&](bool way) {
            if (read_cycle(way ? recorded : direct, session, samples, raw) < 0) {
                fprintf(stderr, "record_perf: a read failed\n");
                exit(1);
            }
        });
        std::string what = "digitizer read of " + std::to_string(samples) + " x 16 bit (5 calls)";
        print(what.c_str(), f);
    }

    // VISA: the identification query of an oscilloscope, its reply into a text.
    setenv("INSTRUMENT_RECORD_DRIVER", (simulated + "/libvisa.so").c_str(), 1);
    setenv("INSTRUMENT_RECORD", visa_recording.c_str(), 1);
    Visa visa_recorded(open_library(recorders + "/libvisa.so"));
    Visa visa_direct(open_library(simulated + "/libvisa.so"));
    ViSession rm = 0, vi = 0;
    ViFindList list = 0;
    ViUInt32 count = 0;
    ViChar resource[256] = {};
    if (visa_recorded.openDefaultRM(&rm) < 0 || visa_recorded.findRsrc(rm, "USB?*INSTR", &list, &count, resource) < 0 ||
        visa_recorded.open(rm, resource, 0, 2000, &vi) < 0) {
        fprintf(stderr, "record_perf: no simulated oscilloscope\n");
        return 1;
    }
    ViChar reply[256];
    Figures q = measure(1, 2000, [&](bool way) {
        if ((way ? visa_recorded : visa_direct).queryf(vi, "*IDN?\n", "%t", reply) < 0) {
            fprintf(stderr, "record_perf: the query failed\n");
            exit(1);
        }
    });
    print("viQueryf *IDN? into %t", q);

    struct stat a {}, v {};
    stat(aq_recording.c_str(), &a);
    stat(visa_recording.c_str(), &v);
    printf("recordings written: %lld and %lld bytes\n", static_cast<long long>(a.st_size), static_cast<long long>(v.st_size));
    unlink(aq_recording.c_str());
    unlink(visa_recording.c_str());
    rmdir(folder.c_str());
    return 0;
}
