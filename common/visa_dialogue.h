// The VISA calls of an oscilloscope dialogue, each made on the library's session instrument. A status below
// zero is recorded in failure and the helper returns false, so that each step of a transfer is one line.
#pragma once

#include <stdarg.h>
#include <stdio.h>

#include "../drivers/visa.h"
#include "failure.h"

// Sends text with viPrintf, the text serving as the format: it holds no directive.
inline bool send(Failure* failure, const char* text) {
    return succeeded(failure, viPrintf(instrument, text));
}

#if defined(__GNUC__)
#define COMMAND_FORMAT __attribute__((format(printf, 3, 4)))
#else
#define COMMAND_FORMAT
#endif

// Formats a command that carries a number into command and sends the finished text as send does.
COMMAND_FORMAT inline bool send_formatted(Failure* failure, char (&command)[256], const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(command, sizeof command, format, arguments);
    va_end(arguments);
    return send(failure, command);
}

#undef COMMAND_FORMAT

// Sends a query with viQueryf and converts its reply with reply_format into the targets.
template <class... Targets>
bool query(Failure* failure, const char* text, const char* reply_format, Targets... targets) {
    return succeeded(failure, viQueryf(instrument, text, reply_format, targets...));
}

// Converts the next part of the reply with viScanf into the targets.
template <class... Targets>
bool scan(Failure* failure, const char* format, Targets... targets) {
    return succeeded(failure, viScanf(instrument, format, targets...));
}

inline bool flush(Failure* failure, ViUInt16 mask) {
    return succeeded(failure, viFlush(instrument, mask));
}
