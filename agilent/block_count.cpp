/*
 * Sorts a reported byte count into accepted, too long or impossible, writing a message only for
 * the last two.
 */
#include "block_count.h"

#include <stdio.h>

bool check_block_count(int32_t count, int32_t points, char (&refusal)[256]) {
    if (count >= 0 && count <= points) return true;
    // For 1000 points, 1001 is a long block; 1002 or -1 is VISA's error.
    if (count == block_room(points)) {
        snprintf(refusal, sizeof refusal, "waveform block longer than %ld points", static_cast<long>(points));
    } else {
        snprintf(refusal, sizeof refusal, "VISA reported a waveform block of %ld bytes into a buffer of %ld",
                 static_cast<long>(count), static_cast<long>(block_room(points)));
    }
    return false;
}
