// VISA's printf-style formatter, as viPrintf and viQueryf write with it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

#include "visasim.h"

namespace visasim {

// Output of the formatter: the text, and the offsets just after each newline that the format itself
// wrote (each one ends a message: the END indicator goes with it).
struct FormattedText {
    std::string text;
    std::vector<std::size_t> ends;
};

// Formats format with the arguments in *args (consumed in order, so that a caller can go on reading
// *args after it). VI_ERROR_INV_FMT for a malformed directive, VI_ERROR_NSUP_FMT for one this library
// does not write, VI_ERROR_USER_BUF for a null "%s" argument.
ViStatus format_text(const char* format, va_list* args, FormattedText& out);

}  // namespace visasim
