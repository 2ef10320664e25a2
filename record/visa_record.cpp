// The recording VISA library: every function the oscilloscope bridges import, forwarded to the real library
// and written down with its inputs, outputs, status and time taken. A formatted-I/O call whose format this
// recorder can take apart (no write directives; read directives that it decodes, eight pointers at most) goes
// to the real library's function of the same name with the same arguments, so that the real library sees the
// call the bridge made; any other goes to its va_list form.
// Their record holds the formats, the text a directive-free write format sends, and the read targets' values.
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "../drivers/visa.h"
#include "../calls/names.h"
#include "../calls/visa_calls.h"
#include "record_fields.h"
#include "recording.h"

using calls::Target;
using calls::has_directive;
using calls::read_targets;
using record::Line;
using record::Nesting;
using record::Stopwatch;

typedef ViStatus(DRIVER_CDECL* Printf)(ViSession, const ViChar*, ...);
typedef ViStatus(DRIVER_CDECL* Scanf)(ViSession, const ViChar*, ...);
typedef ViStatus(DRIVER_CDECL* Queryf)(ViSession, const ViChar*, const ViChar*, ...);
typedef ViStatus(DRIVER_CALL* VPrintf)(ViSession, const ViChar*, va_list);
typedef ViStatus(DRIVER_CALL* VScanf)(ViSession, const ViChar*, va_list);
typedef ViStatus(DRIVER_CALL* VQueryf)(ViSession, const ViChar*, const ViChar*, va_list);

// The real function, found once; the recorder's status when there is none: the va_list forms of the
// formatted-I/O functions by their plain names.
#define REAL_OR_FAIL_AS(type, name)                                                                \
    static const auto real = record::find<type>(name);                                             \
    if (real == nullptr) return record::no_driver_status

namespace {

// The most pointers a read format may take for its call to be passed on as it was made.
constexpr size_t most_pointers = 8;

// The targets' pointers in the order the format takes them, then null ones up to most_pointers (arguments
// that the format does not take are never read); false when there are more.
bool pointers_of(const std::vector<Target>& targets, void* (&pointers)[most_pointers]) {
    size_t count = 0;
    for (const Target& t : targets) {
        if (count + (t.kind == Target::counted_bytes ? 2 : 1) > most_pointers) return false;
        if (t.kind == Target::counted_bytes) pointers[count++] = t.size;
        pointers[count++] = t.at;
    }
    while (count < most_pointers) pointers[count++] = nullptr;
    return true;
}

// The targets' values after the read, as far as the read scanned them. Of a read that failed nothing says
// which targets it reached: each is unread, but for a block's count, the room the caller gave, which the
// read may have changed.
void target_values(Line& line, const std::vector<Target>& targets, ViStatus status) {
    std::string name;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        for (long e = 0; e < t.elements; ++e) {
            name = calls::target_name(i, e, t.elements);
            if (t.at == nullptr) {
                line.word(name.c_str(), "null");
                continue;
            }
            if (status < 0 && t.kind != Target::counted_bytes) {
                line.word(name.c_str(), "unread");
                continue;
            }
            switch (t.kind) {
            case Target::i16: line.integer(name.c_str(), static_cast<const ViInt16*>(t.at)[e]); break;
            case Target::i32: line.integer(name.c_str(), static_cast<const ViInt32*>(t.at)[e]); break;
            case Target::i64: line.integer(name.c_str(), static_cast<const int64_t*>(t.at)[e]); break;
            case Target::f32: line.real(name.c_str(), static_cast<const float*>(t.at)[e]); break;
            case Target::f64: line.real(name.c_str(), static_cast<const double*>(t.at)[e]); break;
            case Target::f80:
                line.real(name.c_str(), static_cast<double>(static_cast<const long double*>(t.at)[e]));
                break;
            case Target::character: line.bytes(name.c_str(), t.at, 1); break;
            case Target::string: line.text(name.c_str(), static_cast<const char*>(t.at)); break;
            case Target::counted_bytes: {
                ViInt32 size = t.size == nullptr ? 0 : *t.size;
                line.integer((name + ".count").c_str(), size);
                if (status >= 0 && size >= 0) {
                    ViInt32 room = t.capacity > 0 ? t.capacity : 0;
                    size_t n = static_cast<size_t>(size < room ? size : room);
                    line.bytes(name.c_str(), t.at, n);
                } else {
                    line.word(name.c_str(), "unread");
                }
                break;
            }
            }
        }
    }
}

// The record's fields of the formatted I/O besides those of recording.h: targets is the targets as they
// were decoded before the call, or null when they were not.
class VisaFields : public record::RecordFields {
public:
    using RecordFields::RecordFields;
    void sent(const char* format) {
        if (format != nullptr && !has_directive(format)) {
            line_.text("sent", calls::sent_text(format).c_str());
        } else {
            line_.word("args", "undecoded");
        }
    }
    void targets(const char*, const std::vector<Target>* targets) {
        if (targets != nullptr) {
            target_values(line_, *targets, status_);
        } else {
            targets_not_held();
        }
    }
    void targets_not_held() { line_.word("targets", "undecoded"); }
};

// The call described by Call, forwarded to the real function of type Function (found once as the bridges
// import it; the recorder's status when there is none), and its record.
template <class Call, class Function, class... Args>
ViStatus recorded(Args... args) {
#if defined(_WIN32) && !defined(_WIN64)
    static_assert(calls::stack_bytes<Args...>() == Call::bytes, "the description's argument bytes");
#endif
    static const auto real = record::find<Function>(calls::imported_symbol(Call::name, Call::ordinal));
    if (real == nullptr) return record::no_driver_status;
    const record::Forwarded call = record::forward(real, args...);
    if (call.nested) return call.status;
    Line line(Call::name);
    VisaFields fields(line, call.status);
    Call::fields(fields, args...);
    line.finish(call);
    return call.status;
}

}  // namespace

