// A hint for a large buffer that lives for one call only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The C library maps a large block afresh and unmaps it when it is freed, so each call's buffer comes as new
// pages, and whatever fills it first takes a page fault for every 4 KiB. Where the kernel gives huge pages on
// request (Linux), asking for them on the whole 2 MiB pages inside the buffer makes those faults 512 times
// fewer; elsewhere, and where the kernel declines, nothing changes. Below 16 MiB the C library keeps a freed
// block for the next one, whose pages are there already, and the request only costs (perf/README.md).
inline void ask_for_huge_pages(void* buffer, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    if (buffer == nullptr || bytes < (size_t{16} << 20)) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t first = (start + huge - 1) & ~(huge - 1);
    const uintptr_t end = (start + bytes) & ~(huge - 1);
    // A hint: its result is not needed.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)buffer;
    (void)bytes;
#endif
}
