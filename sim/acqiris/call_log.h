// The record of driver calls: one text line per call with its arguments, and the status it returned.
#pragma once

#include <stddef.h>

#include <deque>
#include <string>

#include "../../drivers/vitypes.h"

namespace aqsim {

// Builds one line: the function name, then " name=value" for each argument in the order given.
class LogLine {
public:
    explicit LogLine(const char* function);

    LogLine& integer(const char* name, long long value);
    // The shortest text that reads back as the same double.
    LogLine& real(const char* name, double value);
    // In double quotes, with '"' and '\' escaped and other bytes outside printable ASCII as \xHH, so that
    // a line is always plain ASCII; a null text as null.
    LogLine& text(const char* name, const char* value);
    // In hexadecimal with 0x, or null.
    LogLine& pointer(const char* name, const void* value);
    // A bare word, for a record that is missing as a whole.
    LogLine& word(const char* name, const char* value);

    const std::string& str() const { return text_; }

private:
    void begin(const char* name);
    std::string text_;
};

class CallLog {
public:
    // Beyond this many lines the oldest is dropped, so that a long demo run stays bounded.
    static constexpr size_t kCapacity = 100000;

    void add(std::string line, ViStatus status);
    size_t count() const { return entries_.size(); }
    // Null or 0 for an index out of range. A line stays where it is until it is dropped or cleared.
    const char* line(size_t index) const;
    ViStatus status(size_t index) const;
    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::string line;
        ViStatus status;
    };
    std::deque<Entry> entries_;
};

}  // namespace aqsim
