// The VISA calls of an oscilloscope dialogue, each made on the library's session instrument. A status below
// zero is recorded in failure and the helper returns false, so that each step of a transfer is one line.
#pragma once

#include "../drivers/visa.h"
#include "failure.h"

// Sends text with viPrintf, the text serving as the format: it holds no directive. A command that carries a
// number is formatted into the caller's 256-byte command buffer first, and that buffer is sent.
inline bool send(Failure* failure, const char* text) {
    return succeeded(failure, viPrintf(instrument, text));
}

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

// Flushes the session's formatted-I/O buffers as mask says.
inline bool flush(Failure* failure, ViUInt16 mask) {
    return succeeded(failure, viFlush(instrument, mask));
}
