// The targets of a VISA read format as a recording holds them: the recording VISA writes their values after a
// read (t0, t1.2, t3.count, ...), and the simulated VISA, replaying a recording, fills them from there. Only
// the directives that the oscilloscope bridges read are decoded.
#pragma once

#include <stdarg.h>
#include <string.h>

#include <string>
#include <vector>

#include "../drivers/vitypes.h"

namespace calls {

// One target of a read format.
struct Target {
    enum Kind { i16, i32, i64, f32, f64, f80, character, string, counted_bytes } kind;
    long elements;             // more than one for an array directive (",N")
    void* at;
    ViInt32* size = nullptr;   // the count of a counted directive ("#")
    ViInt32 capacity = 0;      // that count before the call
};

// The targets of format, taken from a copy of the arguments; false when a directive is not one that a
// recording decodes (the recorder forwards the call all the same, and writes its targets as undecoded).
inline bool read_targets(const char* format, va_list args, std::vector<Target>& targets) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        bool suppress = false;
        bool counted = false;
        long elements = 1;
        for (;; ++p) {
            if (*p == '*') {
                suppress = true;
            } else if (*p == '#') {
                counted = true;
            } else if (*p == ',') {
                if (p[1] < '0' || p[1] > '9') return false;
                elements = 0;
                while (p[1] >= '0' && p[1] <= '9' && elements < 65536) elements = elements * 10 + (*++p - '0');
                if (elements >= 65536) return false;
            } else {
                break;
            }
        }
        bool width = *p >= '0' && *p <= '9';
        while (*p >= '0' && *p <= '9') ++p;
        int length = 0;  // 'h', 'l', 'q' (ll) or 'L'
        if (*p == 'h' || *p == 'L') {
            length = *p++;
        } else if (*p == 'l') {
            ++p;
            length = 'l';
            if (*p == 'l') {
                ++p;
                length = 'q';
            }
        }
        Target target{Target::i32, elements, nullptr};
        char conversion = *p;
        if (conversion == '\0') return false;
        if (strchr("diuxXo", conversion) != nullptr) {
            target.kind = length == 'h' ? Target::i16 : length == 'q' ? Target::i64 : Target::i32;
        } else if (strchr("feEgG", conversion) != nullptr) {
            target.kind = length == 'l' ? Target::f64 : length == 'L' ? Target::f80 : Target::f32;
        } else if (conversion == 'c' && elements == 1 && !counted && !width) {  // %Nc reads N characters
            target.kind = Target::character;
        } else if ((conversion == 's' || conversion == 't' || conversion == 'T') && elements == 1 && !counted) {
            target.kind = Target::string;
        } else if ((conversion == 'b' || conversion == 'B') && counted && elements == 1) {
            target.kind = Target::counted_bytes;
        } else {
            return false;
        }
        if (counted && (elements != 1 || target.kind != Target::counted_bytes)) return false;
        if (suppress) continue;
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
