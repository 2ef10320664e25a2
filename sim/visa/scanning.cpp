/*
 * Runs a scanf-style format over a read buffer and stores the converted values through a va_list.
 * scan_text walks the format and matches blanks and literals itself, while a directive is parsed
 * and given to ScanRun, which fetches the targets and converts the input. Both read through one
 * Scanner, which looks at a byte with peek, consumes it with take, refills the buffer on demand
 * and remembers END and refill failures. Running out of input stops the scan without an error of
 * its own, so scan_text checks the Scanner's status last to tell END from a failed read.
 */
#include "scanning.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "../../calls/visa_directives.h"

namespace visasim {
namespace {

using calls::is_digit;
using calls::is_space;
using calls::Length;
using ScanDirective = calls::ReadDirective;

// Takes bytes out of the read buffer for one scan, refilling it when it runs dry; remembers when END
// has been read, after which nothing more is taken.
class Scanner {
public:
    Scanner(ReadBuffer& buffer, const Refill& refill) : buffer_(buffer), refill_(refill) {}

    // Gives the next byte without consuming it, so repeated calls return the same byte until take.
    // A false result is final, because ended_ and a negative status_ are never cleared. On false c
    // keeps its old value, so callers must test the result before looking at c.
    bool peek(std::uint8_t& c) {
        if (ended_ || status_ < 0) return false;
        if (buffer_.exhausted()) {
            buffer_.discard();
            ViStatus status = refill_(buffer_);
            // A refill that succeeds without bringing a byte counts as an I/O error; otherwise the
            // read of data[pos] below would run past the end.
            if (status >= 0 && buffer_.exhausted()) status = VI_ERROR_IO;
            if (status < 0) {
                status_ = status;
                return false;
            }
        }
        c = buffer_.data[buffer_.pos];
        return true;
    }
    // Whether the byte that peek gave carries END.
    bool at_end_byte() const { return buffer_.end && buffer_.pos + 1 == buffer_.data.size(); }
    // Must follow a successful peek, because it neither refills nor checks pos. END is tested
    // before pos moves, since the test compares the current byte's position with the buffer's
    // last.
    void take() {
        if (at_end_byte()) ended_ = true;
        ++buffer_.pos;
    }
    void skip_space() {
        std::uint8_t c = 0;
        while (peek(c) && is_space(c)) take();
    }
    bool ended() const { return ended_; }
    ViStatus status() const { return status_; }

private:
    // Both are references, so the buffer and the refill function must outlive the Scanner, and pos
    // advances in the caller's own buffer.
    ReadBuffer& buffer_;
    const Refill& refill_;
    bool ended_ = false;
    ViStatus status_ = VI_SUCCESS;
};

enum class Match { ok, none, bad };  // none: END or a failed read came first

// The longest number text a numeric directive accepts.
constexpr std::size_t max_number = 64;

// Collects the characters of one number and leaves the first byte that cannot continue it unread:
// "+1.56E-02,5" yields "+1.56E-02" and leaves the comma. With integer set, "12.5" yields "12".
// Range is not judged here but by the store functions.
Match scan_number(Scanner& in, bool integer, std::string& text) {
    text.clear();
    in.skip_space();
    std::uint8_t c = 0;
    if (!in.peek(c)) return Match::none;
    // Appends first and then reports whether text is still within max_number. The calls for a
    // sign, point or exponent letter ignore the answer, so the limit takes effect at the next
    // digit.
    auto take_into = [&]() {
        text += static_cast<char>(c);
        in.take();
        return text.size() <= max_number;
    };
    auto take_digits = [&](bool& any) {
        while (in.peek(c) && is_digit(c)) {
            if (!take_into()) return false;
            any = true;
        }
        return true;
    };
    if (c == '+' || c == '-') {
        take_into();
    }
    bool digits = false;
    if (!take_digits(digits)) return Match::bad;
    if (!integer && in.peek(c) && c == '.') {
        take_into();
        if (!take_digits(digits)) return Match::bad;
    }
    // One flag covers the digits on both sides of the point, so "5." and ".5" pass while "." or a
    // lone sign does not.
    if (!digits) return Match::bad;
    // Once the exponent letter is taken it cannot be put back, so "2E" without digits after it is
    // bad rather than 2.
    if (!integer && in.peek(c) && (c == 'e' || c == 'E')) {
        take_into();
        if (in.peek(c) && (c == '+' || c == '-')) take_into();
        bool exponent = false;
        if (!take_digits(exponent) || !exponent) return Match::bad;
    }
    return Match::ok;
}

// from_chars takes no leading '+'.
const char* skip_plus(const std::string& text) {
    const char* begin = text.c_str();
    return *begin == '+' ? begin + 1 : begin;
}

enum class Target { i16, i32, i64, u16, u32, u64, f32, f64, f80 };

// Converts the whole of text and writes it to element index of the array at at. False means that
// nothing was written: "70000" does not fit an i16, and an unsigned target refuses any minus sign,
// even in "-0".
bool store_integer(const std::string& text, bool is_unsigned, Target target, void* at, std::size_t index) {
    const char* begin = skip_plus(text);
    const char* end = text.c_str() + text.size();
    if (is_unsigned) {
        if (*begin == '-') return false;
        unsigned long long value = 0;
        auto result = std::from_chars(begin, end, value);
        if (result.ec != std::errc() || result.ptr != end) return false;
        switch (target) {
        case Target::u16:
            if (value > std::numeric_limits<std::uint16_t>::max()) return false;
            static_cast<std::uint16_t*>(at)[index] = static_cast<std::uint16_t>(value);
            return true;
        case Target::u32:
            if (value > std::numeric_limits<std::uint32_t>::max()) return false;
            static_cast<std::uint32_t*>(at)[index] = static_cast<std::uint32_t>(value);
            return true;
        // The 64-bit target needs no range check here, since from_chars has already reported a
        // value that does not fit.
        default:
            static_cast<std::uint64_t*>(at)[index] = value;
            return true;
        }
    }
    long long value = 0;
    auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end) return false;
    switch (target) {
    case Target::i16:
        if (value < INT16_MIN || value > INT16_MAX) return false;
        static_cast<std::int16_t*>(at)[index] = static_cast<std::int16_t>(value);
        return true;
    case Target::i32:
        if (value < INT32_MIN || value > INT32_MAX) return false;
        static_cast<std::int32_t*>(at)[index] = static_cast<std::int32_t>(value);
        return true;
    default:
        static_cast<std::int64_t*>(at)[index] = value;
        return true;
    }
}

bool store_real(const std::string& text, Target target, void* at, std::size_t index) {
    const char* begin = skip_plus(text);
    const char* end = text.c_str() + text.size();
    double value = 0;
    auto result = std::from_chars(begin, end, value);
    // Out of range is not an error of the reply's form: it saturates or underflows, as strtod does.
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves value unchanged on this error, so the text has to tell which way it
        // went: a negative exponent means too small, anything else too large. "1E-400" becomes 0
        // and "-1E400" becomes minus infinity.
        std::size_t e = text.find_first_of("eE");
        bool tiny = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        value = *begin == '-' ? -magnitude : magnitude;
    } else if (result.ec != std::errc() || result.ptr != end) {
        return false;
    }
    // All three widths are converted through double, so a long double target gets no more than
    // double precision.
    if (target == Target::f32) static_cast<float*>(at)[index] = static_cast<float>(value);
    else if (target == Target::f64) static_cast<double*>(at)[index] = value;
    else static_cast<long double*>(at)[index] = value;
    return true;
}

