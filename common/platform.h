// Calling-convention and export macros: the one place where the platforms differ.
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

// What a library exports. The bridges export only their JNI entry points (JNIEXPORT); the simulated
// drivers export their driver functions and control interface with DRIVER_EXPORT.
#if defined(_WIN32)
#define DRIVER_EXPORT __declspec(dllexport)
#define DRIVER_IMPORT __declspec(dllimport)
#else
#define DRIVER_EXPORT __attribute__((visibility("default")))
#define DRIVER_IMPORT
#endif

// Declarations of driver functions: imported by the bridges, exported by the simulated drivers, which
// define DRIVER_BUILD while they are compiled.
#if defined(DRIVER_BUILD)
#define DRIVER_API DRIVER_EXPORT
#elif defined(DRIVER_STATIC)
#define DRIVER_API
#else
#define DRIVER_API DRIVER_IMPORT
#endif
