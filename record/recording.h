// What the recording drivers share: the real driver they forward to, and the file each call is written to.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <string>

#include "../calls/recording/format.h"
#include "../calls/recording/pieces.h"

namespace record {

// The status a recorder returns when it has no real driver to forward to: VISA's system error.
constexpr int32_t no_driver_status = static_cast<int32_t>(0xBFFF0000u);

// The real driver named by INSTRUMENT_RECORD_DRIVER, loaded once so that its own calls to its functions
// stay inside it. Null when it cannot be loaded (reported once on stderr).
void* real_driver();

// The real driver's function name, or null.
void* real_function(const char* name);

struct Forwarded;

// One call's record, built in memory and written whole by finish(). Inputs first, then outputs(). While
// nothing is being recorded (no file, or recording has stopped) it builds nothing; a record that cannot be
// built for want of memory stops the recording, as one that cannot be written does: a recorder's call never
// fails or throws for its record.
class Line {
public:
    explicit Line(const char* function);
    Line& integer(const char* name, long long value);
    Line& real(const char* name, double value);
    Line& text(const char* name, const char* value);              // null as null
    Line& text(const char* name, const char* value, size_t size);  // at most size bytes, up to a NUL
    Line& bytes(const char* name, const void* data, size_t size);
    // Bytes of a buffer of size bytes as far as its last filled piece reaches: the pieces' bytes, and zeros
    // for the bytes before and between them, which the driver did not fill.
    Line& pieces(const char* name, const void* data, size_t size, const calls::Pieces& filled);
    Line& word(const char* name, const char* value);               // a bare word: null, undecoded, ...
    Line& outputs();
    // Writes the line with its status and time taken; a recorder calls it once per forwarded call.
    void finish(int32_t status, std::chrono::steady_clock::duration taken) noexcept;
    void finish(const Forwarded& call) noexcept;

private:
    using Fields = calls::recording::Fields;
    template <class Add>
    Line& add(Add field) noexcept;
    void lost() noexcept;
    const char* function_;
    bool recording_;
    Fields fields_;
};

// A clock started when a call is forwarded.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    std::chrono::steady_clock::duration elapsed() const { return std::chrono::steady_clock::now() - start_; }

private:
    std::chrono::steady_clock::time_point start_;
};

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

// A call forwarded to the real driver with its arguments as they came: the status it returned and the time it
// took; nested when the real driver made it itself, which gets no record of its own.
struct Forwarded {
    int32_t status;
    std::chrono::steady_clock::duration taken;
    bool nested;
};

template <class Function, class... Args>
Forwarded forward(Function real, Args... args) {
    Nesting nesting;
    if (nesting.nested()) return Forwarded{real(args...), {}, true};
    Stopwatch clock;
    int32_t status = real(args...);
    return Forwarded{status, clock.elapsed(), false};
}

}  // namespace record