// Translates the shared parser's outcome into VISA codes; both failures are negative, which is
// what scan_text tests for.
ViStatus parse_scan_directive(const char*& p, ScanDirective& directive) {
    switch (calls::read_directive(p, directive)) {
    case calls::Parsed::ok: return VI_SUCCESS;
    case calls::Parsed::unsupported: return VI_ERROR_NSUP_FMT;
    case calls::Parsed::invalid: break;
    }
    return VI_ERROR_INV_FMT;
}

// Carries out one directive at a time. Each unsuppressed directive advances the same va_list, so
// they must run in the order of the format, and each must fetch exactly the pointers that the
// caller passed for it.
class ScanRun {
public:
    ScanRun(Scanner& in, va_list* args) : in_(in), args_(args) {}

    // One directive; Match::none ends the scan quietly (END or a failed read), Match::bad with error_.
    Match directive(const ScanDirective& directive) {
        switch (directive.conversion) {
        case 'd':
        case 'i':
        case 'u':
            return numbers(directive, true);
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return numbers(directive, false);
        case 'c':
            return chars(directive);
        case 's':
            return word(directive);
        case 't':
            return line(directive);
        case 'b':
            return block(directive);
        default:
            return fail(VI_ERROR_NSUP_FMT);
        }
    }
    ViStatus error() const { return error_; }
    bool filled() const { return filled_; }

private:
    // Match::bad must be returned through here, because scan_text then returns error_, which
    // otherwise would still be VI_SUCCESS.
    Match fail(ViStatus status) {
        error_ = status;
        return Match::bad;
    }

