// What the fuzz harnesses share: a reader that decodes the fuzz input into the values a dialogue needs,
// the minimal JNI environment with the Java classes a bridge calls, the check of a waveform that crossed
// the boundary, and the harness's own reference parsers and conversions (written apart from the bridges'
// kernels and the simulators' parsers, so that a fault in either shows as a difference).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "minijni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Decodes the fuzz input front to back; past its end every value is zero and every chunk empty.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8();
    uint16_t u16();
    int32_t i32();
    double f64();
    // A size: mostly below 4096, and through its top bit one of the extremes that break naive arithmetic.
    int32_t size();
    // Two length bytes, then that many bytes (fewer when the input ends first).
    Bytes chunk();
    Bytes rest();

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Builds inputs in the layout that Input reads, for the seed corpora.
class Output {
public:
    Output& u8(uint8_t value);
    Output& u16(uint16_t value);
    Output& i32(int32_t value);
    Output& f64(double value);
    // The size byte pair that Input::size decodes to value (value below 4096).
    Output& size(uint16_t value);
    Output& extreme(uint8_t index);
    Output& chunk(const std::string& bytes);
    Output& rest(const std::string& bytes);
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Ends the run with the input's verdict, so that libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what, const std::string& detail = "");
inline void require(bool condition, const char* what, const std::string& detail = "") {
    if (!condition) fail(what, detail);
}

// Equal to the bit, except that any two NaNs are equal.
bool same(double a, double b);

// One JVM call's view: the environment, the DeviceException class, and a device object whose class has
// setDescription and setChannels (unless told otherwise).
struct Jvm {
    explicit Jvm(const std::string& device_class, bool set_description = true, bool set_channels = true);
    minijni::Env jni;
    JNIEnv* env;
    jobject device;
};

extern const char* const device_exception;

// Makes one JNI function fail once, chosen by selector; true when one was chosen.
bool failJniOnce(minijni::Env& jni, uint8_t selector);

// What a nativeGetData must have done with what the instrument sent.
struct Expected {
    bool possible = true;          // false: the data cannot make a waveform, the call must fail
    size_t length = 0;             // the promised length of the array
    std::vector<double> values;    // its first elements (all of them unless fewer can be known)
    bool jvm_may_fail = false;     // a JNI function was made to fail, or an allocation of the bridge
                                   // may fail: OutOfMemoryError is fine too (the check allows it
                                   // by itself for a length beyond the environment's array limit)
};

// The invariant of every data path: either an exception is pending and no array came back, or no
// exception is pending, exactly the one array came back, of the promised length, each element as the
// reference says; and nothing the JVM lent is still out.
void checkWaveform(minijni::Env& jni, jdoubleArray result, const Expected& expected);

// Reference parsing, as VISA's formatted input reads a reply.
// "%ld": blanks, a sign, decimal digits; false when there is no number or it does not fit in 32 bits.
bool referenceInteger(const Bytes& reply, int32_t* value);
// "%f"/"%lf": blanks, a sign, digits with an optional fraction and exponent, from pos on.
bool referenceReal(const Bytes& reply, size_t* pos, double* value);
// "%,10lf": up to ten reals separated by commas; the count read.
size_t referenceReals(const Bytes& reply, double* values, size_t most);
// "%#b" into a buffer of capacity bytes: the data bytes that would be stored, or false for a reply that
// is no block.
bool referenceBlock(const Bytes& reply, size_t capacity, Bytes* stored);
// "%t" into the bridges' 256-byte buffer, then bounded and made valid modified UTF-8 as the JVM needs it.
std::string referenceDescription(const Bytes& reply);

// The simulated VISA as a harness uses it.
namespace visa {
// For one input: back to the load state, with replies that never come failing at once and no instrument
// on the bus but one of model (serial); at the end of the input an empty bus again, so that the input
// leaves behind nothing it allocated (libFuzzer looks for leaks in an input whose allocations outlive it).
class Bus {
public:
    Bus(const char* model, const char* serial);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
};
// The reply logged for the last program message that holds command; empty when there was none.
Bytes replyTo(const char* command);
// Makes one VISA function fail or warn on its nth call, all three chosen by the bytes.
void injectFault(uint8_t function, uint8_t status, uint8_t nth);
// Overrides the reply to a query with bytes.
void override(const char* command, const Bytes& bytes);
}  // namespace visa

}  // namespace fuzz
