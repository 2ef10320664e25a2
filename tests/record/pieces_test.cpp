// Where a driver reports that it filled a buffer, as the recorders write it and the replay gives it back: the
// end of the last piece within the buffer, and the bytes of the pieces, each once, however the report's
// numbers lie (overlapping, at one place, beyond the buffer, more pieces than the buffer holds).
#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

#include "../../calls/recording/pieces.h"

namespace {

using calls::Pieces;

// The buffer as the walk covers it: 'x' for a byte of a piece, '.' for one outside, up to the end.
std::string covered(size_t size, const Pieces& filled, size_t* calls = nullptr) {
    size_t end = calls::end_of_pieces(size, filled);
    std::string bytes(end, '.');
    size_t made = 0;
    size_t last = 0;
    calls::for_each_piece(end, filled, [&](size_t from, size_t to) {
        EXPECT_LT(from, to);
        EXPECT_GE(from, last) << "in order, each byte once";
        EXPECT_LE(to, end);
        for (size_t i = from; i < to && i < end; ++i) bytes[i] = 'x';
        last = to;
        ++made;
    });
    if (calls != nullptr) *calls = made;
    return bytes;
}

TEST(Pieces, TheBytesOfEachPieceWithinTheBufferUpToTheEndOfTheLast) {
    const size_t most = SIZE_MAX;
    struct Case {
        const char* name;
        size_t size;
        Pieces filled;
        const char* bytes;
    } cases[] = {
        {"one piece from the start", 10, {0, 4, 4, 1}, "xxxx"},
        {"after a first point", 10, {3, 2, 2, 1}, "...xx"},
        {"pieces apart", 12, {0, 2, 4, 3}, "xx..xx..xx"},
        {"pieces one after another", 12, {0, 3, 3, 3}, "xxxxxxxxx"},
        {"overlapping pieces", 12, {1, 4, 2, 3}, ".xxxxxxxx"},
        {"pieces at one place", 12, {2, 3, 0, 5}, "..xxx"},
        {"a piece cut at the end", 6, {0, 4, 4, 2}, "xxxxxx"},
        {"pieces beyond the buffer", 9, {0, 2, 4, 100}, "xx..xx..x"},
        {"a first point beyond the buffer", 4, {4, 2, 2, 1}, ""},
        {"no pieces", 8, {0, 2, 2, 0}, ""},
        {"empty pieces", 8, {0, 0, 2, 3}, ""},
        {"an empty buffer", 0, {0, 2, 2, 1}, ""},
        {"the largest numbers", 5, {1, most, most, most}, ".xxxx"},
        {"the largest stride", 5, {0, 1, most, most}, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(covered(c.size, c.filled), c.bytes);
    }
}

// As many calls as there are pieces in the buffer, however many the report says there are.
TEST(Pieces, TheWalkTakesNoMoreStepsThanThePiecesInTheBuffer) {
    size_t calls = 0;
    EXPECT_EQ(covered(1000, {0, 1, 10, SIZE_MAX}, &calls).size(), 991u);
    EXPECT_EQ(calls, 100u);
    EXPECT_EQ(covered(1000, {0, 7, 0, SIZE_MAX}, &calls), "xxxxxxx");
    EXPECT_EQ(calls, 1u);
}

}  // namespace