    // A suppressed directive has no argument, so none is fetched. Callers check suppress again to
    // tell this null from a null pointer that was passed in.
    template <class T>
    T* target(bool suppress) {
        return suppress ? nullptr : va_arg(*args_, T*);
    }

    Match numbers(const ScanDirective& directive, bool integer) {
        if (directive.counted) return fail(VI_ERROR_NSUP_FMT);
        Target kind;
        if (integer) {
            bool is_unsigned = directive.conversion == 'u';
            switch (directive.length) {
            // "%ld" is a 32-bit long, as on Windows, whatever the width of the host's long.
            case Length::l:
            case Length::none: kind = is_unsigned ? Target::u32 : Target::i32; break;
            case Length::h: kind = is_unsigned ? Target::u16 : Target::i16; break;
            case Length::ll: kind = is_unsigned ? Target::u64 : Target::i64; break;
            default: return fail(VI_ERROR_INV_FMT);
            }
        } else {
            switch (directive.length) {
            case Length::none: kind = Target::f32; break;
            case Length::l: kind = Target::f64; break;
            case Length::L: kind = Target::f80; break;
            default: return fail(VI_ERROR_INV_FMT);
            }
        }
        // An array also has a single pointer, and its elements are reached by index. It is fetched
        // before any input is read, so a null target fails without consuming the reply.
        void* at = directive.suppress ? nullptr : va_arg(*args_, void*);
        if (!directive.suppress && at == nullptr) return fail(VI_ERROR_USER_BUF);
        long count = directive.array == 0 ? 1 : directive.array;
        std::string text;
        for (long i = 0; i < count; ++i) {
            if (i > 0) {
                // Array elements are separated by commas; a reply with fewer values ends the array.
                std::uint8_t c = 0;
                if (!in_.peek(c) || c != ',') return Match::ok;
                in_.take();
            }
            Match match = scan_number(in_, integer, text);
            // Without a first value the whole scan stops; later, the elements already stored stand
            // and the directive succeeds. A failed read is not lost by that, as the Scanner keeps
            // its status.
            if (match == Match::none) return i == 0 ? Match::none : Match::ok;
            if (match == Match::bad) return fail(VI_ERROR_INV_FMT);
            // A suppressed value is consumed and its form checked, but not its range.
            if (at == nullptr) continue;
            bool stored = integer ? store_integer(text, directive.conversion == 'u', kind, at, static_cast<std::size_t>(i))
                                  : store_real(text, kind, at, static_cast<std::size_t>(i));
            if (!stored) return fail(VI_ERROR_INV_FMT);
        }
        return Match::ok;
    }

    // Copies up to width bytes, blanks included, and adds no terminator. Input that ends after the
    // first byte still counts as a success.
    Match chars(const ScanDirective& directive) {
        if (directive.array != 0 || directive.counted || directive.length != Length::none) return fail(VI_ERROR_NSUP_FMT);
        char* at = target<char>(directive.suppress);
        if (!directive.suppress && at == nullptr) return fail(VI_ERROR_USER_BUF);
        long count = directive.width == 0 ? 1 : directive.width;
        for (long i = 0; i < count; ++i) {
            std::uint8_t c = 0;
            if (!in_.peek(c)) return i == 0 ? Match::none : Match::ok;
            if (at != nullptr) at[i] = static_cast<char>(c);
            in_.take();
        }
        return Match::ok;
    }

