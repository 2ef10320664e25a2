/*
 * Decodes fuzz input into values, encodes seed inputs in the same layout, and judges what a bridge
 * call left in the JVM against results computed here. Input keeps one cursor that moves forward
 * only, so the order of a harness's reads defines its input format, and a seed built with Output
 * must write in that order. The reference parsers turn a raw reply into the numbers or bytes that
 * a harness puts into Expected. checkWaveform then compares these with the returned array, and any
 * mismatch ends in fail, which aborts the process.
 */
#include "harness.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>


namespace fuzz {

namespace {

// Sizes that the top bit of a size selects: the edges of signed 32-bit products and of the memories.
const int32_t extremes[] = {0, 1, -1, INT32_MIN, INT32_MAX, 46340, 46341, 65535, 65536, 1 << 20, (1 << 20) + 1,
                            1 << 24, 1 << 26, (1 << 26) + 1, INT32_MAX / 16, INT32_MAX / 16 + 1};
constexpr size_t extreme_count = sizeof extremes / sizeof extremes[0];

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

std::string describe(const std::vector<double>& values, size_t i) {
    char text[96];
    snprintf(text, sizeof text, "element %zu of %zu: %.17g", i, values.size(), values[i]);
    return text;
}

}  // namespace

uint8_t Input::u8() { return at_ < size_ ? data_[at_++] : 0; }
uint16_t Input::u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
int32_t Input::i32() {
    uint32_t value = u16();
    value |= static_cast<uint32_t>(u16()) << 16;
    int32_t out;
    memcpy(&out, &value, sizeof out);
    return out;
}
// Reads the least significant byte first, as Output::f64 writes it. Any bit pattern can come out,
// so callers must expect NaNs, infinities and subnormals.
double Input::f64() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(u8()) << (8 * i);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
// With the top bit set, the other 15 bits modulo the table's 16 entries pick an extreme: 0x8005
// gives 46340, and 0x8010 wraps to entry 0. Otherwise bits 12 to 14 are dropped, so 0x1005 gives
// 5. The result can be negative only through the table.
int32_t Input::size() {
    uint16_t value = u16();
    if (value & 0x8000) return extremes[(value & 0x7FFF) % extreme_count];
    return value & 0x0FFF;
}
Bytes Input::chunk() {
    size_t length = u16();
    // at_ never passes size_, so this subtraction cannot wrap, whereas comparing at_ + length with
    // size_ would rest on the sum not overflowing.
    if (length > size_ - at_) length = size_ - at_;
    Bytes out(data_ + at_, data_ + at_ + length);
    at_ += length;
    return out;
}
Bytes Input::rest() {
    Bytes out(data_ + at_, data_ + size_);
    at_ = size_;
    return out;
}

Output& Output::u8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}
Output& Output::u16(uint16_t value) { return u8(static_cast<uint8_t>(value)).u8(static_cast<uint8_t>(value >> 8)); }
Output& Output::i32(int32_t value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return u16(static_cast<uint16_t>(bits)).u16(static_cast<uint16_t>(bits >> 16));
}
Output& Output::f64(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
}
// Keeps the top bit clear so that the reader does not take the pair for an extreme; a value of
// 4096 would be written as 0.
Output& Output::size(uint16_t value) { return u16(value & 0x0FFF); }
Output& Output::extreme(uint8_t index) { return u16(static_cast<uint16_t>(0x8000 | index)); }
// The length prefix has 16 bits, so bytes must hold at most 65535 bytes for the chunk to read back
// whole.
Output& Output::chunk(const std::string& bytes) {
    u16(static_cast<uint16_t>(bytes.size()));
    return rest(bytes);
}
Output& Output::rest(const std::string& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

void fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz harness: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    fflush(stderr);
    abort();
}

// Comparing the bytes tells 0.0 from -0.0, which == would call equal. NaNs are matched first
// because their payload bits may differ.
bool same(double a, double b) {
    if (isnan(a) && isnan(b)) return true;
    return memcmp(&a, &b, sizeof a) == 0;
}

const char* const device_exception = "tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException";

