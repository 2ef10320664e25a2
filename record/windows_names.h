// The name under which the real driver exports a function: the plain name, but for the __stdcall functions
// of a 32-bit Windows driver, which an MSVC build exports as _Name@N (N: the argument bytes).
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define RECORD_STRINGIFY(x) #x
#define RECORD_DRIVER_NAME(name, bytes) "_" name "@" RECORD_STRINGIFY(bytes)
#else
#define RECORD_DRIVER_NAME(name, bytes) name
#endif
