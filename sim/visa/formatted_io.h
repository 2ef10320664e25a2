// VISA formatted I/O of one session: the printf-style formatter, the scanf-style scanner, and the
// session's write and read buffers between them and the device.
#pragma once

#include "buffers.h"
#include "formatting.h"
#include "scanning.h"
