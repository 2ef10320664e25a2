/*
 * Builds the text of one call record by appending to a single string. Each argument method has
 * begin() write the space, the name and the equals sign, adds the value in its own format and
 * returns the same object, so that calls can be chained. Nothing is reordered later: the order of
 * the calls is the order in the line.
 */
#include "call_log.h"

#include <stdint.h>

#include <charconv>

namespace simcore {
namespace {

const char hex_digits[] = "0123456789ABCDEF";

}  // namespace

LogLine::LogLine(const char* function) : text_(function) {}

void LogLine::begin(const char* name) {
    text_ += ' ';
    text_ += name;
    text_ += '=';
}

LogLine& LogLine::integer(const char* name, long long value) {
    begin(name);
    text_ += std::to_string(value);
    return *this;
}

LogLine& LogLine::unsigned_integer(const char* name, unsigned long long value) {
    begin(name);
    text_ += std::to_string(value);
    return *this;
}

LogLine& LogLine::hex(const char* name, unsigned long long value) {
    begin(name);
    char digits[16];
    size_t count = 0;
    // The low four bits come out first, so the digits are gathered backwards and written from the
    // end: 0x1A gives 'A', '1' and then "1A". The test at the end lets zero still give one digit.
    do {
        digits[count++] = hex_digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text_ += "0x";
    while (count > 0) text_ += digits[--count];
    return *this;
}

LogLine& LogLine::real(const char* name, double value) {
    begin(name);
    char buffer[64];
    // The shortest form of a double fits well within 64 bytes, so the error code needs no test.
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, result.ptr);
    return *this;
}

LogLine& LogLine::text(const char* name, const char* value) {
    begin(name);
    if (value == nullptr) {
        text_ += "null";
        return *this;
    }
    text_ += '"';
    for (const char* p = value; *p != '\0'; ++p) {
        // Unsigned, because where char is signed a byte such as 0xE9 would be negative and c >> 4
        // would index before hex_digits.
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        default:
            if (c < 0x20 || c > 0x7E) {
                text_ += "\\x";
                text_ += hex_digits[c >> 4];
                text_ += hex_digits[c & 0xF];
            } else {
                text_ += static_cast<char>(c);
            }
        }
    }
    text_ += '"';
    return *this;
}

LogLine& LogLine::pointer(const char* name, const void* value) {
    begin(name);
    if (value == nullptr) {
        text_ += "null";
        return *this;
    }
    // Lower-case digits, as the C library's %p writes them.
    char buffer[2 * sizeof(uintptr_t)];
    std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, reinterpret_cast<uintptr_t>(value), 16);
    text_ += "0x";
    text_.append(buffer, result.ptr);
    return *this;
}

LogLine& LogLine::word(const char* name, const char* value) {
    begin(name);
    text_ += value;
    return *this;
}

}  // namespace simcore
