// How the simulated drivers export their control interfaces (aqsim.h, visasim.h), beside the driver
// functions: exported by name, in the C calling convention on every platform. On 32-bit Windows that gives
// each control function its plain name, the one a caller finds with GetProcAddress, with no decoration and
// no alias; on 64-bit Windows there is only one convention anyway.
#pragma once

#include "../../drivers/linkage.h"

#define SIM_CONTROL_API DRIVER_API
#define SIM_CONTROL_CALL DRIVER_CDECL
