// What the bench loader checks in a bench file's text before the TOML parser reads it: the parser recurses
// into every level of a table header, a dotted key, an array and an inline table, so a file nested deep enough
// (a key of 20,000 parts fits in 40 KB) would overflow the stack of the thread that loads a simulated driver.
// The check reads the text once, as TOML splits it into texts in quotes, comments and the rest, and counts.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

namespace simcore {
namespace bench {

// The deepest a bench file may nest: the parts of a table's header (an array of tables one more), then of a
// key within it, then each array around a value and each part of a key within an inline table, together.
// A bench file nests six at most (holes = [[1, 10]] under [[usb.channel]]).
constexpr int max_depth = 32;

struct TextFault {
    size_t line = 0;   // from 1; 0 when the text is fine
    std::string what;  // for the message, without the file and line
};

// The first of: bytes that are not UTF-8, a character other than ASCII outside a text in quotes and outside a
// comment (where TOML takes none, and the parser mishandles some), nesting deeper than max_depth.
TextFault check_text(std::string_view text);

}  // namespace bench
}  // namespace simcore
