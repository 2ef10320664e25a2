// nativeGetData of a digitizer bridge (built once per model): the sizes asked for, the memory set and
// the memory, segment pad, gain, offset and raw values that the driver reports, and the status of each
// driver call, under JVM failures.
#include <string.h>

#include "../../acqiris/models.h"
#include "../../sim/acqiris/aqsim.h"
#include "bridge_natives.h"
#include "harness.h"

namespace {

constexpr const char* device_class = DEVICE_CLASS_NAME;

enum Flags : uint8_t { configure = 1, pad = 2, memory = 4 };

// Raw values that the harness sets for a read; the driver's plain signal fills the rest.
constexpr int64_t known_values = 1 << 16;

// The most that one allocation of the bridge may take, in MiB (see __asan_default_options): an
// allocation of gigabytes costs AddressSanitizer a tenth of a second whether it is used or not, and a
// machine that cannot lend it is what the bridge must survive anyway.
#define ALLOCATION_LIMIT_MB 64
constexpr int64_t allocation_limit = int64_t{ALLOCATION_LIMIT_MB} << 20;

// A fault on a driver call of the read, its status and on which call from now.
void injectFault(uint8_t function, uint8_t status, uint8_t nth) {
    static const char* const functions[] = {"AcqrsD1_acquire", "AcqrsD1_waitForEndOfAcquisition", "AcqrsD1_forceTrig",
                                            "AcqrsD1_stopAcquisition", "AcqrsD1_getInstrumentInfo",
                                            "AcqrsD1_getMemory", "AcqrsD1_readData", "AcqrsD1_errorMessage"};
    static const ViStatus statuses[] = {AQSIM_ERR_ACQ_TIMEOUT, AQSIM_ERR_INVALID_SESSION, AQSIM_ERR_NO_ACQUISITION,
                                        AQSIM_ERR_DATA_ARRAY_SIZE, AQSIM_WARN_SETTING_ADJUSTED,
                                        AQSIM_WARN_NOT_CALIBRATED, static_cast<ViStatus>(0x80000000u), -1};
    constexpr size_t function_count = sizeof functions / sizeof functions[0];
    if (function >= 2 * function_count) return;
    aqsim_fail(functions[function / 2], statuses[status % (sizeof statuses / sizeof statuses[0])], nth % 4);
}

// The simulated driver for one input: as loaded, with the plain signal (the harness knows the values it
// sets; the rest of a read needs no computed signal, only placement); at the end of the input as loaded
// again, so that the input leaves behind nothing it allocated but what the bridge keeps.
struct Driver {
    Driver() {
        aqsim_reset();
        aqsim_set_plain_signal(1);
    }
    ~Driver() { aqsim_reset(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
};

// Whether the segment descriptors or the raw buffer that the bridge needs for the read may be beyond
// allocation_limit, as the driver now reports its memory.
bool bridgeMayRunOut(int64_t segments) {
    int32_t samples_nom = 0, segments_nom = 0, segment_pad = 0;
    fuzz::require(aqsim_reported_memory(DigitizerModel::resource_name, &samples_nom, &segments_nom, &segment_pad) == 0,
                  "no digitizer to ask for its memory");
    // In doubles: the product of the driver's values may be beyond 64 bits; a threshold needs no more.
    double raw_bytes = (static_cast<double>(samples_nom) + segment_pad) * (static_cast<double>(segments) + 1) *
                       static_cast<double>(sizeof(DigitizerModel::Raw));
    double limit = static_cast<double>(allocation_limit);
    return static_cast<double>(segments) * 16 >= limit || raw_bytes >= limit;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRINGIZE(x) #x
#define EXPANDED(x) STRINGIZE(x)
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=" EXPANDED(ALLOCATION_LIMIT_MB);
}
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t flags = in.u8();
    jint config_samples = in.size();
    jint config_segments = in.size();
    jint samples = in.size();
    jint segments = in.size();
    jint channel = static_cast<int8_t>(in.u8());
    jint timeout = in.u8();
    int32_t segment_pad = in.size();
    int32_t memory_samples = in.size();
    int32_t memory_segments = in.size();
    double gain = in.f64();
    double offset = in.f64();
    uint8_t faults[3][3];
    for (auto& fault : faults) {
        for (uint8_t& byte : fault) byte = in.u8();
    }
    uint8_t jni_fault = in.u8();
    fuzz::Bytes pattern = in.rest();

    Driver driver;
    fuzz::Jvm jvm(device_class);
    // The bridge's size checks lie at the edges of 32-bit arithmetic, which the sizes reach without an
    // array behind them; an array of at most 2^18 values (four times what the harness sets) keeps an
    // input within a millisecond or two. The JVM tests read the large records.
    jvm.jni.setArrayLimit(1 << 18);
    if (!DEVICE_JNI(nativeInitialize)(jvm.env, jvm.device)) fuzz::fail("the digitizer cannot be opened");
    if (flags & configure) DEVICE_JNI(nativeConfigure)(jvm.env, jvm.device, config_samples, config_segments, 1e-9, 0.0);
    jvm.jni.clearPending();  // a layout that the driver refuses leaves its default in force

    if (flags & pad) aqsim_set_segment_pad(segment_pad);
    if (flags & memory) aqsim_override_memory(memory_samples, memory_segments);
    aqsim_set_gain_offset(gain, offset);
    // The raw values of the read, the input's pattern over and over, of the model's width.
    using Raw = DigitizerModel::Raw;
    int64_t total = static_cast<int64_t>(samples) * segments;
    int64_t count = total < 0 ? 0 : total < known_values ? total : known_values;
    std::vector<int32_t> raw(static_cast<size_t>(count > 0 ? count : 1), 0);
    size_t width = sizeof(Raw);
    size_t patterns = pattern.size() / width;
    for (size_t i = 0; patterns > 0 && i < raw.size(); ++i) {
        Raw value;
        memcpy(&value, &pattern[(i % patterns) * width], width);
        raw[i] = value;
    }
    aqsim_set_raw(raw.data(), static_cast<int32_t>(raw.size()));
    for (auto& fault : faults) injectFault(fault[0], fault[1], fault[2]);
    bool jvm_may_fail = fuzz::failJniOnce(jvm.jni, jni_fault);

    jdoubleArray waveform = DEVICE_JNI(nativeGetData)(jvm.env, jvm.device, channel, samples, segments, timeout);
    aqsim_clear_faults();

    fuzz::Expected expected;
    expected.jvm_may_fail = jvm_may_fail || bridgeMayRunOut(segments);
    expected.possible = samples >= 0 && segments >= 0 && total <= INT32_MAX;
    expected.length = static_cast<size_t>(expected.possible ? total : 0);
    if (waveform != nullptr) expected.values.reserve(expected.length);
    for (int64_t i = 0; expected.possible && i < count; ++i) expected.values.push_back(raw[static_cast<size_t>(i)] * gain - offset);
    // Beyond the values it set, the driver's plain signal: ((segment * 37 + sample) mod 200) - 100; worked
    // out only for an array that escaped, which the JVM had room for.
    for (int64_t i = count; waveform != nullptr && expected.possible && i < total; ++i) {
        int64_t plain = (i / samples * 37 + i % samples) % 200 - 100;
        expected.values.push_back(static_cast<double>(plain) * gain - offset);
    }
    fuzz::checkWaveform(jvm.jni, waveform, expected);
    return 0;
}