    // One place is kept for the terminator, so the limit is 255 characters unless the width is
    // smaller: "%10s" stores up to 10, while a width of 300 is held to 255.
    std::size_t limit_of(const ScanDirective& directive) const {
        std::size_t limit = text_limit - 1;
        if (directive.width > 0 && static_cast<std::size_t>(directive.width) < limit) limit = static_cast<std::size_t>(directive.width);
        return limit;
    }

    Match word(const ScanDirective& directive) {
        if (directive.array != 0 || directive.counted || directive.length != Length::none) return fail(VI_ERROR_NSUP_FMT);
        char* at = target<char>(directive.suppress);
        if (!directive.suppress && at == nullptr) return fail(VI_ERROR_USER_BUF);
        in_.skip_space();
        std::uint8_t c = 0;
        // Returning before anything is written leaves the target untouched when the reply has no
        // word left.
        if (!in_.peek(c)) return Match::none;
        std::size_t limit = limit_of(directive);
        std::size_t n = 0;
        // Characters past the limit stay unread for the next directive, unlike in line, which
        // drops them.
        while (n < limit && in_.peek(c) && !is_space(c)) {
            if (at != nullptr) at[n] = static_cast<char>(c);
            ++n;
            in_.take();
        }
        if (at != nullptr) at[n] = '\0';
        return Match::ok;
    }

    // Up to and including END; what does not fit is read and dropped.
    Match line(const ScanDirective& directive) {
        if (directive.array != 0 || directive.counted || directive.length != Length::none) return fail(VI_ERROR_NSUP_FMT);
        char* at = target<char>(directive.suppress);
        if (!directive.suppress && at == nullptr) return fail(VI_ERROR_USER_BUF);
        std::uint8_t c = 0;
        if (!in_.peek(c)) return Match::none;
        std::size_t limit = limit_of(directive);
        std::size_t n = 0;
        while (!in_.ended() && in_.peek(c)) {
            if (at != nullptr && n < limit) at[n++] = static_cast<char>(c);
            in_.take();
        }
        // Terminated before the status is checked, so a read that fails part way still leaves
        // valid text in the target.
        if (at != nullptr) at[n] = '\0';
        return in_.status() < 0 ? Match::none : Match::ok;
    }

    // An IEEE 488.2 arbitrary block into a counted byte buffer.
    Match block(const ScanDirective& directive) {
        if (!directive.counted || directive.array != 0 || directive.length != Length::none) return fail(VI_ERROR_NSUP_FMT);
        // The count comes before the buffer in the argument list, so the order of these two
        // fetches matters. On entry it holds the capacity, on return the number of bytes stored.
        ViInt32* count = directive.suppress ? nullptr : va_arg(*args_, ViInt32*);
        std::uint8_t* at = directive.suppress ? nullptr : va_arg(*args_, std::uint8_t*);
        if (!directive.suppress && (count == nullptr || at == nullptr)) return fail(VI_ERROR_USER_BUF);
        std::size_t capacity = count != nullptr && *count > 0 ? static_cast<std::size_t>(*count) : 0;
        // The count tells what was stored, so it never keeps the capacity through a failed read.
        if (count != nullptr) *count = 0;
        std::size_t stored = 0;
        // Bytes beyond the capacity are still consumed by the loops below, so the scan goes on
        // after the block and not inside it.
        auto keep = [&](std::uint8_t c) {
            if (at != nullptr && stored < capacity) at[stored++] = c;
        };
        // An exact fit sets filled_ as well, whether or not bytes were dropped. A suppressed block
        // has capacity 0 and never sets it.
        auto finish = [&](Match match) {
            if (count != nullptr) *count = static_cast<ViInt32>(stored);
            if (capacity > 0 && stored == capacity) filled_ = true;
            return match;
        };
        in_.skip_space();
        std::uint8_t c = 0;
        // A reply that ends before its block begins holds no block, as one that begins otherwise.
        if (!in_.peek(c)) return in_.status() < 0 ? Match::none : fail(VI_ERROR_INV_FMT);
        if (c != '#') return fail(VI_ERROR_INV_FMT);
        in_.take();
        if (!in_.peek(c)) return in_.status() < 0 ? Match::none : fail(VI_ERROR_INV_FMT);
        if (!is_digit(c)) return fail(VI_ERROR_INV_FMT);
        // This digit tells how many length digits follow: "#800001000" has eight, which give a
        // length of 1000 bytes.
        int digits = c - '0';
        in_.take();
        if (digits == 0) {
            // Indefinite length: the data runs to END; a newline that carries END terminates it.
            while (in_.peek(c)) {
                // Asked before take, which moves on from the byte. Only a newline carrying END is
                // dropped: "a\nb\n" is stored as "a\nb".
                bool last = in_.at_end_byte();
                in_.take();
                if (last && c == '\n') break;
                keep(c);
            }
            return finish(in_.status() < 0 ? Match::none : Match::ok);
        }
        // At most nine digits follow, so the length cannot exceed 999999999 and the sum cannot
        // overflow.
        std::uint64_t length = 0;
        for (int i = 0; i < digits; ++i) {
            if (!in_.peek(c)) return in_.status() < 0 ? Match::none : fail(VI_ERROR_INV_FMT);
            if (!is_digit(c)) return fail(VI_ERROR_INV_FMT);
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
            in_.take();
        }
        // Only the declared length is consumed, so a newline sent after the block is left for the
        // rest of the format.
        for (std::uint64_t i = 0; i < length; ++i) {
            if (!in_.peek(c)) break;  // END came early: keep what arrived
            keep(c);
            in_.take();
        }
        return finish(in_.status() < 0 ? Match::none : Match::ok);
    }

