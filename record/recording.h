// What the recording drivers share: the real driver they forward to, and the file each call is written to.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <string>

namespace record {

// The version written in a recording's first line; a reader refuses any other.
constexpr int format_version = 1;

// The status a recorder returns when it has no real driver to forward to: VISA's system error.
constexpr int32_t no_driver_status = static_cast<int32_t>(0xBFFF0000u);

// The real driver named by INSTRUMENT_RECORD_DRIVER, loaded once so that its own calls to its functions
// stay inside it. Null when it cannot be loaded (reported once on stderr).
void* real_driver();

// The real driver's function name, or null.
void* real_function(const char* name);

// One call's record, built in memory and written whole by finish(). Inputs first, then outputs().
class Line {
public:
    explicit Line(const char* function);
    Line& integer(const char* name, long long value);
    Line& real(const char* name, double value);
    Line& text(const char* name, const char* value);              // null as null
    Line& text(const char* name, const char* value, size_t size);  // at most size bytes, up to a NUL
    Line& bytes(const char* name, const void* data, size_t size);
    Line& word(const char* name, const char* value);               // a bare word: null, undecoded, ...
    Line& outputs();
    // Writes the line with its status and time taken; a recorder calls it once per forwarded call.
    void finish(int32_t status, std::chrono::steady_clock::duration taken);

private:
    void name(const char* name);
    const char* function_;
    std::string fields_;
};

// A clock started when a call is forwarded.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    std::chrono::steady_clock::duration elapsed() const { return std::chrono::steady_clock::now() - start_; }

private:
    std::chrono::steady_clock::time_point start_;
};

// Escapes value as the format's quoted string, into out.
void quote(std::string& out, const char* value, size_t size);

}  // namespace record

namespace record {

// Set while a recorded call runs on this thread, where the real driver cannot be loaded on its own
// symbols first: a call of the real driver to one of its own functions that comes back through the
// recorder is forwarded without a record of its own.
class Nesting {
public:
#if defined(RECORD_NO_DEEPBIND)
    Nesting() : nested_(depth() > 0) { ++depth(); }
    ~Nesting() { --depth(); }
    bool nested() const { return nested_; }

private:
    static int& depth() {
        static thread_local int calls = 0;
        return calls;
    }
    bool nested_;
#else
    bool nested() const { return false; }
#endif
};

template <class Function>
Function find(const char* name) {
    return reinterpret_cast<Function>(real_function(name));
}

// An output through a pointer that may be null.
template <class T>
void output(Line& line, const char* name, const T* value) {
    if (value == nullptr) {
        line.word(name, "null");
    } else {
        line.integer(name, static_cast<long long>(*value));
    }
}

}  // namespace record
