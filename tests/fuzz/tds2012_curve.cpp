// TDS2012 curve transfer: the record length, YOFF and YMULT replies and the curve block, each the
// instrument's own or the input's, under VISA faults and JVM failures.
#include "../../sim/visa/visasim.h"
#include "bridge_facts.h"
#include "bridge_natives.h"
#include "harness.h"

namespace {

enum Flags : uint8_t { headers_off = 1, own_length = 2, own_yoff = 4, own_ymult = 8, own_curve = 16 };

// What the data describes: the points of the block, read as the record length says, scaled with YOFF
// and YMULT as the instrument sent them.
fuzz::Expected reference(bool jvm_may_fail) {
    fuzz::Expected expected;
    expected.jvm_may_fail = jvm_may_fail;
    int32_t samples = 0;
    double yoffset = 0;
    double ymult = 0;
    size_t at = 0;
    bool numbers = fuzz::referenceInteger(fuzz::visa::replyTo("HORIZONTAL:RECORDLENGTH?"), &samples) &&
                   fuzz::referenceReal(fuzz::visa::replyTo("WFMPRE:YOFF?"), &at, &yoffset);
    at = 0;
    numbers = numbers && fuzz::referenceReal(fuzz::visa::replyTo("WFMPRE:YMULT?"), &at, &ymult) && samples >= 0;
    fuzz::Bytes curve = fuzz::visa::replyTo("CURVE?");
    // The header: '#', a digit count, that many digits; the points follow it.
    size_t header = 0;
    bool block = curve.size() >= 2 && curve[0] == '#' && curve[1] >= '0' && curve[1] <= '9';
    if (block) {
        header = 2 + static_cast<size_t>(curve[1] - '0');
        for (size_t i = 2; i < header && block; ++i) block = i < curve.size() && curve[i] >= '0' && curve[i] <= '9';
    }
    expected.possible = numbers && block && curve.size() >= header + static_cast<size_t>(samples);
    if (!expected.possible) return expected;
    // Single precision, as the bridge asks VISA for both numbers.
    float yoff = static_cast<float>(yoffset);
    float mult = static_cast<float>(ymult);
    expected.length = static_cast<size_t>(samples);
    for (int32_t i = 0; i < samples; ++i) {
        int point = curve[header + static_cast<size_t>(i)];
        if (point > 127) point -= 256;
        expected.values.push_back((point - static_cast<double>(yoff)) * static_cast<double>(mult));
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t flags = in.u8();
    uint8_t fault_function = in.u8();
    uint8_t fault_status = in.u8();
    uint8_t fault_nth = in.u8();
    uint8_t jni_fault = in.u8();
    jint channel = static_cast<int8_t>(in.u8());
    fuzz::Bytes length = in.chunk();
    fuzz::Bytes yoff = in.chunk();
    fuzz::Bytes ymult = in.chunk();
    fuzz::Bytes curve = in.rest();

    fuzz::visa::Bus bus(BRIDGE_MODEL, BRIDGE_SERIAL);
    fuzz::Jvm jvm(DEVICE_CLASS_NAME);
    if (!DEVICE_JNI(nativeInitialize)(jvm.env, jvm.device)) fuzz::fail("the TDS2012 cannot be opened");
    if (flags & headers_off) DEVICE_JNI(nativeConfigure)(jvm.env, jvm.device);
    fuzz::require(!jvm.jni.pending(), "configuring failed");
    visasim_clear_logs();

    if (!(flags & own_length)) fuzz::visa::override("HORIZONTAL:RECORDLENGTH?", length);
    if (!(flags & own_yoff)) fuzz::visa::override("WFMPRE:YOFF?", yoff);
    if (!(flags & own_ymult)) fuzz::visa::override("WFMPRE:YMULT?", ymult);
    if (!(flags & own_curve)) fuzz::visa::override("CURVE?", curve);
    fuzz::visa::injectFault(fault_function, fault_status, fault_nth);
    bool jvm_may_fail = fuzz::failJniOnce(jvm.jni, jni_fault);

    jdoubleArray waveform = DEVICE_JNI(nativeGetData)(jvm.env, jvm.device, channel);
    visasim_clear_faults();
    fuzz::checkWaveform(jvm.jni, waveform, reference(jvm_may_fail));
    return 0;
}