// The classes and the chosen callbacks are defined before the device object is created from its
// class. Leaving out a callback lets a harness see how a bridge copes when its method lookup
// fails.
Jvm::Jvm(const std::string& device_class, bool set_description, bool set_channels) {
    jni.defineClass(device_exception);
    jni.defineClass(device_class);
    if (set_description) jni.defineMethod(device_class, "setDescription", "(Ljava/lang/String;)V");
    if (set_channels) jni.defineMethod(device_class, "setChannels", "(I)V");
    env = jni.env();
    device = jni.newObject(device_class);
}

// Four consecutive selectors share a fault: 0 to 3 pick the first, 4 to 7 the second, and 16 or
// more pick none. The return value is meant for Expected::jvm_may_fail, which makes an
// OutOfMemoryError acceptable.
bool failJniOnce(minijni::Env& jni, uint8_t selector) {
    static const minijni::Fault faults[] = {minijni::Fault::NewDoubleArray, minijni::Fault::GetDoubleArrayElements,
                                            minijni::Fault::GetPrimitiveArrayCritical, minijni::Fault::NewStringUTF};
    // Most inputs leave the JVM alone.
    if (selector >= 4 * (sizeof faults / sizeof faults[0])) return false;
    jni.failNext(faults[selector / 4]);
    return true;
}

void checkWaveform(minijni::Env& jni, jdoubleArray result, const Expected& expected) {
    // Lent elements and critical regions are checked before the result is looked at, so that a
    // leak on a failing path is caught as well.
    require(jni.outstandingElements() == 0, "array elements lent and never released");
    require(!jni.inCritical(), "a critical region left open");
    if (result == nullptr) {
        require(jni.pending(), "no array and no exception");
        std::string kind = jni.pendingClass();
        bool jvm_may_fail = expected.jvm_may_fail || expected.length > static_cast<size_t>(jni.arrayLimit());
        bool allowed = kind == device_exception || (jvm_may_fail && kind == "java/lang/OutOfMemoryError");
        require(allowed, "unexpected exception", kind + ": " + jni.pendingMessage());
        return;
    }
    require(!jni.pending(), "an array together with a pending exception", jni.pendingClass());
    require(expected.possible, "a waveform from data that describes none");
    std::vector<double> got = jni.doubles(result);
    require(got.size() == expected.length, "array of another length than promised",
            std::to_string(got.size()) + " instead of " + std::to_string(expected.length));
    // The reference may know fewer values than the array has; elements past its end are checked
    // only through the array's length.
    require(expected.values.size() <= got.size(), "the reference has more values than the array");
    for (size_t i = 0; i < expected.values.size(); ++i) {
        if (!same(got[i], expected.values[i])) fail("wrong value", describe(got, i) + " instead of " + describe(expected.values, i));
    }
}

// Digits end the number and whatever follows is ignored, so "12abc" gives 12. The value is written
// only on success.
bool referenceInteger(const Bytes& reply, int32_t* value) {
    size_t i = 0;
    while (i < reply.size() && isBlank(reply[i])) ++i;
    bool negative = false;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) negative = reply[i++] == '-';
    if (i == reply.size() || !isDigit(reply[i])) return false;
    long long magnitude = 0;
    for (; i < reply.size() && isDigit(reply[i]); ++i) {
        magnitude = magnitude * 10 + (reply[i] - '0');
        // Stopping here keeps magnitude at or below 2^32 before each multiplication, so a long run
        // of digits cannot overflow 64 bits. Leading zeros do no harm.
        if (magnitude > 1LL << 32) return false;
    }
    long long signed_value = negative ? -magnitude : magnitude;
    // The range is tested after the sign is applied, so -2147483648 passes while 2147483648 is
    // refused.
    if (signed_value < INT32_MIN || signed_value > INT32_MAX) return false;
    *value = static_cast<int32_t>(signed_value);
    return true;
}

