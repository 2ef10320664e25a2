// How the driver functions are called and linked: the one place where the platforms differ for them.
#pragma once

// Driver functions: __stdcall on 32-bit Windows (fixed arguments), the C convention elsewhere.
// The variadic VISA functions are always __cdecl.
#if defined(_WIN32) && !defined(_WIN64)
#define DRIVER_CALL __stdcall
#define DRIVER_CDECL __cdecl
#else
#define DRIVER_CALL
#define DRIVER_CDECL
#endif

// Declarations of driver functions: imported by their callers, exported by a library that implements
// them (the simulated drivers), which defines DRIVER_BUILD while it is compiled.
// A library that lists its exports itself (the recording drivers' .def files) defines DRIVER_EXPORTS_LISTED
// instead: no attribute adds a name of its own.
#if defined(DRIVER_EXPORTS_LISTED)
#define DRIVER_API
#elif defined(DRIVER_BUILD)
#if defined(_WIN32)
#define DRIVER_API __declspec(dllexport)
#else
#define DRIVER_API __attribute__((visibility("default")))
#endif
#elif defined(_WIN32)
#define DRIVER_API __declspec(dllimport)
#else
#define DRIVER_API
#endif
