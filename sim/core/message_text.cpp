/*
 * Turns bytes, file names and sizes into bounded ASCII for messages. The limits of the excerpts
 * count bytes before escaping, so the text can come out up to four times as long, and
 * bounded_message() bounds the finished whole.
 */
#include "message_text.h"

#include <string.h>

#include "../../calls/recording/quoting.h"

namespace simcore {
namespace {

void append_escaped(std::string& out, std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
}

}  // namespace

std::string excerpt(std::string_view bytes, size_t limit) {
    std::string out;
    append_escaped(out, bytes.substr(0, limit));
    if (bytes.size() > limit) out += cut_mark;
    return out;
}

std::string quoted_excerpt(std::string_view bytes, size_t limit) {
    std::string out;
    std::string_view shown = bytes.substr(0, limit);
    calls::append_quoted(out, shown.data(), shown.size());
    if (bytes.size() > limit) out += cut_mark;
    return out;
}

std::string shown_name(std::string_view path) {
    if (path.size() <= name_limit) return excerpt(path, name_limit);
    std::string out = cut_mark;
    // A name of 300 bytes gives the mark and its last 253 bytes, 256 together before escaping.
    append_escaped(out, path.substr(path.size() - (name_limit - strlen(cut_mark))));
    return out;
}

std::string bounded_message(std::string message) {
    if (message.size() <= message_limit) return message;
    // Room is left for the mark, so the cut falls at 1021. A backslash at 1019 would have its
    // escape split there, and the cut moves back to 1019.
    size_t cut = message_limit - strlen(cut_mark);
    // Not within an escape: \xNN is four bytes.
    for (size_t back = 1; back <= 3; ++back) {
        if (message[cut - back] == '\\') {
            cut -= back;
            break;
        }
    }
    message.resize(cut);
    message += cut_mark;
    return message;
}

std::string size_text(uint64_t bytes) {
    static const struct {
        uint64_t size;
        const char* unit;
    } units[] = {{uint64_t{1} << 30, "GiB"}, {uint64_t{1} << 20, "MiB"}, {uint64_t{1} << 10, "KiB"}};
    std::string out = std::to_string(bytes) + " bytes";
    for (const auto& unit : units) {
        // The largest unit that divides evenly is taken: 1048576 gives 1 MiB, while 1536 fits none
        // and stays in bytes.
        if (bytes >= unit.size && bytes % unit.size == 0) {
            return out + " (" + std::to_string(bytes / unit.size) + " " + unit.unit + ")";
        }
    }
    return out;
}

}  // namespace simcore
