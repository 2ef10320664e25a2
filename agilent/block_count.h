// The count that VISA reports for the MSO7104's waveform block, checked before it sizes anything.
#pragma once

#include <stdint.h>

// The room that a block of points is read into: one byte more than the points asked for tells a block that
// is too long from one that is full.
constexpr int32_t block_room(int32_t points) {
    return points + 1;
}

// Checks the count that VISA reported for a block read into block_room(points) bytes: a block of 0 to points
// bytes is accepted; one that filled the room is longer than the points asked for; any other count (below
// zero, or beyond the room that VISA was given) is an error of VISA's own. False for those two, with the
// bridge's message in refusal.
bool check_block_count(int32_t count, int32_t points, char (&refusal)[256]);
