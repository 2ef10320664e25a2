#include "bench_text.h"

#include <vector>

namespace simcore {
namespace bench {
namespace {

// The length of the UTF-8 sequence at text[at], or 0 when the bytes there are not one (RFC 3629: no overlong
// form, no surrogate, nothing above U+10FFFF).
size_t utf8_length(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    auto follows = [&](size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
    unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

bool bare_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Reads a bench file's text as TOML splits it, just enough to know where a text in quotes or a comment lies and
// how deep each value is. It takes what TOML takes and more: what is malformed is left for the parser to
// refuse in its own words, only nothing may reach it deeper than max_depth.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    TextFault run() {
        while (at_ < text_.size() && fault_.line == 0) step();
        return fault_;
    }

private:
    // An array open around the values that follow (depth: theirs), or an inline table (depth: where its keys
    // start from; value_depth: that of the value after its current key).
    struct Frame {
        bool array;
        int depth;
        bool expect_key;
        int value_depth;
    };

    void step() {
        char c = text_[at_];
        if (c == '\n') {
            newline();
            if (frames_.empty()) statement_ = true;
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at_;
            return;
        }
        if (c == '#') return comment();
        if (frames_.empty() && statement_) {
            statement_ = false;
            if (c == '[') return header();
            top_value_depth_ = key(table_depth_);
            return;
        }
        if (!frames_.empty() && !frames_.back().array && frames_.back().expect_key) {
            frames_.back().expect_key = false;
            int depth = key(frames_.back().depth);
            frames_.back().value_depth = depth;
            return;
        }
        value_char(c);
    }

    void value_char(char c) {
        switch (c) {
        case '"':
        case '\'': return text();
        case '[':
            ++at_;
            open(true, value_depth() + 1);
            return;
        case '{':
            ++at_;
            open(false, value_depth());
            return;
        case ']':
        case '}':
            ++at_;
            if (!frames_.empty() && frames_.back().array == (c == ']')) frames_.pop_back();
            return;
        case ',':
            ++at_;
            if (!frames_.empty() && !frames_.back().array) frames_.back().expect_key = true;
            return;
        default: other();
        }
    }

    void open(bool array, int depth) {
        if (!deep_enough(depth)) return;
        frames_.push_back({array, depth, !array, depth});
    }

    // The depth of the value that comes next.
    int value_depth() const {
        if (frames_.empty()) return top_value_depth_;
        return frames_.back().array ? frames_.back().depth : frames_.back().value_depth;
    }

    // A table's header, "[a.b]" or "[[a.b]]": the depth that its keys start from.
    void header() {
        ++at_;
        bool array = at_ < text_.size() && text_[at_] == '[';
        if (array) ++at_;
        int parts = 1;
        table_depth_ = parts + (array ? 1 : 0);
        while (at_ < text_.size() && fault_.line == 0) {
            char c = text_[at_];
            if (c == ']') {
                ++at_;
                if (array && at_ < text_.size() && text_[at_] == ']') ++at_;
                return;
            }
            if (c == '.') {
                table_depth_ = ++parts + (array ? 1 : 0);
                if (!deep_enough(table_depth_)) return;
                ++at_;
            } else if (c == '"' || c == '\'') {
                text();
            } else if (bare_key_char(c) || c == ' ' || c == '\t') {
                ++at_;
            } else {
                return;  // not a header after all: the parser says so
            }
        }
    }

    // A key up to its '=', within a table at depth base: the depth of its value. What is not a key is left
    // where it is for the value's reading.
    int key(int base) {
        int depth = base + 1;
        while (at_ < text_.size() && fault_.line == 0) {
            char c = text_[at_];
            if (c == '=') {
                ++at_;
                break;
            }
            if (c == '.') {
                if (!deep_enough(++depth)) break;
                ++at_;
            } else if (c == '"' || c == '\'') {
                text();
            } else if (bare_key_char(c) || c == ' ' || c == '\t') {
                ++at_;
            } else {
                break;
            }
        }
        deep_enough(depth);
        return depth;
    }

    bool deep_enough(int depth) {
        if (depth <= max_depth) return true;
        refuse("nested more than " + std::to_string(max_depth) +
               " levels deep (table headers, dotted keys, arrays and inline tables together)");
        return false;
    }

    // A text in quotes, at its first quote: "...", '...', or a multi-line one in three quotes, which ends at
    // three (of up to five) quotes; a backslash in a "..." text takes the next quote or backslash with it.
    void text() {
        char quote = text_[at_];
        size_t run = quotes_at(quote);
        if (run == 2) {
            at_ += 2;  // an empty text
            return;
        }
        bool multiline = run >= 3;
        at_ += multiline ? 3 : 1;
        while (at_ < text_.size() && fault_.line == 0) {
            char c = text_[at_];
            if (c == quote) {
                if (!multiline) {
                    ++at_;
                    return;
                }
                size_t closing = quotes_at(quote);
                if (closing >= 3) {
                    at_ += closing < 5 ? closing : 5;
                    return;
                }
                at_ += closing;
            } else if (c == '\\' && quote == '"') {
                ++at_;
                if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\\')) ++at_;
            } else if (c == '\n') {
                if (!multiline) return;  // a text that does not end on its line: the parser says so
                newline();
            } else {
                character(true);
            }
        }
    }

    size_t quotes_at(char quote) const {
        size_t run = 0;
        while (at_ + run < text_.size() && text_[at_ + run] == quote) ++run;
        return run;
    }

    void comment() {
        while (at_ < text_.size() && text_[at_] != '\n' && fault_.line == 0) character(true);
    }

    // A byte of a number, a date, a word or of something malformed.
    void other() { character(false); }

    // One character, in a text or a comment (where any is taken) or elsewhere (where only ASCII is).
    void character(bool quoted) {
        size_t length = utf8_length(text_, at_);
        if (length == 0) {
            static const char digits[] = "0123456789abcdef";
            unsigned char byte = static_cast<unsigned char>(text_[at_]);
            refuse(std::string("invalid UTF-8 at column ") + std::to_string(at_ - line_start_ + 1) + " (byte 0x" +
                   digits[byte >> 4] + digits[byte & 15] + "): a bench file is UTF-8 text");
            return;
        }
        if (length > 1 && !quoted) {
            refuse("a character that is not ASCII, outside a text in quotes and outside a comment");
            return;
        }
        at_ += length;
    }

    void newline() {
        ++at_;
        ++line_;
        line_start_ = at_;
    }

    void refuse(std::string what) {
        if (fault_.line != 0) return;
        fault_.line = line_;
        fault_.what = std::move(what);
    }

    std::string_view text_;
    size_t at_ = 0;
    size_t line_ = 1;
    size_t line_start_ = 0;
    TextFault fault_;
    bool statement_ = true;  // at the start of a line outside any value: a key or a header may come
    int table_depth_ = 0;    // the keys of the current table start from it
    int top_value_depth_ = 0;
    std::vector<Frame> frames_;
};

}  // namespace

TextFault check_text(std::string_view text) { return Scanner(text).run(); }

}  // namespace bench
}  // namespace simcore