// Collects the accepted characters in text and converts only those, so forms that strtod also
// takes, such as "inf" or hexadecimal, are refused. On failure neither pos nor value changes.
bool referenceReal(const Bytes& reply, size_t* pos, double* value) {
    size_t i = *pos;
    while (i < reply.size() && isBlank(reply[i])) ++i;
    std::string text;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) text += static_cast<char>(reply[i++]);
    size_t digits = 0;
    for (; i < reply.size() && isDigit(reply[i]); ++i, ++digits) text += static_cast<char>(reply[i]);
    if (i < reply.size() && reply[i] == '.') {
        text += static_cast<char>(reply[i++]);
        for (; i < reply.size() && isDigit(reply[i]); ++i, ++digits) text += static_cast<char>(reply[i]);
    }
    // Digits on both sides of the point count together: ".5" and "5." pass, "." does not.
    if (digits == 0) return false;
    if (i < reply.size() && (reply[i] == 'e' || reply[i] == 'E')) {
        text += static_cast<char>(reply[i++]);
        if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) text += static_cast<char>(reply[i++]);
        size_t exponent = 0;
        for (; i < reply.size() && isDigit(reply[i]); ++i, ++exponent) text += static_cast<char>(reply[i]);
        // An exponent mark without digits refuses the whole number, so "1e" is not read as 1.
        if (exponent == 0) return false;
    }
    *value = strtod(text.c_str(), nullptr);
    *pos = i;
    return true;
}

// A comma must follow a number directly, so "1 ,2" yields 1. In "1,2,,3" the third number is
// missing and the count is 2.
size_t referenceReals(const Bytes& reply, double* values, size_t most) {
    size_t pos = 0;
    size_t count = 0;
    while (count < most) {
        if (count > 0) {
            if (pos >= reply.size() || reply[pos] != ',') break;
            ++pos;
        }
        if (!referenceReal(reply, &pos, &values[count])) break;
        ++count;
    }
    return count;
}

bool referenceBlock(const Bytes& reply, size_t capacity, Bytes* stored) {
    size_t i = 0;
    while (i < reply.size() && isBlank(reply[i])) ++i;
    if (i == reply.size() || reply[i] != '#') return false;
    ++i;
    if (i == reply.size() || !isDigit(reply[i])) return false;
    size_t digits = reply[i++] - '0';
    Bytes data;
    if (digits == 0) {
        // Runs to the end of the reply; a newline as its last byte ends it and is not data.
        data.assign(reply.begin() + static_cast<long>(i), reply.end());
        if (!data.empty() && data.back() == '\n') data.pop_back();
    } else {
        // Refuses a header cut short, which also keeps the loop below inside the reply.
        if (reply.size() - i < digits) return false;
        unsigned long long length = 0;
        for (size_t d = 0; d < digits; ++d, ++i) {
            if (!isDigit(reply[i])) return false;
            length = length * 10 + (reply[i] - '0');
        }
        // A reply shorter than its declared length is still a block: "#15abc" declares 5 bytes and
        // yields the 3 that came.
        size_t available = reply.size() - i;
        size_t taken = length < available ? static_cast<size_t>(length) : available;
        data.assign(reply.begin() + static_cast<long>(i), reply.begin() + static_cast<long>(i + taken));
    }
    // Excess data is cut, not refused; a caller that must notice a block that is too long passes
    // one byte more than it expects.
    if (data.size() > capacity) data.resize(capacity);
    *stored = data;
    return true;
}

std::string referenceDescription(const Bytes& reply) {
    // The reply into a 256-byte text: at most 255 bytes and the terminator; the JVM sees up to the first NUL.
    std::string text;
    for (size_t i = 0; i < reply.size() && i < 255 && reply[i] != 0; ++i) text += static_cast<char>(reply[i]);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        // Other lead bytes, stray continuation bytes and those of four-byte sequences, keep length
        // 0 and are replaced, since modified UTF-8 has no four-byte form.
        if (lead <= 0x7F) length = 1;
        else if (lead >= 0xC0 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<uint8_t>(text[i + k]) >> 6) == 2;
        if (!whole) {
            out += '?';
            // Only the lead is skipped, so the next byte gets its own chance: C3 41 becomes "?A".
            // One byte replaces one, so the result never outgrows the text.
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}


}  // namespace fuzz
