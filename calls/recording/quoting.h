// How a recording quotes a text, for the recorders that write it and the reader that gives it in messages:
// in double quotes, '"' and '\\' after a backslash, every byte outside printable ASCII as \xNN.
#pragma once

#include <stddef.h>

#include <string>

namespace calls {

inline void append_quoted(std::string& out, const char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace calls
