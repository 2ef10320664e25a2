// What a VISA call that the simulated instruments do not support does: it runs through the call guard,
// writes its line to the call log, and returns VI_ERROR_NSUP_OPER.
#pragma once

#include "../../drivers/vitypes.h"

namespace visasim {

ViStatus unsupported(const char* function, ViSession vi) noexcept;

}  // namespace visasim
