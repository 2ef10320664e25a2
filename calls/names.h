// The name under which the real driver exports a function: the plain name, but for the __stdcall functions
// of a 32-bit Windows driver, which an MSVC build exports as _Name@N (N: the argument bytes); and how the
// bridges import a VISA function: on Windows by its ordinal in VISA32.dll (what GetProcAddress takes for a
// name whose high bits are zero, as MAKEINTRESOURCE makes it), elsewhere by its name.
#pragma once

#include <stdint.h>

#include <string>

namespace calls {

// Call: a description of calls/ (name, bytes).
template <class Call>
std::string exported_name() {
#if defined(_WIN32) && !defined(_WIN64)
    return std::string("_") + Call::name + "@" + std::to_string(Call::bytes);
#else
    return Call::name;
#endif
}

// For GetProcAddress or dlsym: an ordinal for a call imported by ordinal (Call::ordinal) on Windows.
inline const char* imported_symbol(const char* name, int ordinal) {
#if defined(_WIN32)
    (void)name;
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(ordinal));
#else
    (void)ordinal;
    return name;
#endif
}

// The argument bytes of a call on 32-bit x86, where every argument takes a multiple of 4 bytes of the
// stack; checked against a description's bytes where the build is 32-bit.
template <class... Args>
constexpr int stack_bytes() {
    return (0 + ... + static_cast<int>((sizeof(Args) + 3) / 4 * 4));
}

}  // namespace calls
