// Loads one bridge DLL beside its simulated driver, finds every native of its Java classes (both names on
// 32-bit x86, at one address), and drives its main paths through minijni: initialization with its two
// callbacks, a configuration whose injected driver failure raises DeviceException with the driver's text,
// an acquisition whose doubles are computed here from what the simulator was told, and close. Built once
// per bridge, against the bridge's bridge_natives.h (the javac -h declarations of its natives) and
// bridge_facts.h (its row of the bridge table), with WINE_DIGITIZER or WINE_OSCILLOSCOPE for its driver family. Built for Linux too, where it loads the shared
// libraries of the same names, so that the same dialogue is recorded and replayed on both systems.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../drivers/linkage.h"
#include "../../drivers/vitypes.h"
#include "bridge_facts.h"
#include "bridge_natives.h"
#include "minijni.h"

namespace {

int failures = 0;
int checks = 0;

void check(bool ok, const std::string& what) {
    ++checks;
    if (!ok) {
        ++failures;
        printf("FAIL %s\n", what.c_str());
    }
}

const char* const device_exception = "tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException";

// What a simulated driver gives as the text of a refused bench, after the file's name, for each case of a bench
// that it must refuse: a key misspelt, a folder in place of the file, a key nested 20,000 deep; empty for a
// bench that it builds.
std::string refusal_of(const std::string& bench) {
    if (bench == "refused") return ":6: digitizer[1].chanels: is not a key of this table (did you mean channels?)";
    if (bench == "folder") return ":0: the bench file is a folder, not a regular file";
    if (bench == "deep-key") {
        return ":2: nested more than 32 levels deep (table headers, dotted keys, arrays and inline tables together)";
    }
    return "";
}

#if defined(_WIN32) && !defined(_WIN64)
constexpr bool decorated = true;
#else
constexpr bool decorated = false;
#endif

// The loader's few calls, and the files' names, on either system.
#if defined(_WIN32)
typedef HMODULE Library;
const char* const running_on = "under Wine";
const char* const bridge_file = BRIDGE_LIBRARY ".dll";
const char* const digitizer_driver = decorated ? "AqDrv4.dll" : "AqDrv4_x64.dll";
const char* const visa_driver = "VISA32.dll";

Library open_library(const char* path) {
    return LoadLibraryA(path);
}

// As a recording driver loads the real one.
Library open_driver(const char* path) {
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

Library loaded(const char* name) {
    return GetModuleHandleA(name);
}

void* find_symbol(Library library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}

std::string load_error() {
    return "error " + std::to_string(GetLastError());
}

std::string system_folder() {
    char folder[MAX_PATH];
    UINT size = GetSystemDirectoryA(folder, MAX_PATH);
    return size == 0 || size >= MAX_PATH ? std::string() : folder;
}
#else
typedef void* Library;
const char* const running_on = "on Linux";
const char* const bridge_file = "lib" BRIDGE_LIBRARY ".so";
const char* const digitizer_driver = "libAqDrv4.so";
const char* const visa_driver = "libvisa.so";

Library open_library(const char* path) {
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

Library open_driver(const char* path) {
#if defined(RECORD_NO_DEEPBIND)
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
}

Library loaded(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_NOLOAD);
}

void* find_symbol(Library library, const char* name) {
    return dlsym(library, name);
}

std::string load_error() {
    const char* error = dlerror();
    return error == nullptr ? "no error" : error;
}

std::string system_folder() {
    return "";
}
#endif

// What the arguments of a native take on the 32-bit x86 stack, the N of its NAME@N: each parameter that
// javac declares, rounded up to 4 bytes.
template <class R, class... A>
constexpr int argument_bytes(R(JNICALL*)(A...)) {
    return (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
}

// A native found under its plain name, and on 32-bit x86 also under NAME@BYTES at the same address.
template <class F>
F entry(Library bridge, const char* name) {
    void* plain = find_symbol(bridge, name);
    check(plain != nullptr, std::string("export ") + name);
    if (decorated) {
        std::string with_bytes = std::string(name) + "@" + std::to_string(argument_bytes(static_cast<F>(nullptr)));
        void* alias = find_symbol(bridge, with_bytes.c_str());
        check(alias != nullptr, "export " + with_bytes);
        check(alias == plain, with_bytes + " is the same function as " + name);
    }
    if (plain == nullptr) {
        printf("FAIL cannot go on without %s\n", name);
        exit(1);
    }
    F typed;
    static_assert(sizeof typed == sizeof plain, "function pointers of one size");
    memcpy(&typed, &plain, sizeof typed);
    return typed;
}

// The native of that JNI name, typed as javac declares it: NATIVE(DEVICE_JNI(nativeClose)).
#define NATIVE(name) NATIVE_NAMED(name)
#define NATIVE_NAMED(name) entry<decltype(&name)>(bridge, #name)

// Every native of the bridge's Java classes, whether the harness calls it or not.
void findEveryNative(Library bridge) {
#define FIND_NATIVE(name) entry<decltype(&name)>(bridge, #name);
    BRIDGE_NATIVES(FIND_NATIVE)
#undef FIND_NATIVE
}

// Where the simulated driver is when a recording driver stands in front of it (--driver=PATH, or
// --driver=system for the system folder): the bridge's import of that name is the recorder.
std::string driver_option;

Library simulated_driver(const char* name) {
    Library imported = loaded(name);
    if (driver_option.empty()) return imported;
    std::string path = driver_option;
    if (path == "system") path = system_folder() + "\\" + name;
    // The recorder loads it at the bridge's first call, by this path: the loader gives it this module then.
    Library driver = open_driver(path.c_str());
    if (driver == nullptr) printf("FAIL cannot load the simulated driver %s\n", path.c_str());
    return driver;
}

// A whole file, or empty.
std::string read_file(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    fclose(file);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The recording that --recording=PATH names against what the simulated driver received, call by call: one
// record per call, of the same function, with the same status, in the same order.
struct Received {
    std::string function;
    ViStatus status;
};

std::vector<Received> received;

std::vector<std::string> checkRecording(const std::string& path, const char* driver_file) {
    std::vector<std::string> lines = lines_of(read_file(path));
    check(!lines.empty() && lines[0] == std::string("instrument-recording 1 driver=\"") + driver_file + "\"",
          "the recording's first line names the format and " + std::string(driver_file) + ": " +
              (lines.empty() ? std::string("no line") : lines[0]));
    if (lines.empty()) return lines;
    lines.erase(lines.begin());
    check(lines.size() == received.size(), std::to_string(lines.size()) + " records for " +
                                              std::to_string(received.size()) + " calls the driver received");
    for (size_t i = 0; i < lines.size() && i < received.size(); ++i) {
        std::string expected = std::to_string(i + 1) + " " + received[i].function + " status=" +
                               std::to_string(received[i].status) + " ns=";
        check(lines[i].compare(0, expected.size(), expected) == 0,
              "record " + std::to_string(i + 1) + " is '" + lines[i].substr(0, 120) + "', expected '" + expected + "'");
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string recording_option;
// Under a replay (INSTRUMENT_REPLAY, --replay) the recording is the bench: the harness's steering of the
// simulator does nothing, and what it asserts comes from the recorded session, which this harness held
// with the same steering.
bool replaying = false;

template <class F>
F function(Library module, const char* name) {
    void* found = find_symbol(module, name);
    if (found == nullptr) {
        printf("FAIL the simulated driver does not export %s\n", name);
        exit(1);
    }
    F typed;
    static_assert(sizeof typed == sizeof found, "function pointers of one size");
    memcpy(&typed, &found, sizeof typed);
    return typed;
}

// The Java side of one bridge: its device object and the classes the bridge looks up.
struct Java {
    minijni::Env jni;
    JNIEnv* env = jni.env();
    jobject device;

    Java() {
        jni.defineClass(device_exception);
        jni.defineMethod(DEVICE_CLASS_NAME, "setDescription", "(Ljava/lang/String;)V");
        jni.defineMethod(DEVICE_CLASS_NAME, "setChannels", "(I)V");
        device = jni.newObject(DEVICE_CLASS_NAME);
    }

    // An object of another class of the bridge.
    jobject object(const char* class_name) {
        jni.defineClass(class_name);
        return jni.newObject(class_name);
    }

    // The callbacks of one nativeInitialize: setDescription(description), then setChannels(channels).
    void expectDescribed(const std::string& description, long long channels) {
        const std::vector<minijni::Call>& calls = jni.calls();
        check(calls.size() == 2, "two callbacks, got " + std::to_string(calls.size()));
        if (calls.size() != 2) return;
        check(calls[0].method == "setDescription" && calls[0].arguments.size() == 1, "setDescription first");
        check(calls[0].arguments[0].text == description,
              "description '" + calls[0].arguments[0].text + "', expected '" + description + "'");
        check(calls[1].method == "setChannels" && calls[1].arguments.size() == 1, "setChannels second");
        check(channels < 0 || calls[1].arguments[0].integer == channels,
              "channels " + std::to_string(calls[1].arguments[0].integer) + ", expected " + std::to_string(channels));
        jni.clearCalls();
    }

    void expectDeviceException(const std::string& message, const std::string& what) {
        check(jni.pendingClass() == device_exception, what + ": DeviceException pending, got '" + jni.pendingClass() + "'");
        check(jni.pendingMessage() == message, what + ": message '" + jni.pendingMessage() + "', expected '" + message + "'");
        jni.clearPending();
    }

    void expectNothingPending(const std::string& what) {
        check(!jni.pending(), what + ": nothing pending, got " + jni.pendingClass() + " '" + jni.pendingMessage() + "'");
        jni.clearPending();
        check(jni.outstandingElements() == 0 && !jni.inCritical(), what + ": every element buffer released");
    }

    void expectDoubles(jobject array, const std::vector<double>& expected, const std::string& what) {
        check(array != nullptr, what + ": an array");
        if (array == nullptr) return;
        std::vector<double> got = jni.doubles(array);
        check(got.size() == expected.size(),
              what + ": " + std::to_string(got.size()) + " values, expected " + std::to_string(expected.size()));
        size_t wrong = 0;
        for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
            if (got[i] != expected[i] && wrong++ < 3)
                check(false, what + ": value " + std::to_string(i) + " is " + std::to_string(got[i]) + ", expected " +
                                 std::to_string(expected[i]));
        }
    }
};

#if defined(WINE_DIGITIZER)

// Digitizers, through the simulated AqDrv4.
using AqStatus = ViStatus;
struct AqSim {
    void(DRIVER_CDECL* reset)();
    void(DRIVER_CDECL* remove_all)();
    int32_t(DRIVER_CDECL* set_name)(const char*, const char*);
    int32_t(DRIVER_CDECL* fail)(const char*, ViStatus, int32_t);
    void(DRIVER_CDECL* clear_faults)();
    void(DRIVER_CDECL* set_gain_offset)(double, double);
    int32_t(DRIVER_CDECL* set_raw)(const int32_t*, int32_t);
    void(DRIVER_CDECL* error_text)(ViStatus, char*);
    int32_t(DRIVER_CDECL* log_count)();
    const char*(DRIVER_CDECL* log_entry)(int32_t);
    ViStatus(DRIVER_CDECL* log_status)(int32_t);
    AqStatus(DRIVER_CALL* init)(const char*, ViBoolean, ViBoolean, const char*, ViSession*);
    AqStatus(DRIVER_CALL* channels)(ViSession, ViInt32*);
    AqStatus(DRIVER_CALL* close_all)();
};

// Where the digitizer bridge finds its digitizer, and the width of its raw samples.
struct Digitizer {
    const char* bridge;
    const char* resource;
    int raw_bits;
};

const Digitizer digitizer_under_test = {BRIDGE_LIBRARY, BRIDGE_RESOURCE, BRIDGE_SAMPLE_BITS};

void steerNothing(AqSim& sim) {
    sim.reset = [] {};
    sim.remove_all = [] {};
    sim.set_name = [](const char*, const char*) -> int32_t { return 0; };
    sim.fail = [](const char*, ViStatus, int32_t) -> int32_t { return 0; };
    sim.clear_faults = [] {};
    sim.set_gain_offset = [](double, double) {};
    sim.set_raw = [](const int32_t*, int32_t) -> int32_t { return 0; };
}

// What the simulated driver received from the bridge, kept before the harness resets its log.
void keepLog(const AqSim& sim) {
    for (int32_t i = 0; i < sim.log_count(); ++i) {
        std::string line = sim.log_entry(i);
        received.push_back({line.substr(0, line.find(' ')), sim.log_status(i)});
    }
}

void testDigitizer(const Digitizer& model, Library bridge) {
    auto initialize = NATIVE(DEVICE_JNI(nativeInitialize));
    auto configure = NATIVE(DEVICE_JNI(nativeConfigure));
    auto get_data = NATIVE(DEVICE_JNI(nativeGetData));
    auto close = NATIVE(DEVICE_JNI(nativeClose));
    auto set_samples = NATIVE(DEVICE_JNI(nativeSetSamples));
    auto set_horizontal = NATIVE(DEVICE_JNI(nativeSetHorizontal));
    auto set_vertical = NATIVE(DIGITIZER_CHANNEL_JNI(nativeSetVertical));
    auto set_trigger = NATIVE(DIGITIZER_TRIGGER_JNI(nativeSetTrigger));

    Library driver = simulated_driver(digitizer_driver);
    check(driver != nullptr, "the bridge loaded its driver");
    if (driver == nullptr) return;
    AqSim sim;
    sim.reset = function<decltype(sim.reset)>(driver, "aqsim_reset");
    sim.remove_all = function<decltype(sim.remove_all)>(driver, "aqsim_remove_all");
    sim.set_name = function<decltype(sim.set_name)>(driver, "aqsim_set_name");
    sim.fail = function<decltype(sim.fail)>(driver, "aqsim_fail");
    sim.clear_faults = function<decltype(sim.clear_faults)>(driver, "aqsim_clear_faults");
    sim.set_gain_offset = function<decltype(sim.set_gain_offset)>(driver, "aqsim_set_gain_offset");
    sim.set_raw = function<decltype(sim.set_raw)>(driver, "aqsim_set_raw");
    sim.error_text = function<decltype(sim.error_text)>(driver, "aqsim_error_text");
    sim.log_count = function<decltype(sim.log_count)>(driver, "aqsim_log_count");
    sim.log_entry = function<decltype(sim.log_entry)>(driver, "aqsim_log_entry");
    sim.log_status = function<decltype(sim.log_status)>(driver, "aqsim_log_status");
    sim.init = function<decltype(sim.init)>(driver, decorated ? "_AcqrsD1_InitWithOptions@20" : "AcqrsD1_InitWithOptions");
    sim.channels = function<decltype(sim.channels)>(driver, decorated ? "_AcqrsD1_getNbrChannels@8" : "AcqrsD1_getNbrChannels");
    sim.close_all = function<decltype(sim.close_all)>(driver, decorated ? "_AcqrsD1_closeAll@0" : "AcqrsD1_closeAll");
    if (replaying) steerNothing(sim);

    Java java;
    JNIEnv* env = java.env;
    jobject channel = java.object(DIGITIZER_CHANNEL_CLASS_NAME);
    jobject trigger = java.object(DIGITIZER_TRIGGER_CLASS_NAME);

    // No digitizer: false, no callback, nothing raised.
    sim.reset();
    sim.remove_all();
    check(initialize(env, java.device) == JNI_FALSE, "nativeInitialize without a digitizer is false");
    check(java.jni.calls().empty(), "no callback without a digitizer");
    java.expectNothingPending("nativeInitialize without a digitizer");

    // The channel count as the driver itself reports it (a replay has only the bridge's calls to answer).
    keepLog(sim);
    sim.reset();
    ViSession own = 0;
    ViInt32 channels = -1;
    if (!replaying) {
        check(sim.init(model.resource, 0, 0, "", &own) >= 0 && sim.channels(own, &channels) >= 0 && channels > 0,
              "the driver reports the channel count");
        sim.close_all();
    }

    sim.reset();
    // The same on both systems, for a recording made on one to be replayed on the other.
    std::string name = std::string(model.bridge) + " under Wine";
    sim.set_name(model.resource, name.c_str());
    check(initialize(env, java.device) == JNI_TRUE, "nativeInitialize finds the digitizer");
    java.expectDescribed(name, channels);
    java.expectNothingPending("nativeInitialize");

    const jint samples = 200;
    const jint segments = 3;
    const ViStatus bad_parameter = static_cast<ViStatus>(0xBFFA4010);
    char text[256];
    sim.error_text(bad_parameter, text);
    sim.fail("AcqrsD1_configMemory", bad_parameter, 1);
    configure(env, java.device, samples, segments, 1e-8, 0.0);
    java.expectDeviceException(text, "nativeConfigure with a failing configMemory");

    configure(env, java.device, samples, segments, 1e-8, 0.0);
    java.expectNothingPending("nativeConfigure");
    set_samples(env, java.device, samples);
    java.expectNothingPending("nativeSetSamples");
    configure(env, java.device, samples, segments, 1e-8, 0.0);
    set_horizontal(env, java.device, 1e-8, 0.0);
    java.expectNothingPending("nativeSetHorizontal");
    set_vertical(env, channel, 1, 1.0, 0.0, 3, 0);
    java.expectNothingPending("nativeSetVertical");
    set_trigger(env, trigger, 0, 0, 0.0);
    java.expectNothingPending("nativeSetTrigger");

    // Raw values and gain/offset set through the simulator; volts = raw * gain - offset.
    std::vector<int32_t> raw(static_cast<size_t>(samples * segments));
    const int32_t span = model.raw_bits == 16 ? 30000 : 250;
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<int32_t>((i * 37) % span) - span / 2;
    const double gain = 0.0078125;
    const double offset = -0.25;
    sim.set_raw(raw.data(), static_cast<int32_t>(raw.size()));
    sim.set_gain_offset(gain, offset);
    std::vector<double> expected(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) expected[i] = static_cast<double>(raw[i]) * gain - offset;
    jdoubleArray waveform = get_data(env, java.device, 1, samples, segments, 1000);
    java.expectNothingPending("nativeGetData");
    java.expectDoubles(waveform, expected, "nativeGetData");

    sim.error_text(bad_parameter, text);
    sim.fail("AcqrsD1_readData", bad_parameter, 1);
    waveform = get_data(env, java.device, 1, samples, segments, 1000);
    check(waveform == nullptr, "a failed read returns no array");
    java.expectDeviceException(text, "nativeGetData with a failing readData");
    check(java.jni.outstandingElements() == 0, "a failed read leaves no element buffer lent");
    sim.clear_faults();

    check(close(env, java.device) == JNI_TRUE, "nativeClose");
    java.expectNothingPending("nativeClose");
    check(java.jni.calls().empty(), "no callback outside nativeInitialize");
    keepLog(sim);
    if (!recording_option.empty()) {
        std::vector<std::string> recorded = checkRecording(recording_option, digitizer_driver);
        // The raw samples of the read as the driver wrote them, little-endian, and the texts the bridge got.
        std::string bytes;
        for (int32_t value : raw) {
            bytes += static_cast<char>(value & 0xFF);
            if (model.raw_bits == 16) bytes += static_cast<char>((value >> 8) & 0xFF);
        }
        check(contains(recorded, " out rawData=hex:" + hex_of(bytes)), "the read's raw samples are recorded");
        check(contains(recorded, " vGain=0.0078125 vOffset=-0.25 "), "the read's gain and offset are recorded");
        // Texts of printable characters but '"' and '\\', which the recording writes as they are, quoted.
        check(contains(recorded, " name=\"" + name + "\" "), "the instrument's name is recorded");
        check(contains(recorded, " message=\"" + std::string(text) + "\""), "the driver's error text is recorded");
    }
}


// The digitizer bridge on a bench file's bench (INSTRUMENT_BENCH): "trigger-never" builds the three
// digitizers with a trigger that never comes; the others of refusal_of the driver must refuse with its reason.
void testDigitizerBench(const Digitizer& model, Library bridge, const std::string& expect) {
    auto initialize = NATIVE(DEVICE_JNI(nativeInitialize));
    Library driver = simulated_driver(digitizer_driver);
    check(driver != nullptr, "the bridge loaded its driver");
    if (driver == nullptr) return;
    using Init = AqStatus(DRIVER_CALL*)(const char*, ViBoolean, ViBoolean, const char*, ViSession*);
    using Acquire = AqStatus(DRIVER_CALL*)(ViSession);
    using Wait = AqStatus(DRIVER_CALL*)(ViSession, ViInt32);
    using Message = AqStatus(DRIVER_CALL*)(ViSession, ViStatus, ViChar*);
    auto init = function<Init>(driver, decorated ? "_AcqrsD1_InitWithOptions@20" : "AcqrsD1_InitWithOptions");
    auto acquire = function<Acquire>(driver, decorated ? "_AcqrsD1_acquire@4" : "AcqrsD1_acquire");
    auto wait = function<Wait>(driver, decorated ? "_AcqrsD1_waitForEndOfAcquisition@8" : "AcqrsD1_waitForEndOfAcquisition");
    auto message = function<Message>(driver, decorated ? "_AcqrsD1_errorMessage@12" : "AcqrsD1_errorMessage");
    Java java;
    JNIEnv* env = java.env;
    ViSession own = 0;
    if (!refusal_of(expect).empty()) {
        check(initialize(env, java.device) == JNI_FALSE, "nativeInitialize on a refused bench is false");
        java.expectNothingPending("nativeInitialize on a refused bench");
        const ViStatus refused = static_cast<ViStatus>(0xBFFA4040);
        check(init(model.resource, 0, 0, "", &own) == refused, "the driver refuses its first call");
        char text[256] = "";
        check(message(0, refused, text) == 0, "the refusal has a text");
        std::string expected = std::string(getenv("INSTRUMENT_BENCH")) + refusal_of(expect);
        check(expected == text, std::string("the refusal names the file, the line and why: ") + text);
        return;
    }
    check(initialize(env, java.device) == JNI_TRUE, "nativeInitialize finds the bench's digitizer");
    java.expectNothingPending("nativeInitialize");
    check(init(model.resource, 0, 0, "", &own) == 0, "the driver opens the bench's digitizer");
    check(acquire(own) == 0, "an acquisition starts");
    // The default level (0 %) triggers at once without the bench: this trigger never comes.
    check(wait(own, 10) == static_cast<ViStatus>(0xBFFA4900), "the trigger never comes: the wait times out");
}

#else

// Oscilloscopes, through the simulated VISA.
struct VisaSim {
    void(DRIVER_CDECL* reset)();
    int(DRIVER_CDECL* fail_call)(const char*, ViStatus, int);
    void(DRIVER_CDECL* clear_faults)();
    int(DRIVER_CDECL* override_reply)(const char*, const unsigned char*, size_t);
    void(DRIVER_CDECL* detach_all)();
    int(DRIVER_CDECL* attach)(const char*, const char*, char*, size_t);
    void(DRIVER_CDECL* status_text)(ViStatus, char*);
    size_t(DRIVER_CDECL* call_count)();
    int(DRIVER_CDECL* call)(size_t, char*, size_t, size_t*, ViStatus*);
};

void steerNothing(VisaSim& sim) {
    sim.reset = [] {};
    sim.fail_call = [](const char*, ViStatus, int) { return 0; };
    sim.clear_faults = [] {};
    sim.override_reply = [](const char*, const unsigned char*, size_t) { return 0; };
    sim.detach_all = [] {};
    sim.attach = [](const char*, const char*, char* resource, size_t) {
        resource[0] = '\0';
        return 0;
    };
}

void keepLog(const VisaSim& sim) {
    for (size_t i = 0; i < sim.call_count(); ++i) {
        char line[512];
        size_t length = 0;
        ViStatus status = 0;
        if (sim.call(i, line, sizeof line, &length, &status) == 0) {
            std::string text(line, length < sizeof line ? length : sizeof line - 1);
            std::string function = text.substr(0, text.find(' '));
            received.push_back({function, status});
        }
    }
}

// The last VISA calls, to show where a failing dialogue went wrong.
void showCalls(const VisaSim& sim, size_t last) {
    size_t count = sim.call_count();
    for (size_t i = count > last ? count - last : 0; i < count; ++i) {
        char line[512];
        size_t length = 0;
        ViStatus status = 0;
        if (sim.call(i, line, sizeof line, &length, &status) == 0)
            printf("  VISA call %lu: %s -> 0x%08lX\n", static_cast<unsigned long>(i), line,
                   static_cast<unsigned long>(static_cast<ViUInt32>(status)));
    }
}

void overrideReply(const VisaSim& sim, const char* command, const std::string& bytes) {
    check(sim.override_reply(command, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 0,
          std::string("override the reply to ") + command);
}

void testOscilloscope(Library bridge) {
#if defined(BRIDGE_COMMANDS_TEKTRONIX)
    const bool tektronix = true;
#else
    const bool tektronix = false;
#endif
    auto initialize = NATIVE(DEVICE_JNI(nativeInitialize));
    auto configure = NATIVE(DEVICE_JNI(nativeConfigure));
    auto get_data = NATIVE(DEVICE_JNI(nativeGetData));
    // nativeClose returns void or whether the sessions closed, as the class declares; its result is not asserted.
    auto close = NATIVE(DEVICE_JNI(nativeClose));

    Library driver = simulated_driver(visa_driver);
    check(driver != nullptr, "the bridge loaded VISA32.dll");
    if (driver == nullptr) return;
    VisaSim sim;
    sim.reset = function<decltype(sim.reset)>(driver, "visasim_reset");
    sim.fail_call = function<decltype(sim.fail_call)>(driver, "visasim_fail_call");
    sim.clear_faults = function<decltype(sim.clear_faults)>(driver, "visasim_clear_faults");
    sim.override_reply = function<decltype(sim.override_reply)>(driver, "visasim_override_reply");
    sim.detach_all = function<decltype(sim.detach_all)>(driver, "visasim_detach_all");
    sim.attach = function<decltype(sim.attach)>(driver, "visasim_attach");
    sim.status_text = function<decltype(sim.status_text)>(driver, "visasim_status_text");
    sim.call_count = function<decltype(sim.call_count)>(driver, "visasim_call_count");
    sim.call = function<decltype(sim.call)>(driver, "visasim_call");
    if (replaying) steerNothing(sim);

    Java java;
    JNIEnv* env = java.env;

    sim.reset();
    sim.detach_all();
    check(initialize(env, java.device) == JNI_FALSE, "nativeInitialize without an oscilloscope is false");
    check(java.jni.calls().empty(), "no callback without an oscilloscope");
    java.expectNothingPending("nativeInitialize without an oscilloscope");
    close(env, java.device);
    java.expectNothingPending("nativeClose after a failed nativeInitialize");

    // The bridge opens the first instrument on the bus: this model alone.
    keepLog(sim);
    sim.reset();
    sim.detach_all();
    char resource[256];
    check(sim.attach(BRIDGE_MODEL, "W1NE", resource, sizeof resource) == 0, "attach the oscilloscope");
    const std::string identity = tektronix ? "TEKTRONIX,TDS 2012,C0W1NE,CF:91.1CT FV:v22.11\n"
                                           : "AGILENT TECHNOLOGIES,MSO7104A,MY4W1NE,06.17.0001\n";
    overrideReply(sim, "*IDN?", identity);
    check(initialize(env, java.device) == JNI_TRUE, "nativeInitialize finds the oscilloscope");
    java.expectDescribed(identity, BRIDGE_CHANNELS);
    java.expectNothingPending("nativeInitialize");

    const ViStatus io_error = static_cast<ViStatus>(0xBFFF003E);
    char text[256];
    sim.status_text(io_error, text);
    sim.fail_call(tektronix ? "viPrintf" : "viClear", io_error, 1);
    configure(env, java.device);
    java.expectDeviceException(text, "nativeConfigure with a failing VISA call");
    configure(env, java.device);
    java.expectNothingPending("nativeConfigure");

    std::vector<double> expected;
    if (tektronix) {
        // Volts = (point - YOFF) * YMULT, with YOFF and YMULT read as single-precision floats.
        const std::string points = std::string("\x00\x7F\x80\xFF\x01\x0A\xF6\x40\xC0\x33", 10);
        overrideReply(sim, "HORIZONTAL:RECORDLENGTH?", "10\n");
        overrideReply(sim, "WFMPRE:YOFF?", "-2.5E0\n");
        overrideReply(sim, "WFMPRE:YMULT?", "4.0E-2\n");
        overrideReply(sim, "CURVE?", "#210" + points + "\n");
        const float yoff = -2.5f;
        const float ymult = 4.0e-2f;
        for (char point : points)
            expected.push_back((static_cast<double>(static_cast<int8_t>(point)) - static_cast<double>(yoff)) *
                               static_cast<double>(ymult));
    } else {
        // Volts = (level - y reference) * y increment + y origin, over the 1000 points asked for.
        overrideReply(sim, ":WAVEFORM:PREAMBLE?", "0,0,1000,1,1.0E-06,-5.0E-04,0,1.5625E-02,-2.5E-01,128\n");
        std::string block = "#800001000";
        for (int i = 0; i < 1000; ++i) {
            unsigned char level = static_cast<unsigned char>((i * 7) % 256);
            block.push_back(static_cast<char>(level));
            expected.push_back((static_cast<double>(level) - 128.0) * 1.5625e-2 + -2.5e-1);
        }
        overrideReply(sim, ":WAVEFORM:DATA?", block + "\n");
    }
    int failed_before = failures;
    jdoubleArray waveform = get_data(env, java.device, 1);
    java.expectNothingPending("nativeGetData");
    java.expectDoubles(waveform, expected, "nativeGetData");
    if (failures != failed_before) showCalls(sim, 12);

    sim.status_text(io_error, text);
    sim.fail_call("viScanf", io_error, 1);
    waveform = get_data(env, java.device, 1);
    check(waveform == nullptr, "a failed transfer returns no array");
    java.expectDeviceException(text, "nativeGetData with a failing viScanf");
    check(java.jni.outstandingElements() == 0, "a failed transfer leaves no element buffer lent");
    sim.clear_faults();

    close(env, java.device);
    java.expectNothingPending("nativeClose");
    check(java.jni.calls().empty(), "no callback outside nativeInitialize");
    keepLog(sim);
    if (!recording_option.empty()) {
        std::vector<std::string> recorded = checkRecording(recording_option, visa_driver);
        // The bytes of the curve or block, the identity and the status text, as the bridge read them.
        // Texts of printable characters but '"' and '\\' (the identity's newline written as \x0a).
        check(contains(recorded, "=\"" + identity.substr(0, identity.size() - 1) + "\\x0a\""), "the identity is recorded");
        std::string curve;
        if (tektronix) {
            curve = std::string("\x00\x7F\x80\xFF\x01\x0A\xF6\x40\xC0\x33", 10);
        } else {
            for (int i = 0; i < 1000; ++i) curve.push_back(static_cast<char>((i * 7) % 256));
        }
        // In one read (a block) or one read per byte (a curve read character by character).
        std::string bytes_read;
        for (const std::string& line : recorded) {
            if (line.find(" viScanf status=0 ") == std::string::npos) continue;
            for (size_t at = line.find("=hex:"); at != std::string::npos; at = line.find("=hex:", at + 5))
                bytes_read += line.substr(at + 5, line.find(' ', at) - at - 5);
        }
        check(bytes_read.find(hex_of(curve)) != std::string::npos, "the waveform's bytes are recorded");
        check(contains(recorded, " desc=\"" + std::string(text) + "\""), "the status text is recorded");
    }
}



// The oscilloscope bridge on a bench file's bench (INSTRUMENT_BENCH): "mso7104-first" lists the MSO7104
// before the TDS2012, which a bridge opens first; the others of refusal_of the library must refuse with its
// reason.
void testOscilloscopeBench(Library bridge, const std::string& expect) {
    auto initialize = NATIVE(DEVICE_JNI(nativeInitialize));
    Library driver = simulated_driver(visa_driver);
    check(driver != nullptr, "the bridge loaded VISA32.dll");
    if (driver == nullptr) return;
    VisaSim sim;
    sim.status_text = function<decltype(sim.status_text)>(driver, "visasim_status_text");
    sim.call_count = function<decltype(sim.call_count)>(driver, "visasim_call_count");
    sim.call = function<decltype(sim.call)>(driver, "visasim_call");
    Java java;
    JNIEnv* env = java.env;
    jboolean found = initialize(env, java.device);
    java.expectNothingPending("nativeInitialize");
    std::vector<std::string> lines;
    std::vector<ViStatus> statuses;
    for (size_t i = 0; i < sim.call_count(); ++i) {
        char line[512];
        size_t length = 0;
        ViStatus status = 0;
        if (sim.call(i, line, sizeof line, &length, &status) == 0) {
            lines.emplace_back(line, length < sizeof line ? length : sizeof line);
            statuses.push_back(status);
        }
    }
    if (!refusal_of(expect).empty()) {
        const ViStatus refused = static_cast<ViStatus>(0xBFFF0000);
        check(found == JNI_FALSE, "nativeInitialize on a refused bench is false");
        check(!lines.empty() && lines[0] == "viOpenDefaultRM" && statuses[0] == refused,
              "the resource manager is refused");
        char text[256] = "";
        sim.status_text(refused, text);
        std::string expected = std::string(getenv("INSTRUMENT_BENCH")) + refusal_of(expect);
        check(expected == text, std::string("the refusal names the file, the line and why: ") + text);
        return;
    }
    check(found == JNI_TRUE, "nativeInitialize finds an oscilloscope");
    check(lines.size() >= 3 && lines[2].find("USB0::0x0957::0x175D::MY47000001::INSTR") != std::string::npos,
          "the bridge opens the MSO7104 listed first: " + (lines.size() >= 3 ? lines[2] : std::string("no viOpen")));
    showCalls(sim, 0);
}

#endif

// A recording driver that has no real driver to forward to fails every call: the bridge finds no
// instrument, and raises nothing, each time it looks (the recorder says why once).
void testWithoutDriver(Library bridge) {
    auto initialize = NATIVE(DEVICE_JNI(nativeInitialize));
    Java java;
    for (int attempt = 0; attempt < 2; ++attempt) {
        check(initialize(java.env, java.device) == JNI_FALSE, "nativeInitialize without a real driver is false");
        check(java.jni.calls().empty(), "no callback without a real driver");
        java.expectNothingPending("nativeInitialize without a real driver");
    }
}

}  // namespace

// With no argument the bridge is loaded by its name, from the program's folder; with a path, by that full
// path, as a JVM loads it. With --bench=CASE, the bench that INSTRUMENT_BENCH names is checked instead: what
// CASE says of it. With a recording driver in front of the simulated one: --driver=PATH (or =system) says
// where the simulated driver is, --recording=PATH the recording to check against what it received;
// --no-driver expects a recorder without a real driver; --replay, a simulated driver that replays the
// recording of this dialogue (made with the same steering) instead of a simulator steered by this program.
int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const char* path = bridge_file;
    std::string bench;
    bool no_driver = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--bench=", 0) == 0) bench = argument.substr(8);
        else if (argument.rfind("--driver=", 0) == 0) driver_option = argument.substr(9);
        else if (argument.rfind("--recording=", 0) == 0) recording_option = argument.substr(12);
        else if (argument == "--no-driver") no_driver = true;
        else if (argument == "--replay") replaying = true;
        else path = argv[i];
    }
    Library bridge = open_library(path);
    if (bridge == nullptr) {
        printf("FAIL LoadLibrary %s: %s\n", path, load_error().c_str());
        return 1;
    }
    findEveryNative(bridge);
    if (no_driver) {
        testWithoutDriver(bridge);
        printf("%s %s without a real driver: %d checks, %d failed\n", BRIDGE_LIBRARY, running_on, checks, failures);
        return failures == 0 ? 0 : 1;
    }
#if defined(WINE_DIGITIZER)
    if (bench.empty()) {
        testDigitizer(digitizer_under_test, bridge);
    } else {
        testDigitizerBench(digitizer_under_test, bridge, bench);
    }
#else
    if (bench.empty()) {
        testOscilloscope(bridge);
    } else {
        testOscilloscopeBench(bridge, bench);
    }
#endif
    printf("%s %s: %d checks, %d failed\n", BRIDGE_LIBRARY, running_on, checks, failures);
    return failures == 0 ? 0 : 1;
}
