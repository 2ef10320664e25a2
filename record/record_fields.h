// A call's fields, as its description in calls/ names them (fields(v, args...)), written into its record
// after the real driver returned status.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../calls/recording/pieces.h"
#include "recording.h"

namespace record {

class RecordFields {
public:
    RecordFields(Line& line, int32_t status) : line_(line), status_(status) {}

    void integer(const char* name, long long value, const char* = nullptr) { line_.integer(name, value); }
    void unsigned_integer(const char* name, unsigned long long value) {
        line_.integer(name, static_cast<long long>(value));
    }
    void id(const char* name, unsigned long long value) { line_.integer(name, static_cast<long long>(value)); }
    void real(const char* name, double value) { line_.real(name, value); }
    void text(const char* name, const char* value) { line_.text(name, value); }
    void word(const char* name, const char* value) { line_.word(name, value); }
    void outputs() { line_.outputs(); }

    template <class T>
    void out_integer(const char* name, const T* value) {
        output(line_, name, value);
    }
    template <class T>
    void out_real(const char* name, const T* value) {
        if (value == nullptr) {
            line_.word(name, "null");
        } else {
            line_.real(name, static_cast<double>(*value));
        }
    }
    // Up to its terminator when the call succeeded; unread when it failed, since nothing then says that the
    // driver wrote anything into it.
    void out_text(const char* name, const char* text, size_t capacity) {
        if (text != nullptr && status_ < 0) {
            line_.word(name, "unread");
        } else {
            line_.text(name, text, capacity);
        }
    }
    void out_none(const char* name) { line_.word(name, "null"); }
    // Nothing of a buffer but what the driver reports it filled, and only when the call succeeded.
    template <class Placed>
    void out_pieces(const char* name, const void* buffer, size_t capacity, Placed placed) {
        if (buffer == nullptr) {
            line_.word(name, "null");
            return;
        }
        calls::Pieces filled;
        if (status_ < 0 || !placed(filled)) {
            line_.word(name, "unread");
            return;
        }
        line_.pieces(name, buffer, capacity, filled);
    }
    template <class Filled>
    void out_buffer(const char* name, const void* buffer, size_t, Filled filled) {
        if (buffer == nullptr) {
            line_.word(name, "null");
            return;
        }
        size_t size = 0;
        if (status_ < 0 || !filled(size)) {
            line_.word(name, "unread");
            return;
        }
        line_.bytes(name, buffer, size);
    }

protected:
    Line& line_;
    int32_t status_;
};

}  // namespace record