    Scanner& in_;
    va_list* args_;
    ViStatus error_ = VI_SUCCESS;
    // Stays set once a block has filled its buffer, whatever later directives do.
    bool filled_ = false;
};

// Looks ahead without moving the caller's position. Width digits and '*' are passed over, so "%c",
// "%10c" and "%*c" all count.
bool next_is_char_directive(const char* p) {
    if (*p != '%') return false;
    ++p;
    while (is_digit(*p) || *p == '*') ++p;
    return *p == 'c';
}

}  // namespace

ViStatus scan_text(const char* format, va_list* args, ReadBuffer& buffer, const Refill& refill) {
    if (format == nullptr) return VI_ERROR_USER_BUF;
    Scanner in(buffer, refill);
    ScanRun run(in, args);
    for (const char* p = format; *p != '\0';) {
        std::uint8_t c = 0;
        if (*p == '\n') {
            // A newline in the format matches the reply's newline, after blanks.
            ++p;
            while (in.peek(c) && is_space(c) && c != '\n') in.take();
            // A missing newline stops the scan quietly, and the byte found instead stays unread.
            if (!in.peek(c) || c != '\n') break;
            in.take();
        } else if (is_space(static_cast<unsigned char>(*p))) {
            ++p;
            // A blank in the format skips any run of blanks in the reply, but not directly before
            // a character directive, which can then receive the blank itself.
            if (!next_is_char_directive(p)) in.skip_space();
        } else if (*p != '%' || p[1] == '%') {
            char literal = *p;
            // "%%" takes two characters of the format but matches a single '%' in the reply.
            p += literal == '%' ? 2 : 1;
            // A mismatch is not an error: the scan stops, the byte stays unread, and the result
            // can still be VI_SUCCESS.
            if (!in.peek(c) || c != static_cast<std::uint8_t>(literal)) break;
            in.take();
        } else {
            ++p;
            ScanDirective directive;
            ViStatus status = parse_scan_directive(p, directive);
            // The format is parsed as the scan proceeds, so earlier targets have already been
            // written when a later directive turns out malformed.
            if (status < 0) return status;
            Match match = run.directive(directive);
            if (match == Match::bad) return run.error();
            if (match == Match::none) break;
        }
    }
    // A failed read takes precedence over a filled block.
    if (in.status() < 0) return in.status();
    return run.filled() ? VI_SUCCESS_MAX_CNT : VI_SUCCESS;
}

}  // namespace visasim
