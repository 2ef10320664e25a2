// The functions of a driver family that the simulated drivers can be made to fail (failCall, the C control
// interfaces, a bench file's faults), and the one refusal of a name that is none of them.
#pragma once

#include <stddef.h>
#include <string.h>

#include <string>

#include "aqdrv4_calls.h"
#include "visa_client_calls.h"

namespace calls {

// A list of function names, string literals all.
struct Names {
    const char* const* first;
    size_t count;

    const char* const* begin() const { return first; }
    const char* const* end() const { return first + count; }
    // The list's own copy of name, which outlives every user; null when it has none.
    const char* find(const char* name) const {
        for (const char* known : *this) {
            if (strcmp(known, name) == 0) return known;
        }
        return nullptr;
    }
};

template <size_t N>
constexpr Names names_of(const char* const (&names)[N]) {
    return Names{names, N};
}

namespace aqdrv4 {
// Every call of the simulated AqDrv4 can be made to fail.
constexpr Names failing = names_of(functions);
}  // namespace aqdrv4

namespace visa {
constexpr Names failing = names_of(failing_functions);
}  // namespace visa

// Why a name is refused: quoted is the name as the caller's messages show it, in double quotes.
inline std::string not_failing(const std::string& quoted, const Names& failing) {
    std::string message = quoted + " is not one of the functions that can be made to fail:";
    const char* separator = " ";
    for (const char* name : failing) {
        message += separator;
        message += name;
        separator = ", ";
    }
    return message;
}

// A name as a Java exception's message shows it: in double quotes, its first 200 bytes, anything but printable
// ASCII as '?', so that the message is valid modified UTF-8 however the name is cut.
inline std::string quoted_plainly(const std::string& name) {
    std::string shown = "\"";
    for (size_t n = 0; n < name.size() && n < 200; ++n) {
        unsigned char c = static_cast<unsigned char>(name[n]);
        shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return shown + "\"";
}

}  // namespace calls
