// MSO7104 waveform transfer: the preamble reply and the data block, each the instrument's own or the
// input's, under VISA faults and JVM failures.
#include "../../sim/visa/visasim.h"
#include "bridge_facts.h"
#include "bridge_natives.h"
#include "harness.h"

namespace {

enum Flags : uint8_t { configure = 1, own_preamble = 2, own_data = 4 };

constexpr size_t points = 1000;  // what the bridge asks for and returns

fuzz::Expected reference(bool jvm_may_fail) {
    fuzz::Expected expected;
    expected.jvm_may_fail = jvm_may_fail;
    expected.length = points;
    double preamble[10];
    fuzz::Bytes block;
    // One byte of room beyond the points tells a block that is too long.
    expected.possible = fuzz::referenceReals(fuzz::visa::replyTo(":WAVEFORM:PREAMBLE?"), preamble, 10) == 10 &&
                        fuzz::referenceBlock(fuzz::visa::replyTo(":WAVEFORM:DATA?"), points + 1, &block) &&
                        block.size() <= points;
    if (!expected.possible) return expected;
    expected.values.assign(points, 0.0);
    for (size_t i = 0; i < block.size(); ++i) expected.values[i] = (block[i] - preamble[9]) * preamble[7] + preamble[8];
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
    fuzz::Bytes preamble = in.chunk();
    fuzz::Bytes block = in.rest();

    fuzz::visa::Bus bus(BRIDGE_MODEL, BRIDGE_SERIAL);
    fuzz::Jvm jvm(DEVICE_CLASS_NAME);
    if (!DEVICE_JNI(nativeInitialize)(jvm.env, jvm.device)) fuzz::fail("the MSO7104 cannot be opened");
    if (flags & configure) DEVICE_JNI(nativeConfigure)(jvm.env, jvm.device);
    fuzz::require(!jvm.jni.pending(), "configuring failed");
    visasim_clear_logs();

    if (!(flags & own_preamble)) fuzz::visa::override(":WAVEFORM:PREAMBLE?", preamble);
    if (!(flags & own_data)) fuzz::visa::override(":WAVEFORM:DATA?", block);
    fuzz::visa::injectFault(fault_function, fault_status, fault_nth);
    bool jvm_may_fail = fuzz::failJniOnce(jvm.jni, jni_fault);

    jdoubleArray waveform = DEVICE_JNI(nativeGetData)(jvm.env, jvm.device, channel);
    visasim_clear_faults();
    fuzz::checkWaveform(jvm.jni, waveform, reference(jvm_may_fail));
    return 0;
}
