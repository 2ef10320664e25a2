// VISA's scanf-style scanner, as viScanf and viQueryf read replies with it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>

#include "buffers.h"
#include "visasim.h"

namespace visasim {

// The fixed bound of "%t" and "%s" targets, terminator included: the size of the bridges' buffers.
constexpr std::size_t text_limit = 256;

// Parses the buffer (refilled through refill when it runs dry) by format, storing through the targets in
// *args. Returns VI_SUCCESS, VI_SUCCESS_MAX_CNT when a block filled its whole capacity, the refill's
// failure, VI_ERROR_INV_FMT for a malformed format or an input that a directive cannot convert (a block
// header out of rule among them), VI_ERROR_NSUP_FMT for a directive this library does not read, or
// VI_ERROR_USER_BUF for a null target. When END has been read before the format is done, the rest of the
// format is not matched and its targets are left untouched.
ViStatus scan_text(const char* format, va_list* args, ReadBuffer& buffer, const Refill& refill);

}  // namespace visasim
