// nativeInitialize of an oscilloscope bridge (built once per bridge): the identification reply, a Java
// device class that lacks a callback or throws from one, VISA faults and a JVM out of memory.
#include "../../sim/visa/visasim.h"
#include "bridge_facts.h"
#include "bridge_natives.h"
#include "harness.h"

constexpr const char* device_class = DEVICE_CLASS_NAME;
constexpr const char* model = BRIDGE_MODEL;
constexpr long channels = BRIDGE_CHANNELS;

namespace {

enum Flags : uint8_t {
    own_reply = 1,
    no_set_description = 2,
    no_set_channels = 4,
    description_throws = 8,
    channels_throws = 16,
    scope_attached_twice = 32,  // a second instrument of the model: the first one found is opened
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t flags = in.u8();
    uint8_t fault_function = in.u8();
    uint8_t fault_status = in.u8();
    uint8_t fault_nth = in.u8();
    uint8_t jni_fault = in.u8();
    fuzz::Bytes reply = in.rest();

    fuzz::visa::Bus bus(model, "S1");
    char resource[64];
    if (flags & scope_attached_twice) visasim_attach(model, "S2", resource, sizeof resource);
    fuzz::Jvm jvm(device_class, !(flags & no_set_description), !(flags & no_set_channels));
    jvm.jni.onCall([flags](minijni::Env& jni, const minijni::Call& call) {
        if ((call.method == "setDescription" && (flags & description_throws)) ||
            (call.method == "setChannels" && (flags & channels_throws)))
            jni.throwPending("java/lang/IllegalStateException", "thrown by " + call.method);
    });
    if (!(flags & own_reply)) fuzz::visa::override("*IDN?", reply);
    fuzz::visa::injectFault(fault_function, fault_status, fault_nth);
    bool jvm_may_fail = fuzz::failJniOnce(jvm.jni, jni_fault);

    jboolean initialized = DEVICE_JNI(nativeInitialize)(jvm.env, jvm.device);
    visasim_clear_faults();

    // The description that reached Java, if any, is the reply as the JVM can hold it; then the count.
    const std::vector<minijni::Call>& calls = jvm.jni.calls();
    std::string description = fuzz::referenceDescription(fuzz::visa::replyTo("*IDN?"));
    for (size_t i = 0; i < calls.size(); ++i) {
        const minijni::Call& call = calls[i];
        if (i == 0) {
            fuzz::require(call.method == "setDescription" && call.arguments.size() == 1, "setDescription is not first");
            fuzz::require(call.arguments[0].text.size() <= 255, "description longer than its buffer");
            fuzz::require(call.arguments[0].text == description, "description other than the reply",
                          call.arguments[0].text + " instead of " + description);
        } else {
            fuzz::require(i == 1 && call.method == "setChannels", "a callback more than once or out of order");
            fuzz::require(call.arguments.size() == 1 && call.arguments[0].integer == channels, "wrong channel count");
        }
    }
    std::string pending = jvm.jni.pendingClass();
    if (initialized) {
        fuzz::require(calls.size() == 2, "initialized without both callbacks");
        fuzz::require(pending.empty(), "initialized with an exception pending", pending);
    } else {
        // nativeInitialize raises nothing of its own; what is pending is the JVM's or the callback's.
        fuzz::require(pending != fuzz::device_exception, "nativeInitialize raised DeviceException");
        if (pending == "java/lang/OutOfMemoryError") fuzz::require(jvm_may_fail, "OutOfMemoryError from nowhere");
        if (!pending.empty() && pending != "java/lang/OutOfMemoryError")
            fuzz::require(pending == "java/lang/IllegalStateException" || pending == "java/lang/NoSuchMethodError",
                          "unexpected exception", pending);
    }
    fuzz::require(jvm.jni.outstandingElements() == 0, "array elements lent and never released");
    return 0;
}
