// The directives of a VISA format, read alike by the recording VISA (the read targets it writes, t0, t1.2,
// t3.count, ...), the simulated VISA's formatted I/O and, replaying a recording, the targets it fills.
#pragma once

#include <stdarg.h>
#include <string.h>

#include <string>
#include <vector>

#include "../drivers/vitypes.h"

namespace calls {

// Widths and precisions above this are refused: no directive of an instrument dialogue needs them, and
// they would let a format ask for unbounded output.
constexpr long max_width = 65535;
// Arrays (",N") longer than this are refused: no reply of an instrument dialogue needs them, and they would
// let a format ask for unbounded input.
constexpr long max_array = 1L << 20;

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads a decimal number of at most max_width from p; false when it is larger.
inline bool read_count(const char*& p, long& value) {
    value = 0;
    while (is_digit(*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > max_width) return false;
    }
    return true;
}

enum class Length { none, h, l, ll, L };

inline Length read_length(const char*& p) {
    if (*p == 'h') {
        ++p;
        return Length::h;
    }
    if (*p == 'l') {
        ++p;
        if (*p == 'l') {
            ++p;
            return Length::ll;
        }
        return Length::l;
    }
    if (*p == 'L') {
        ++p;
        return Length::L;
    }
    return Length::none;
}

// One directive of a read format, after its '%'.
struct ReadDirective {
    bool suppress = false;   // '*'
    long array = 0;          // ",N"; 0: no array modifier
    bool counted = false;    // '#'
    bool has_width = false;  // digits, "0" among them
    long width = 0;
    Length length = Length::none;
    char conversion = '\0';
};

// invalid: not a directive at all; unsupported: one that VISA has and this system does not read (an array
// length through a pointer, ",#").
enum class Parsed { ok, invalid, unsupported };

// Reads the directive that p points at, just after its '%', and moves p past it.
inline Parsed read_directive(const char*& p, ReadDirective& directive) {
    for (;;) {
        if (*p == '*') {
            directive.suppress = true;
            ++p;
        } else if (*p == ',') {
            ++p;
            if (*p == '#') return Parsed::unsupported;
            if (!is_digit(*p)) return Parsed::invalid;
            directive.array = 0;
            while (is_digit(*p)) {
                directive.array = directive.array * 10 + (*p++ - '0');
                if (directive.array > max_array) return Parsed::invalid;
            }
            if (directive.array == 0) return Parsed::invalid;
        } else if (*p == '#') {
            directive.counted = true;
            ++p;
        } else {
            break;
        }
    }
    directive.has_width = is_digit(*p);
    if (!read_count(p, directive.width)) return Parsed::invalid;
    directive.length = read_length(p);
    directive.conversion = *p;
    if (directive.conversion == '\0') return Parsed::invalid;
    ++p;
    return Parsed::ok;
}

// One target of a read format.
struct Target {
    enum Kind { i16, i32, i64, f32, f64, f80, character, string, counted_bytes } kind;
    long elements;             // more than one for an array directive (",N")
    void* at;
    ViInt32* size = nullptr;   // the count of a counted directive ("#")
    ViInt32 capacity = 0;      // that count before the call
};

// The most elements of an array directive that a recording holds, each a field of its own.
constexpr long max_recorded_elements = 65535;

// The targets of format, taken from a copy of the arguments; false when a directive is not one that a
// recording decodes (the recorder forwards the call all the same, and writes its targets as undecoded).
inline bool read_targets(const char* format, va_list args, std::vector<Target>& targets) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        ReadDirective directive;
        if (read_directive(p, directive) != Parsed::ok) return false;
        --p;  // at the conversion, which the loop steps past
        long elements = directive.array == 0 ? 1 : directive.array;
        if (elements > max_recorded_elements) return false;
        const bool counted = directive.counted;
        Target target{Target::i32, elements, nullptr};
        char conversion = directive.conversion;
        if (strchr("diuxXo", conversion) != nullptr) {
            target.kind = directive.length == Length::h    ? Target::i16
                          : directive.length == Length::ll ? Target::i64
                                                           : Target::i32;
        } else if (strchr("feEgG", conversion) != nullptr) {
            target.kind = directive.length == Length::l   ? Target::f64
                          : directive.length == Length::L ? Target::f80
                                                          : Target::f32;
        } else if (conversion == 'c' && elements == 1 && !counted && !directive.has_width) {  // %Nc: N characters
            target.kind = Target::character;
        } else if ((conversion == 's' || conversion == 't' || conversion == 'T') && elements == 1 && !counted) {
            target.kind = Target::string;
        } else if ((conversion == 'b' || conversion == 'B') && counted && elements == 1) {
            target.kind = Target::counted_bytes;
        } else {
            return false;
        }
        if (counted && (elements != 1 || target.kind != Target::counted_bytes)) return false;
        if (directive.suppress) continue;
        if (target.kind == Target::counted_bytes) {
            target.size = va_arg(args, ViInt32*);
            target.capacity = target.size == nullptr ? 0 : *target.size;
        }
        target.at = va_arg(args, void*);
        targets.push_back(target);
    }
    return true;
}

// The name of element e of target i in a recording: "t<i>", or "t<i>.<e>" for an array directive.
inline std::string target_name(size_t i, long e, long elements) {
    std::string name = "t" + std::to_string(i);
    if (elements > 1) name += "." + std::to_string(e);
    return name;
}

inline bool has_directive(const char* format) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        if (p[1] != '%') return true;
        ++p;
    }
    return false;
}

// The text that a format without directives sends: the format with each "%%" as one '%'.
inline std::string sent_text(const char* format) {
    std::string sent;
    for (const char* p = format; *p != '\0'; ++p) {
        sent += *p;
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    return sent;
}

}  // namespace calls
