// A driver call's fields, as its description in calls/ names them (fields(v, args...)), written into the
// simulated driver's call-log line and held against a recorded call under a replay.
#pragma once

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include "../../calls/recording/pieces.h"
#include "call_log.h"
#include "replay.h"

namespace simcore {

// The call-log line: the inputs, each under the name the log gives it; of the outputs only where a buffer
// that the driver fills lies.
class LogFields {
public:
    explicit LogFields(LogLine& line) : line_(line) {}

    void integer(const char* name, long long value, const char* logged = nullptr) {
        if (!outputs_) line_.integer(logged != nullptr ? logged : name, value);
    }
    void unsigned_integer(const char* name, unsigned long long value) {
        if (!outputs_) line_.unsigned_integer(name, value);
    }
    // An id (an attribute): in hexadecimal in the log.
    void id(const char* name, unsigned long long value) {
        if (!outputs_) line_.hex(name, value);
    }
    void real(const char* name, double value) {
        if (!outputs_) line_.real(name, value);
    }
    void text(const char* name, const char* value) {
        if (!outputs_) line_.text(name, value);
    }
    void word(const char* name, const char* value) {
        if (!outputs_) line_.word(name, value);
    }
    void outputs() { outputs_ = true; }

    template <class T>
    void out_integer(const char*, T*) {}
    template <class T>
    void out_real(const char*, T*) {}
    void out_text(const char*, char*, size_t) {}
    void out_none(const char*) {}
    template <class Placed>
    void out_pieces(const char* name, const void* buffer, size_t, Placed) {
        line_.pointer(name, buffer);
    }
    template <class Filled>
    void out_buffer(const char*, const void*, size_t, Filled) {}

protected:
    LogLine& line_;
    bool outputs_ = false;
};

// The call held against its record (replay::Match): inputs compared, outputs filled. Bytes placed by
// pieces are matched once every other field has been, since where they lie is told by other outputs
// (a read's data descriptor) that the record fills first; finish() does it.
class MatchFields {
public:
    explicit MatchFields(replay::Match& match) : match_(match) {}

    void integer(const char* name, long long value, const char* = nullptr) { match_.integer(name, value); }
    void unsigned_integer(const char* name, unsigned long long value) {
        match_.integer(name, static_cast<long long>(value));
    }
    void id(const char* name, unsigned long long value) { match_.integer(name, static_cast<long long>(value)); }
    void real(const char* name, double value) { match_.real(name, value); }
    void text(const char* name, const char* value) { match_.text(name, value); }
    void word(const char* name, const char* value) { match_.word(name, value); }
    void outputs() {}

    template <class T>
    void out_integer(const char* name, T* target) {
        match_.out_integer(name, target);
    }
    template <class T>
    void out_real(const char* name, T* target) {
        match_.out_real(name, target);
    }
    void out_text(const char* name, char* target, size_t capacity) { match_.out_text(name, target, capacity); }
    void out_none(const char* name) { match_.out_none(name); }
    template <class Placed>
    void out_pieces(const char* name, void* buffer, size_t capacity, Placed placed) {
        later_.push_back([this, name, buffer, capacity, placed] {
            calls::Pieces filled;
            bool known = placed(filled);
            match_.out_bytes_in(name, buffer, capacity, known ? &filled : nullptr);
        });
    }
    template <class Filled>
    void out_buffer(const char* name, void* buffer, size_t capacity, Filled) {
        match_.out_bytes(name, buffer, capacity);
    }

    void finish() {
        for (auto& field : later_) field();
    }

protected:
    replay::Match& match_;
    std::vector<std::function<void()>> later_;
};

}  // namespace simcore
