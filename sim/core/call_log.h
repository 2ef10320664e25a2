// The record of a simulated driver's calls: one text line per call with its arguments, and the status it
// returned; and the bound that it, and every other record a simulator keeps, stays within.
#pragma once

#include <stddef.h>

#include <deque>
#include <string>
#include <utility>

#include "../../drivers/vitypes.h"

namespace simcore {

// Builds one line: the function name, then " name=value" for each argument in the order given.
class LogLine {
public:
    explicit LogLine(const char* function);

    LogLine& integer(const char* name, long long value);
    LogLine& unsigned_integer(const char* name, unsigned long long value);
    // In hexadecimal with 0x and upper-case digits, for ids such as attributes.
    LogLine& hex(const char* name, unsigned long long value);
    // The shortest text that reads back as the same double.
    LogLine& real(const char* name, double value);
    // In double quotes with \n, \r, \t, \" and \\ escaped and every other byte outside printable ASCII as
    // \xHH, so that a line is always plain ASCII; a null text as null.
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

// A record that stays bounded through a long run: beyond capacity entries each new one drops the oldest.
template <typename Record>
class BoundedLog {
public:
    static constexpr size_t capacity = 100000;

    using Entry = Record;

    // Adds Entry{parts...}. An entry that finds no memory is dropped: recording a call never makes it fail.
    template <typename... Parts>
    void add(Parts&&... parts) noexcept {
        try {
            if (entries_.size() >= capacity) entries_.pop_front();
            entries_.push_back(Entry{std::forward<Parts>(parts)...});
        } catch (...) {
            // No room for the entry: the call it records has done its work all the same.
        }
    }
    size_t count() const { return entries_.size(); }
    // Null for an index out of range. An entry stays where it is until it is dropped or cleared.
    const Entry* entry(size_t index) const { return index < entries_.size() ? &entries_[index] : nullptr; }
    void clear() { entries_.clear(); }

private:
    std::deque<Entry> entries_;
};

struct CallLogEntry {
    std::string line;
    ViStatus status;
};

// One line per call with the status it returned.
using CallLog = BoundedLog<CallLogEntry>;

}  // namespace simcore
