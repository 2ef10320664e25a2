/*
 * Turns a printf-style format into text by rebuilding each directive as a plain C one and letting
 * snprintf convert it. format_text copies literal characters and hands each directive to
 * format_directive, which checks its parts in order and then takes an argument of the type the
 * conversion calls for. The position in the format and the argument list advance together, so the
 * first directive that fails ends the work, and the text made up to then stays in the output.
 */
#include "formatting.h"

#include <cstdio>
#include <cstring>

#include "../../calls/visa_directives.h"

namespace visasim {
namespace {

using calls::Length;
using calls::max_width;
using calls::read_count;
using calls::read_length;

// Appends value formatted by the C directive directive.
template <class T>
ViStatus append_c(std::string& out, const std::string& directive, T value) {
    // This call only measures: given size 0, snprintf writes nothing and returns the length
    // without the terminator. For 42 under "%5d" n is 5, so the string grows by 6 to hold the NUL
    // too and is then cut back by one.
    int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n < 0) return VI_ERROR_INV_FMT;
    std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(n) + 1);
    std::snprintf(&out[old], static_cast<std::size_t>(n) + 1, directive.c_str(), value);
    out.resize(old + static_cast<std::size_t>(n));
    return VI_SUCCESS;
}

const char* c_length(Length length) {
    switch (length) {
    case Length::h: return "h";
    case Length::l: return "l";
    case Length::ll: return "ll";
    case Length::L: return "L";
    default: return "";
    }
}

ViStatus format_directive(const char*& p, va_list* args, std::string& out) {
    std::string directive = "%";
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) directive += *p++;
    if (*p == ',' || *p == '@' || *p == '!') return VI_ERROR_NSUP_FMT;
    if (*p == '*') {
        ++p;
        long width = va_arg(*args, int);
        // As in C, a negative width from the arguments means left justification: -8 becomes the
        // flag '-' and the width 8.
        if (width < 0) {
            directive += '-';
            width = -width;
        }
        if (width > max_width) return VI_ERROR_INV_FMT;
        directive += std::to_string(width);
    } else {
        long width = 0;
        const char* digits = p;
        if (!read_count(p, width)) return VI_ERROR_INV_FMT;
        // The digits are copied, not the number read, so that an absent width stays absent instead
        // of becoming a 0.
        directive.append(digits, p);
    }
    if (*p == '.') {
        ++p;
        long precision = 0;
        if (*p == '*') {
            ++p;
            precision = va_arg(*args, int);
            if (precision > max_width) return VI_ERROR_INV_FMT;
            if (precision >= 0) directive += "." + std::to_string(precision);  // negative: as if omitted
        } else {
            // A bare '.' reads as precision 0, as it does in C: "%.f" is rebuilt as "%.0f".
            if (!read_count(p, precision)) return VI_ERROR_INV_FMT;
            directive += "." + std::to_string(precision);
        }
    }
    Length length = read_length(p);
    char conversion = *p;
    if (conversion == '\0') return VI_ERROR_INV_FMT;
    ++p;
    directive += c_length(length);
    directive += conversion;
    switch (conversion) {
    case 'd':
    case 'i':
        if (length == Length::ll) return append_c(out, directive, va_arg(*args, long long));
        if (length == Length::l) return append_c(out, directive, va_arg(*args, long));
        if (length == Length::L) return VI_ERROR_INV_FMT;
        // An argument for h arrives promoted to int, so it is fetched as one; the h kept in the
        // directive makes snprintf narrow it.
        return append_c(out, directive, va_arg(*args, int));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (length == Length::ll) return append_c(out, directive, va_arg(*args, unsigned long long));
        if (length == Length::l) return append_c(out, directive, va_arg(*args, unsigned long));
        if (length == Length::L) return VI_ERROR_INV_FMT;
        return append_c(out, directive, va_arg(*args, unsigned));
    case 'c':
        if (length != Length::none) return VI_ERROR_NSUP_FMT;
        return append_c(out, directive, va_arg(*args, int));
    case 's': {
        if (length != Length::none) return VI_ERROR_NSUP_FMT;
        const char* text = va_arg(*args, const char*);
        if (text == nullptr) return VI_ERROR_USER_BUF;
        return append_c(out, directive, text);
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        if (length == Length::L) return append_c(out, directive, va_arg(*args, long double));
        if (length == Length::h || length == Length::ll) return VI_ERROR_INV_FMT;
        // C gives "%lf" the meaning of "%f", so l is accepted here, and a float argument arrives
        // promoted to double.
        return append_c(out, directive, va_arg(*args, double));
    default:
        return VI_ERROR_NSUP_FMT;  // VISA's %b, %B, %y and the like, and what is no directive at all
    }
}

}  // namespace

ViStatus format_text(const char* format, va_list* args, FormattedText& out) {
    if (format == nullptr) return VI_ERROR_USER_BUF;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out.text += *p;
            if (*p == '\n') out.ends.push_back(out.text.size());
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out.text += '%';
            ++p;
            continue;
        }
        ViStatus status = format_directive(p, args, out.text);
        if (status < 0) return status;
    }
    return VI_SUCCESS;
}

}  // namespace visasim