extern "C" {

ViStatus DRIVER_CALL viOpenDefaultRM(ViSession* rm) {
    return recorded<calls::visa::viOpenDefaultRM, decltype(&viOpenDefaultRM)>(rm);
}

ViStatus DRIVER_CALL viFindRsrc(ViSession rm, const ViChar* expr, ViFindList* list, ViUInt32* count,
                                ViChar desc[256]) {
    return recorded<calls::visa::viFindRsrc, decltype(&viFindRsrc)>(rm, expr, list, count, desc);
}

ViStatus DRIVER_CALL viOpen(ViSession rm, const ViChar* name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi) {
    return recorded<calls::visa::viOpen, decltype(&viOpen)>(rm, name, mode, timeout, vi);
}

ViStatus DRIVER_CALL viClose(ViObject vi) {
    return recorded<calls::visa::viClose, decltype(&viClose)>(vi);
}

ViStatus DRIVER_CALL viStatusDesc(ViObject vi, ViStatus error, ViChar desc[256]) {
    return recorded<calls::visa::viStatusDesc, decltype(&viStatusDesc)>(vi, error, desc);
}

ViStatus DRIVER_CALL viClear(ViSession vi) {
    return recorded<calls::visa::viClear, decltype(&viClear)>(vi);
}

ViStatus DRIVER_CALL viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
    return recorded<calls::visa::viSetAttribute, decltype(&viSetAttribute)>(vi, attr, value);
}

ViStatus DRIVER_CALL viFlush(ViSession vi, ViUInt16 mask) {
    return recorded<calls::visa::viFlush, decltype(&viFlush)>(vi, mask);
}

ViStatus DRIVER_CDECL viPrintf(ViSession vi, const ViChar* format, ...) {
    static const auto plain = record::find<Printf>(calls::imported_symbol("viPrintf", calls::visa::viPrintf::ordinal));
    REAL_OR_FAIL_AS(VPrintf, "viVPrintf");
    bool as_made = plain != nullptr && format != nullptr && !has_directive(format);
    va_list args;
    va_start(args, format);
    Nesting nesting;
    if (nesting.nested()) {
        ViStatus status = as_made ? plain(vi, format) : real(vi, format, args);
        va_end(args);
        return status;
    }
    Stopwatch clock;
    ViStatus status = as_made ? plain(vi, format) : real(vi, format, args);
    auto taken = clock.elapsed();
    va_end(args);
    Line line(calls::visa::viPrintf::name);
    VisaFields fields(line, status);
    calls::visa::viPrintf::fields(fields, vi, format);
    line.finish(status, taken);
    return status;
}

ViStatus DRIVER_CDECL viScanf(ViSession vi, const ViChar* readFormat, ...) {
    static const auto plain = record::find<Scanf>(calls::imported_symbol("viScanf", calls::visa::viScanf::ordinal));
    REAL_OR_FAIL_AS(VScanf, "viVScanf");
    va_list args;
    va_start(args, readFormat);
    Nesting nesting;
    if (nesting.nested()) {
        ViStatus status = real(vi, readFormat, args);
        va_end(args);
        return status;
    }
    std::vector<Target> targets;
    va_list copy;
    va_copy(copy, args);
    bool decoded = readFormat != nullptr && read_targets(readFormat, copy, targets);
    va_end(copy);
    void* p[most_pointers];
    bool as_made = decoded && plain != nullptr && pointers_of(targets, p);
    Stopwatch clock;
    ViStatus status = as_made ? plain(vi, readFormat, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])
                              : real(vi, readFormat, args);
    auto taken = clock.elapsed();
    va_end(args);
    Line line(calls::visa::viScanf::name);
    VisaFields fields(line, status);
    calls::visa::viScanf::fields(fields, vi, readFormat, decoded ? &targets : nullptr);
    line.finish(status, taken);
    return status;
}

ViStatus DRIVER_CDECL viQueryf(ViSession vi, const ViChar* writeFormat, const ViChar* readFormat, ...) {
    static const auto plain = record::find<Queryf>(calls::imported_symbol("viQueryf", calls::visa::viQueryf::ordinal));
    REAL_OR_FAIL_AS(VQueryf, "viVQueryf");
    va_list args;
    va_start(args, readFormat);
    Nesting nesting;
    if (nesting.nested()) {
        ViStatus status = real(vi, writeFormat, readFormat, args);
        va_end(args);
        return status;
    }
    // The write format's arguments come first; one without directives leaves them all to the read format.
    bool plain_write = writeFormat != nullptr && !has_directive(writeFormat);
    std::vector<Target> targets;
    va_list copy;
    va_copy(copy, args);
    bool decoded = plain_write && readFormat != nullptr && read_targets(readFormat, copy, targets);
    va_end(copy);
    void* p[most_pointers];
    bool as_made = decoded && plain != nullptr && pointers_of(targets, p);
    Stopwatch clock;
    ViStatus status = as_made ? plain(vi, writeFormat, readFormat, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])
                              : real(vi, writeFormat, readFormat, args);
    auto taken = clock.elapsed();
    va_end(args);
    Line line(calls::visa::viQueryf::name);
    VisaFields fields(line, status);
    calls::visa::viQueryf::fields(fields, vi, writeFormat, readFormat, decoded ? &targets : nullptr);
    line.finish(status, taken);
    return status;
}

}  // extern "C"
