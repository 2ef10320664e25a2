// What the formatter and the scanner read alike in a directive: its numbers and its length modifier.
#pragma once

namespace visasim {
namespace directives {

// Widths and precisions above this are refused: no directive of an instrument dialogue needs them, and
// they would let a format ask for unbounded output.
constexpr long max_width = 65535;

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

}  // namespace directives
}  // namespace visasim
