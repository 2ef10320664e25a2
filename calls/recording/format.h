// The text of a recording (docs/recording.md), as the recorders write it and the replay reads it back:
// a header line, then one line per call, "<n> <function> status=<s> ns=<t> in <inputs> out <outputs>",
// each field " name=value" with a value that is a number, a quoted text, hex: bytes or a bare word.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "pieces.h"
#include "quoting.h"

namespace calls {
namespace recording {

// The version written in a recording's first line; a reader refuses any other.
constexpr int format_version = 1;
// The first word of a recording.
constexpr const char* magic = "instrument-recording";
// The words before a call's inputs and before its outputs.
constexpr const char* inputs_word = "in";
constexpr const char* outputs_word = "out";
// What a bytes value begins with.
constexpr const char* hex_prefix = "hex:";

// The first line of a recording of the driver whose file name is driver.
inline std::string header(const std::string& driver) {
    std::string line = std::string(magic) + " " + std::to_string(format_version) + " driver=";
    append_quoted(line, driver.data(), driver.size());
    return line + '\n';
}

// The line of the number-th call, its fields as Fields wrote them.
inline std::string call_line(unsigned long long number, const char* function, int32_t status, long long ns,
                             const std::string& fields) {
    std::string line;
    line.reserve(64 + fields.size());
    line += std::to_string(number);
    line += ' ';
    line += function;
    line += " status=" + std::to_string(status) + " ns=" + std::to_string(ns);
    line += fields;
    line += '\n';
    return line;
}

// A call's fields in the order given: inputs() and the inputs, then outputs() and the outputs. Any but the
// constructor may throw std::bad_alloc, leaving the text as far as it got.
class Fields {
public:
    void inputs() { (text_ += ' ') += inputs_word; }

    void integer(const char* name, long long value) { begin(name) += std::to_string(value); }
    // As many digits as read back as the same double.
    void real(const char* name, double value) {
        char digits[40];
        snprintf(digits, sizeof digits, "%.17g", value);
        begin(name) += digits;
    }
    // Quoted, at most size bytes up to a NUL; a null text as the word null.
    void text(const char* name, const char* value, size_t size = static_cast<size_t>(-1)) {
        std::string& out = begin(name);
        if (value == nullptr) {
            out += "null";
            return;
        }
        size_t length = 0;
        while (length < size && value[length] != '\0') ++length;
        append_quoted(out, value, length);
    }
    void bytes(const char* name, const void* data, size_t size) {
        std::string& out = begin(name);
        if (data == nullptr) {
            out += "null";
            return;
        }
        out += hex_prefix;
        size_t at = out.size();
        out.resize(at + 2 * size);
        hex_of(&out[at], static_cast<const unsigned char*>(data), size);
    }
    // The bytes of a buffer of size bytes as far as its last filled piece reaches: the pieces' bytes, and
    // zeros for the bytes before and between them, which the driver did not fill.
    void pieces(const char* name, const void* data, size_t size, const Pieces& filled) {
        std::string& out = begin(name);
        if (data == nullptr) {
            out += "null";
            return;
        }
        out += hex_prefix;
        const size_t end = end_of_pieces(size, filled);
        const size_t at = out.size();
        out.resize(at + 2 * end, '0');
        const unsigned char* from = static_cast<const unsigned char*>(data);
        for_each_piece(end, filled, [&](size_t first, size_t last) {
            hex_of(&out[at + 2 * first], from + first, last - first);
        });
    }
    // A bare word: null, unread, undecoded.
    void word(const char* name, const char* value) { begin(name) += value; }
    void outputs() { (text_ += ' ') += outputs_word; }

    const std::string& text() const { return text_; }

private:
    std::string& begin(const char* name) {
        text_ += ' ';
        text_ += name;
        text_ += '=';
        return text_;
    }
    static void hex_of(char* out, const unsigned char* bytes, size_t size) {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < size; ++i) {
            *out++ = digits[bytes[i] >> 4];
            *out++ = digits[bytes[i] & 15];
        }
    }

    std::string text_;
};

}  // namespace recording
}  // namespace calls
