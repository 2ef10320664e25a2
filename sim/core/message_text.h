// What the simulated drivers' loaders put into a refusal of text from outside (a bench file, a recording, the
// environment): one line of printable ASCII, each excerpt of the text and the whole message bounded, so that a
// file cannot print lines of its own, colour a terminal or cut a message short with a NUL.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

namespace simcore {

// The most bytes of a file's text that a message quotes at one place (a key, a value, a token).
constexpr size_t excerpt_limit = 64;
// The most bytes of a file's name that a message gives; a longer name keeps its end, where the file is named.
constexpr size_t name_limit = 256;
// The longest message, in bytes.
constexpr size_t message_limit = 1024;
// What stands where a text was cut: ASCII, so that a message cut again (at a driver's 255-byte status text)
// never splits a character.
constexpr const char* cut_mark = "...";

// bytes as a message gives them: printable ASCII as it is, every other byte as \xNN (two lower-case hex
// digits, as a recording writes it); the first limit bytes only, cut_mark after them when there are more.
std::string excerpt(std::string_view bytes, size_t limit = excerpt_limit);
// bytes in double quotes as a recording quotes a text (calls/recording/quoting.h: '"' and '\\' after a backslash, every
// byte outside printable ASCII as \xNN); the first limit bytes only, cut_mark after the quotes when cut.
std::string quoted_excerpt(std::string_view bytes, size_t limit = excerpt_limit);
// A file's name as the messages give it: as excerpt() writes it, and when longer than name_limit bytes,
// cut_mark and its last bytes.
std::string shown_name(std::string_view path);
// message, when longer than message_limit bytes, cut to at most that many with cut_mark at the end (not within
// an escape).
std::string bounded_message(std::string message);
// A size for messages: "1048576 bytes (1 MiB)".
std::string size_text(uint64_t bytes);

}  // namespace simcore
