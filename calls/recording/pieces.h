// Where a driver reports that it filled a buffer: a recorder writes such a buffer's bytes as far as its last
// piece reaches (the bytes between the pieces as zeros), and the replay gives back the pieces' bytes alone.
#pragma once

#include <stddef.h>

namespace calls {

// The filled parts of a buffer: count pieces of length bytes each, the first at byte first, each one stride
// bytes after the one before.
struct Pieces {
    size_t first;
    size_t length;
    size_t stride;
    size_t count;
};

// Where the last of the pieces that begin inside a buffer of size bytes ends, at most at size.
inline size_t end_of_pieces(size_t size, const Pieces& filled) {
    if (filled.count == 0 || filled.length == 0 || filled.first >= size) return 0;
    size_t last = filled.first;
    if (filled.stride > 0) {
        size_t more = (size - 1 - filled.first) / filled.stride;
        if (more > filled.count - 1) more = filled.count - 1;
        last += more * filled.stride;
    }
    return filled.length > size - last ? size : last + filled.length;
}

// each(from, to) for the bytes of the pieces in the first end bytes, in order, once each where pieces
// overlap; as many calls as pieces, at most.
template <class Each>
void for_each_piece(size_t end, const Pieces& filled, Each each) {
    if (filled.length == 0) return;
    size_t done = 0;
    for (size_t start = filled.first, k = 0; start < end && k < filled.count; ++k) {
        size_t stop = filled.length > end - start ? end : start + filled.length;
        if (stop > done) {
            each(start > done ? start : done, stop);
            done = stop;
        }
        if (filled.stride == 0 || filled.stride > end - start) break;
        start += filled.stride;
    }
}

}  // namespace calls
