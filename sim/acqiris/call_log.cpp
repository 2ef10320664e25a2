/*
 * Formats a driver call as one line of text and keeps finished lines with their statuses. Each
 * LogLine method appends a space, the name and '=' through begin, then the value, and returns the
 * same line so that arguments can be chained in order. CallLog::add stores the text in a bounded
 * queue, whose indexes count from the oldest entry still held.
 */
#include "call_log.h"

#include <stdint.h>

#include <charconv>
#include <utility>

namespace aqsim {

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

LogLine& LogLine::real(const char* name, double value) {
    begin(name);
    char buffer[64];
    // to_chars writes no terminator, so the text ends at result.ptr; the shortest form of a double
    // fits well within 64 characters.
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
    static const char kHex[] = "0123456789abcdef";
    text_ += '"';
    for (const char* p = value; *p != '\0'; ++p) {
        // Unsigned, so that a byte above 0x7F cannot give a negative index into kHex: 0xE9 becomes
        // \xe9.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            text_ += "\\x";
            text_ += kHex[c >> 4];
            text_ += kHex[c & 0xF];
        } else {
            text_ += static_cast<char>(c);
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
    char buffer[2 + 2 * sizeof(uintptr_t)];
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

void CallLog::add(std::string line, ViStatus status) {
    // Dropping the oldest entry moves each remaining index down by one.
    if (entries_.size() >= kCapacity) entries_.pop_front();
    entries_.push_back(Entry{std::move(line), status});
}

const char* CallLog::line(size_t index) const {
    return index < entries_.size() ? entries_[index].line.c_str() : nullptr;
}

ViStatus CallLog::status(size_t index) const { return index < entries_.size() ? entries_[index].status : 0; }

}  // namespace aqsim
