// The name under which the real driver exports a function: the plain name, but for the __stdcall functions
// of a 32-bit Windows driver, which an MSVC build exports as _Name@N (N: the argument bytes).
#pragma once

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define RECORD_STRINGIFY(x) #x
#define RECORD_DRIVER_NAME(name, bytes) "_" name "@" RECORD_STRINGIFY(bytes)
#else
#define RECORD_DRIVER_NAME(name, bytes) name
#endif

// A VISA function as the bridges import it: on Windows by its ordinal in VISA32.dll (what GetProcAddress
// takes for a name whose high bits are zero, as MAKEINTRESOURCE makes it), elsewhere by its name.
#if defined(_WIN32)
#define RECORD_VISA_NAME(name, ordinal) reinterpret_cast<const char*>(static_cast<uintptr_t>(ordinal))
#else
#define RECORD_VISA_NAME(name, ordinal) name
#endif
