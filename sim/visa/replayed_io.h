// The targets of viScanf and viQueryf (and their va_list forms) under a replay: filled from the recorded
// call, as the recording VISA wrote them after the read.
#pragma once

#include <cstdarg>

#include "../core/replay.h"

namespace visasim {

// Names the targets of read_format, taken from a copy of *args, as outputs of match. A recording that holds
// no values for them (a read format, or a write format before it, that the recorder did not decode) cannot
// answer the call.
void replay_targets(simcore::replay::Match& match, const char* read_format, va_list* args);

// Names what a write format sends, as the recording VISA writes it among the inputs: for a format without
// directives the text sent (its "%%" as "%"), otherwise its arguments, which the recording does not hold.
void replay_written(simcore::replay::Match& match, const char* format);

}  // namespace visasim
