/*
 * Loads a recording of driver calls and answers a driver's calls from it in the recorded order. A
 * Reader cuts the incoming pieces into lines, and header_line() and call_line() take them apart
 * with Tokens; the first refusal ends the loading. A Player holds the finished recording and the
 * index of the next call. For one call, next() checks the function, a Match compares the inputs
 * and fills the outputs, and finish() moves on to the following call. A Match keeps its first
 * failure, after which its later checks do nothing.
 */
#include "replay.h"

#include "../../calls/recording/quoting.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "input_file.h"
#include "message_text.h"

namespace simcore {
namespace replay {
namespace {

// The longest text of a status: what a driver's 256-byte buffer holds with its terminator.
constexpr size_t message_limit = 255;

// The longest time a recorded call may have taken: a day, in nanoseconds. A timed replay waits for it, from
// the moment the call is made.
constexpr long long longest_call_ns = 24LL * 60 * 60 * 1000 * 1000 * 1000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }

constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True only when the whole text is one number that T can hold: "12x", " 12" and "+12" are refused,
// as is a value out of range. After a refusal out may still have changed, as "12x" stores 12
// first, so callers must go by the result.
template <class T>
bool whole_number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    std::from_chars_result result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// Text cut to at most limit characters, "..." marking the cut.
std::string shortened(const std::string& text, size_t limit) {
    // The mark counts towards the limit: with limit 60 a longer text keeps 57 characters. Below 3
    // there is no room for the mark, and the text is just cut.
    if (text.size() <= limit) return text;
    if (limit < 3) return text.substr(0, limit);
    return text.substr(0, limit - 3) + "...";
}

// Bytes as the recording writes a quoted text.
std::string quoted(const std::string& bytes) {
    std::string out;
    calls::append_quoted(out, bytes.data(), bytes.size());
    return out;
}

// Both separators count on each platform, so that a path written on Windows loses its folders
// elsewhere too.
std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The value of each byte as a hex digit, or -1: looked up for each digit of a read's raw samples, hundreds of
// millions of them in a long recording.
struct HexDigits {
    signed char value[256];
    constexpr HexDigits() : value() {
        for (int c = 0; c < 256; ++c) value[c] = static_cast<signed char>(hex_digit(static_cast<char>(c)));
    }
};
// Filled at compile time, so a lookup needs no set-up at run time; the index must be an unsigned
// char, as a negative char would fall outside the table.
constexpr HexDigits hex_digits;

// Reads one line of a recording from its start, the position just after each token it takes.
class Tokens {
public:
    // The line is not copied. What bare() and name() return are views into it, valid only as long
    // as the caller's text.
    explicit Tokens(std::string_view line) : line_(line) {}

    bool at_end() const { return at_ == line_.size(); }
    // One space between tokens, as the recorders write them.
    bool space() {
        if (at_ >= line_.size() || line_[at_] != ' ') return false;
        ++at_;
        return true;
    }
    // The text up to the next space or the end.
    std::string_view bare() {
        size_t start = at_;
        // Without a further space find() gives npos, which min() turns into the line's end. At the
        // end of the line the token is empty, and callers take that as missing.
        at_ = std::min(line_.find(' ', at_), line_.size());
        return line_.substr(start, at_ - start);
    }
    bool literal(const char* text) {
        size_t size = strlen(text);
        // compare() clips at the line's end, so a remainder that is too short simply differs. On a
        // mismatch the position stays where it was.
        if (line_.compare(at_, size, text) != 0) return false;
        at_ += size;
        return true;
    }
    // A field's name, up to its '='; empty when there is none.
    std::string_view name() {
        size_t start = at_;
        while (at_ < line_.size() && is_name_char(line_[at_])) ++at_;
        // A name counts only with its '=' right after it. Otherwise the position goes back to the
        // start, so "abc" and "=5" both give an empty name and take nothing.
        if (at_ == start || at_ >= line_.size() || line_[at_] != '=') {
            at_ = start;
            return {};
        }
        std::string_view name = line_.substr(start, at_ - start);
        ++at_;
        return name;
    }
    // A value; error says what is wrong with it.
    bool value(Value& out, std::string& error) {
        // A quoted text must be told apart first, since it may hold spaces, at which bare() would
        // stop. The other kinds follow in order: hex bytes, a number, then a word of lower-case
        // letters. Hex bytes are taken before the test of the token's length, so of the two bounds
        // only the one on the whole line holds for them.
        if (at_ < line_.size() && line_[at_] == '"') return quoted_text(out, error);
        std::string_view token = bare();
        if (token.compare(0, 4, "hex:") == 0) {
            // The prefix has four characters, so an odd total means an odd number of digits.
            // "hex:0aff" has 8 characters and gives (8 - 4) / 2 = 2 bytes, 0x0a and 0xff; "hex:"
            // alone is an empty value.
            if (token.size() % 2 != 0) return fail(error, "an odd number of hex digits");
            out.kind = Value::Kind::bytes;
            out.data.assign((token.size() - 4) / 2, '\0');
            for (size_t i = 0; i < out.data.size(); ++i) {
                int high = hex_digits.value[static_cast<unsigned char>(token[4 + 2 * i])];
                int low = hex_digits.value[static_cast<unsigned char>(token[5 + 2 * i])];
                if (high < 0 || low < 0) return fail(error, "a byte that is not two hex digits");
                out.data[i] = static_cast<char>(high * 16 + low);
            }
            return true;
        }
        if (token.size() > max_token_bytes) return fail(error, too_long());
        double number = 0;
        // The test of the first character comes first because from_chars() also reads "infinity"
        // as a number, which here stays a word. Without the two names in the test, "nan" and "inf"
        // would be words as well.
        if (!token.empty() && (is_digit(token[0]) || token[0] == '-' || token == "nan" || token == "inf") &&
            whole_number(token, number)) {
            out.kind = Value::Kind::number;
            // The double only proves that the token is a number; its text is what is kept.
            // integer_of() can so read back 9007199254740993 exactly, which a double would round
            // to 9007199254740992.
            out.data.assign(token);
            return true;
        }
        if (token.empty()) return fail(error, "no value");
        for (char c : token) {
            if (!(c >= 'a' && c <= 'z')) return fail(error, quoted_excerpt(token) + " is not a value");
        }
        out.kind = Value::Kind::word;
        out.data.assign(token);
        return true;
    }
    // Whether the next token is word, whole.
    bool word_ahead(const char* word) const {
        size_t size = strlen(word);
        // The word must be followed by a space or the line's end, so that a field whose name
        // begins with it, or is the same with an '=' after it, is not taken for it.
        return line_.compare(at_, size, word) == 0 && (at_ + size == line_.size() || line_[at_ + size] == ' ');
    }
    size_t position() const { return at_; }
    std::string between(size_t from, size_t to) const { return std::string(line_.substr(from, to - from)); }

    static std::string too_long() { return "a token longer than " + size_text(max_token_bytes); }

private:
    static bool fail(std::string& error, const std::string& what) {
        error = what;
        return false;
    }

    bool quoted_text(Value& out, std::string& error) {
        out.kind = Value::Kind::text;
        out.data.clear();
        size_t start = at_;
        for (++at_; at_ < line_.size(); ++at_) {
            // Counts the bytes as written in the line, from the opening quote on, so an escape
            // such as \x0a counts as four although it adds one byte to the value.
            if (at_ - start >= max_token_bytes) return fail(error, too_long());
            char c = line_[at_];
            if (c == '"') {
                ++at_;
                if (at_ < line_.size() && line_[at_] != ' ') return fail(error, "no space after a quoted text");
                return true;
            }
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x7F) return fail(error, "a byte that is not printable ASCII in a quoted text");
            if (c != '\\') {
                out.data += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as a text that
            // does not end.
            if (++at_ >= line_.size()) break;
            c = line_[at_];
            if (c == '"' || c == '\\') {
                out.data += c;
            } else if (c == 'x' && at_ + 2 < line_.size() && hex_digit(line_[at_ + 1]) >= 0 &&
                       hex_digit(line_[at_ + 2]) >= 0) {
                out.data += static_cast<char>(hex_digit(line_[at_ + 1]) * 16 + hex_digit(line_[at_ + 2]));
                // Skips the x and the first digit; the loop's own step then passes the second
                // digit.
                at_ += 2;
            } else {
                return fail(error, "an escape that is not \\\", \\\\ or \\x and two hex digits");
            }
        }
        return fail(error, "a quoted text that does not end");
    }

    std::string_view line_;
    size_t at_ = 0;
};

// The names of one list of fields, each to be given once: compared one by one while they are few, as in every
// call that a bridge makes, and kept in a set once they are many, so that a line of any length reads in
// linear time.
class FieldNames {
public:
    // False when name is there already.
    bool add(std::string_view name) {
        if (!many_.empty()) return many_.insert(name).second;
        for (std::string_view other : few_) {
            if (other == name) return false;
        }
        few_.push_back(name);
        // The 33rd name copies the 33 gathered so far into the set, which answers from then on;
        // few_ is not added to again until clear(). Both hold views, so the line they point into
        // must outlive them.
        if (few_.size() > few_limit) many_.insert(few_.begin(), few_.end());
        return true;
    }
    void clear() {
        few_.clear();
        many_.clear();
    }

private:
    static constexpr size_t few_limit = 32;
    std::vector<std::string_view> few_;
    std::unordered_set<std::string_view> many_;
};

// Reads one call's line: "<n> <function> status=<int> ns=<int> in <name>=<value>... out <name>=<value>...".
bool call_line(std::string_view line, unsigned long long number, Call& call, std::string& error) {
    Tokens tokens(line);
    std::string_view counted = tokens.bare();
    unsigned long long given = 0;
    if (counted.empty() || !is_digit(counted[0]) || !whole_number(counted, given)) {
        error = "a call's line begins with its number";
        return false;
    }
    // The numbers must run 1, 2, 3 without a gap, which reveals a call that was removed, doubled
    // or moved.
    if (given != number) {
        error = "call " + std::string(counted) + " where call " + std::to_string(number) + " comes next";
        return false;
    }
    if (!tokens.space()) {
        error = "no function after the call's number";
        return false;
    }
    std::string_view function = tokens.bare();
    if (function.empty() || !is_letter(function[0])) {
        error = "no function after the call's number";
        return false;
    }
    if (function.size() > max_token_bytes) {
        error = Tokens::too_long();
        return false;
    }
    for (char c : function) {
        if (!is_letter(c) && !is_digit(c) && c != '_') {
            error = quoted_excerpt(function) + " is not a function's name";
            return false;
        }
    }
    call.function.assign(function);
    std::string_view number_text;
    int32_t status = 0;
    // The steps run from left to right and stop at the first that fails, so the number is read
    // only after its label was found. The status must fit 32 signed bits: "status=4294967295" is
    // refused.
    if (!tokens.space() || !tokens.literal("status=") || !whole_number(number_text = tokens.bare(), status)) {
        error = "no status=<number> after the function";
        return false;
    }
    call.status = status;
    long long ns = 0;
    if (!tokens.space() || !tokens.literal("ns=") || !whole_number(number_text = tokens.bare(), ns) || ns < 0) {
        error = "no ns=<time taken> after the status";
        return false;
    }
    if (ns > longest_call_ns) {
        error = "ns=" + std::string(number_text) + ": a call that took more than a day (" +
                std::to_string(longest_call_ns) + " ns)";
        return false;
    }
    call.ns = ns;
    if (!tokens.space() || !tokens.word_ahead(calls::recording::inputs_word)) {
        error = "no \"in\" after the time taken";
        return false;
    }
    tokens.literal(calls::recording::inputs_word);
    // Marks the space after the word that opens the inputs. If that is position 20 and one input
    // "a=1" follows, the next section's word starts at 25 and inputs_end is 24, so the text from
    // 21 up to 24 is "a=1". With no input, both marks are 20 and the text is empty.
    size_t inputs_start = tokens.position();
    size_t inputs_end = std::string::npos;
    std::vector<Field>* section = &call.inputs;
    FieldNames names;
    while (!tokens.at_end()) {
        if (!tokens.space()) {
            error = "fields are parted by one space";
            return false;
        }
        // The word changes the section only once; a second one among the outputs is read as a
        // field and refused for its missing '='. The names are cleared, so that one name may stand
        // among both the inputs and the outputs.
        if (section == &call.inputs && tokens.word_ahead(calls::recording::outputs_word)) {
            inputs_end = tokens.position() - 1;
            tokens.literal(calls::recording::outputs_word);
            section = &call.outputs;
            names.clear();
            continue;
        }
        std::string_view name = tokens.name();
        if (name.empty()) {
            error = "a field that is not name=value";
            return false;
        }
        if (name.size() > max_token_bytes) {
            error = Tokens::too_long();
            return false;
        }
        Field field;
        if (!tokens.value(field.value, error)) {
            error = excerpt(name) + ": " + error;
            return false;
        }
        if (!names.add(name)) {
            error = excerpt(name) + ": given twice";
            return false;
        }
        field.name.assign(name);
        section->push_back(std::move(field));
    }
    // Still in the inputs at the line's end: the line stopped before its outputs. A call without
    // outputs must carry the word all the same.
    if (section != &call.outputs) {
        error = "no \"out\" after the inputs";
        return false;
    }
    call.inputs_text = inputs_end > inputs_start ? tokens.between(inputs_start + 1, inputs_end) : "";
    return true;
}

// Reads the header: "instrument-recording <version> driver="<file name>"".
bool header_line(std::string_view line, std::string& driver, std::string& error) {
    Tokens tokens(line);
    if (!tokens.literal(calls::recording::magic) || !tokens.space()) {
        error = "not an instrument recording: its first line begins with \"instrument-recording\"";
        return false;
    }
    std::string_view version = tokens.bare();
    int number = 0;
    if (!whole_number(version, number)) {
        error = "the format version " + quoted_excerpt(version) + " is not a number";
        return false;
    }
    // Tested before the rest of the header is read, so that a recording of another version is
    // refused for its version, even where the rest of its header looks different.
    if (number != format_version) {
        error = "a recording of format version " + std::string(version) +
                ", which this driver does not read (it reads version " + std::to_string(format_version) + ")";
        return false;
    }
    Value value;
    if (!tokens.space() || !tokens.literal("driver=") || !tokens.value(value, error) ||
        value.kind != Value::Kind::text || !tokens.at_end()) {
        error = "the header ends in driver=\"<file name>\"";
        return false;
    }
    driver = value.data;
    return true;
}

bool known(const std::string& function, const std::vector<const char*>& functions) {
    // An empty list means that the caller sets no bounds on the functions.
    if (functions.empty()) return true;
    for (const char* name : functions) {
        if (function == name) return true;
    }
    return false;
}

// Compares names one by one. call_line() refuses a name given twice in one section, so the first
// match is the only one in a loaded call.
const Value* find(const std::vector<Field>& fields, const char* name) {
    for (const Field& field : fields) {
        if (field.name == name) return &field.value;
    }
    return nullptr;
}

// Builds a recording from its text as it comes, a piece at a time, without a copy of a line that lies whole in
// one piece; keeps the first refusal and the line it names.
class Reader {
public:
    // The name is copied, but the list of functions is kept by reference and must outlive the
    // Reader.
    Reader(const std::string& name, const std::vector<const char*>& functions) : functions_(functions) {
        recording_.file = name;
    }

    // False once the recording is refused.
    bool take(const char* bytes, size_t size) {
        while (size > 0 && error_.empty()) {
            const char* end = static_cast<const char*>(memchr(bytes, '\n', size));
            size_t length = end != nullptr ? static_cast<size_t>(end - bytes) : size;
            // Tested before anything is appended, so pending_ does not grow beyond the bound, even
            // for a file without a line end. The line is not counted yet, hence lines_ + 1 in the
            // refusal.
            if (pending_.size() + length > max_line_bytes) {
                return refuse(lines_ + 1, "the line is longer than " + size_text(max_line_bytes));
            }
            // A line without its end waits for the next piece. With pieces "ab" and "c\nd", "ab"
            // waits, "abc" is read as a line and "d" waits in turn.
            if (end == nullptr) {
                pending_.append(bytes, size);
                return true;
            }
            if (pending_.empty()) {
                line(std::string_view(bytes, length));
            } else {
                pending_.append(bytes, length);
                line(pending_);
                // What a long line took is given back.
                std::string().swap(pending_);
            }
            bytes = end + 1;
            size -= length + 1;
        }
        return error_.empty();
    }

    Loaded finish() {
        // Earlier refusals stand, since refuse() keeps the first. Text still waiting here had no
        // line end, so even a last line that looks whole is refused: it may have lost part of a
        // value.
        if (lines_ == 0 && pending_.empty()) refuse(1, "an empty file, not an instrument recording");
        if (!pending_.empty()) refuse(lines_ + 1, "the line does not end: the recording is cut off");
        Loaded loaded;
        if (!error_.empty()) {
            loaded.error = bounded_message(shown_name(recording_.file) + ":" + std::to_string(error_line_) + ": " + error_);
            return loaded;
        }
        recording_.last_line = static_cast<int>(lines_);
        loaded.recording = std::move(recording_);
        return loaded;
    }

private:
    void line(std::string_view text) {
        ++lines_;
        // A line end that a Windows editor or checkout added.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        std::string error;
        if (lines_ == 1) {
            if (!header_line(text, recording_.driver, error)) refuse(lines_, error);
            return;
        }
        Call call;
        call.line = static_cast<int>(lines_);
        if (!call_line(text, recording_.calls.size() + 1, call, error)) {
            refuse(lines_, error);
        } else if (!known(call.function, functions_)) {
            refuse(lines_, excerpt(call.function) + " is not a function of this driver");
        } else {
            recording_.calls.push_back(std::move(call));
        }
    }

    bool refuse(size_t line, const std::string& what) {
        if (error_.empty()) {
            error_ = what;
            error_line_ = line;
        }
        return false;
    }

    const std::vector<const char*>& functions_;
    Recording recording_;
    size_t lines_ = 0;
    std::string pending_;  // the start of a line that the next piece goes on with
    std::string error_;
    size_t error_line_ = 0;
};

}  // namespace

const Value* Call::input(const char* name) const { return find(inputs, name); }
const Value* Call::output(const char* name) const { return find(outputs, name); }

Loaded parse(const std::string& text, const std::string& name, const std::vector<const char*>& functions) {
    Reader reader(name, functions);
    reader.take(text.data(), text.size());
    return reader.finish();
}

Loaded load_file(const std::string& path, const std::vector<const char*>& functions) {
    Reader reader(path, functions);
    std::string problem = read_file(path, max_recording_bytes,
                                    [&](const char* bytes, size_t size) { return reader.take(bytes, size); });
    if (!problem.empty()) {
        Loaded loaded;
        loaded.error = bounded_message(shown_name(path) + ":0: the recording " + problem);
        return loaded;
    }
    return reader.finish();
}

Loaded from_environment(const std::vector<const char*>& functions) {
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const char* path = getenv("INSTRUMENT_REPLAY");
    // Neither a recording nor an error: start() then leaves the replay empty and reports nothing.
    if (path == nullptr || *path == '\0') return Loaded{};
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const char* timing = getenv("INSTRUMENT_REPLAY_TIMING");
    std::string pace = timing == nullptr ? "" : timing;
    // A wrong word is refused before the file is read. Unset, empty and "full" mean the same:
    // calls are answered without the recorded delays.
    if (pace != "" && pace != "full" && pace != "recorded") {
        Loaded loaded;
        loaded.error = bounded_message(shown_name(path) + ":0: INSTRUMENT_REPLAY_TIMING is " + quoted_excerpt(pace) +
                                       ", neither \"full\" nor \"recorded\"");
        return loaded;
    }
    Loaded loaded = load_file(path, functions);
    loaded.timed = pace == "recorded";
    return loaded;
}

std::string start(std::unique_ptr<Player>& replay, const std::vector<const char*>& functions) {
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const char* path = getenv("INSTRUMENT_REPLAY");
    // While the variable names the same file, the Player stays with its place in the recording;
    // neither the file nor the timing variable is read again. Another path, or none, drops the
    // Player first, so a load that fails leaves no old replay behind.
    if (replay && path != nullptr && replay->recording().file == path) return replay->stopped();
    replay.reset();
    Loaded loaded = from_environment(functions);
    if (!loaded.error.empty()) return loaded.error;
    if (loaded.recording) replay = std::make_unique<Player>(std::move(*loaded.recording), loaded.timed);
    return "";
}

// Reads the number's text as an integer, so "3.0" and "1e3" are refused although real_of() takes
// them.
bool integer_of(const Value& value, long long& out) {
    return value.kind == Value::Kind::number && whole_number(value.data, out);
}

bool real_of(const Value& value, double& out) {
    return value.kind == Value::Kind::number && whole_number(value.data, out);
}

// Gives a value back in the form that Tokens::value() reads. Numbers and words were kept as
// written and need no work; texts and bytes were decoded and are encoded again.
std::string written(const Value& value) {
    switch (value.kind) {
    case Value::Kind::text: return quoted(value.data);
    case Value::Kind::bytes: {
        static const char digits[] = "0123456789abcdef";
        std::string out = "hex:";
        for (unsigned char c : value.data) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    case Value::Kind::number:
    case Value::Kind::word: break;
    }
    return value.data;
}

const Value* Match::named(const char* name, bool output) {
    const std::vector<Field>& fields = output ? call_.outputs : call_.inputs;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != name) continue;
        // One list of flags serves both sections, the inputs first: with 2 inputs, the output at
        // index 1 has flag 3. The flag is set even if the value then turns out to differ, as it
        // tells only that the call asked for this field.
        named_[(output ? call_.inputs.size() : 0) + i] = true;
        return &fields[i].value;
    }
    return nullptr;
}

const Value* Match::recorded_input(const char* name) {
    // Null with a failure kept, so the callers just return; a later argument cannot replace the
    // first mismatch.
    if (failed()) return nullptr;
    const Value* value = named(name, false);
    if (value == nullptr) failure_ = std::string("the recorded call has no input ") + name;
    return value;
}

Match& Match::differs(const char* name, const std::string& given, const Value& recorded) {
    failure_ = std::string(name) + "=" + shortened(given, 60) + " where the recording has " +
               shortened(written(recorded), 60);
    return *this;
}

Match& Match::unfit(const char* name, const Value& recorded) {
    failure_ = std::string("the recorded ") + name + "=" + shortened(written(recorded), 60) +
               " is not a value of that output";
    return *this;
}

Match& Match::integer(const char* name, long long value) {
    const Value* recorded = recorded_input(name);
    if (recorded == nullptr) return *this;
    long long number = 0;
    // A recorded value that is not an integer counts as a difference, so the message shows what
    // was recorded.
    if (!integer_of(*recorded, number) || number != value) return differs(name, std::to_string(value), *recorded);
    return *this;
}

Match& Match::real(const char* name, double value) {
    const Value* recorded = recorded_input(name);
    if (recorded == nullptr) return *this;
    // Two cases need more than ==. A NaN equals nothing, itself included, so two NaNs count as the
    // same here; 0.0 equals -0.0, so the signs are compared as well.
    double number = 0;
    // Exactly the same double: the recorders write 17 significant digits, which read back to it.
    bool same = real_of(*recorded, number) &&
                ((std::isnan(number) && std::isnan(value)) ||
                 (number == value && std::signbit(number) == std::signbit(value)));
    if (!same) {
        char text[40];
        snprintf(text, sizeof text, "%.17g", value);
        return differs(name, text, *recorded);
    }
    return *this;
}

Match& Match::text(const char* name, const char* value) {
    const Value* recorded = recorded_input(name);
    if (recorded == nullptr) return *this;
    // A null pointer matches the bare word null and not the quoted text "null", which is four
    // characters. A recorded text with a NUL inside matches no C string, since value ends at its
    // first NUL.
    bool same = value == nullptr ? recorded->kind == Value::Kind::word && recorded->data == "null"
                                 : recorded->kind == Value::Kind::text && recorded->data == value;
    if (!same) return differs(name, value == nullptr ? "null" : quoted(value), *recorded);
    return *this;
}

Match& Match::word(const char* name, const char* value) {
    const Value* recorded = recorded_input(name);
    if (recorded == nullptr) return *this;
    if (recorded->kind != Value::Kind::word || recorded->data != value) return differs(name, value, *recorded);
    return *this;
}

// Finds an output and settles whether there is something to write. The caller's pointer must be
// null exactly when the recorded one was. A null result means a failure, no place on either side,
// or a word in place of data; callers stop in each case, and failure_ tells the first from the
// others.
const Value* Match::place(const char* name, const void* target) {
    if (failed()) return nullptr;
    const Value* value = named(name, true);
    if (value == nullptr) {
        failure_ = std::string("the recorded call has no output ") + name;
        return nullptr;
    }
    bool none = value->kind == Value::Kind::word && value->data == "null";
    if (none != (target == nullptr)) {
        failure_ = std::string(name) + (target == nullptr ? " has no place, where the recorded call gave one"
                                                          : " has a place, where the recorded call gave none");
        return nullptr;
    }
    // Nothing to give: no place, or an output that the recorder did not read.
    if (none || value->kind == Value::Kind::word) return nullptr;
    return value;
}

Match& Match::out_text(const char* name, char* target, size_t capacity) {
    const Value* value = place(name, target);
    if (value == nullptr) return *this;
    // Text that fills the room exactly is allowed and gets no terminator: with capacity 4, "ABCD"
    // is written as four bytes and "ABC" as three and a NUL. A recorded NUL is refused, because
    // the caller would see the text end there.
    if (value->kind != Value::Kind::text || value->data.size() > capacity ||
        value->data.find('\0') != std::string::npos) {
        return unfit(name, *value);
    }
    // The checks above run whether or not apply_ is set, so a Match without it finds the same
    // failures and leaves the caller's memory untouched.
    if (apply_) {
        memcpy(target, value->data.data(), value->data.size());
        if (value->data.size() < capacity) target[value->data.size()] = '\0';
    }
    return *this;
}

Match& Match::out_terminated_text(const char* name, char* target, size_t capacity) {
    const Value* value = place(name, target);
    if (value == nullptr) return *this;
    // The terminator needs a byte of its own: "ABCD" does not fit a capacity of 4, which has room
    // for 3. A capacity of 0 is left to out_text(), since capacity - 1 would wrap around.
    if (value->kind == Value::Kind::text && capacity > 0 && value->data.size() >= capacity) {
        failure_ = std::string(name) + " has room for a text of " + std::to_string(capacity - 1) +
                   " bytes and its terminator, where the recording has " + std::to_string(value->data.size());
        return *this;
    }
    return out_text(name, target, capacity);
}

Match& Match::bytes_into(const char* name, void* target, size_t capacity, bool exact, const calls::Pieces* filled) {
    const Value* value = place(name, target);
    if (value == nullptr) return *this;
    if (value->kind != Value::Kind::bytes) return unfit(name, *value);
    size_t size = value->data.size();
    // With exact the sizes must be equal; otherwise fewer bytes than capacity are accepted and the
    // rest of target is not written.
    if (size > capacity || (exact && size != capacity)) {
        failure_ = std::string(name) + (exact ? " takes " : " has room for ") + std::to_string(capacity) +
                   " bytes, where the recording has " + std::to_string(size);
        return *this;
    }
    if (!apply_ || size == 0) return *this;
    if (filled == nullptr) {
        memcpy(target, value->data.data(), size);
    } else {
        unsigned char* bytes = static_cast<unsigned char*>(target);
        // Copies the ranges that for_each_piece() hands out, each to the same offset in target,
        // and does not write the bytes outside them.
        calls::for_each_piece(size, *filled, [&](size_t from, size_t to) {
            memcpy(bytes + from, value->data.data() + from, to - from);
        });
    }
    return *this;
}

Match& Match::out_bytes(const char* name, void* target, size_t capacity) {
    return bytes_into(name, target, capacity, false);
}

Match& Match::out_bytes_in(const char* name, void* target, size_t capacity, const calls::Pieces* filled) {
    return bytes_into(name, target, capacity, false, filled);
}

Match& Match::out_bytes_exact(const char* name, void* target, size_t size) {
    return bytes_into(name, target, size, true);
}

Match& Match::out_counted_bytes(const char* name, ViInt32* count, void* target, size_t capacity) {
    // For the name "buf" the count is the output "buf.count". It is checked and given first, and a
    // failure there ends the call before the bytes are looked at.
    std::string count_name = std::string(name) + ".count";
    out_integer(count_name.c_str(), count);
    if (failed()) return *this;
    const Value* counted = call_.output(count_name.c_str());
    long long read = -1;
    // Without a count that can be read there is nothing to compare the bytes with, so they are
    // given as plain bytes.
    if (counted == nullptr || !integer_of(*counted, read) || read < 0) return out_bytes(name, target, capacity);
    // A count may exceed the buffer: 10 with a capacity of 4 means that 4 bytes were taken. It is
    // narrowed to size_t only when it is below capacity, so no high bits are lost where size_t has
    // 32 bits.
    size_t taken = static_cast<unsigned long long>(read) < capacity ? static_cast<size_t>(read) : capacity;
    const Value* value = place(name, target);
    if (failed()) return *this;
    std::string said = "the recorded " + count_name + "=" + std::to_string(read);
    if (value == nullptr) {
        // No bytes recorded: only a read that failed, or one with no place for them, may leave them out.
        if (target != nullptr && taken > 0 && call_.status >= 0) {
            failure_ = said + " of a read that succeeded, whose bytes the recording does not have";
        }
        return *this;
    }
    if (value->kind != Value::Kind::bytes) return unfit(name, *value);
    // More bytes than the buffer holds are left to out_bytes(), whose message tells how much room
    // there is.
    if (value->data.size() <= capacity && value->data.size() != taken) {
        failure_ = said + " disagrees with its " + std::to_string(value->data.size()) + " bytes (" +
                   std::to_string(taken) + " in a buffer of " + std::to_string(capacity) + ")";
        return *this;
    }
    return out_bytes(name, target, capacity);
}

Match& Match::out_none(const char* name) {
    // Passing no place requires the recording to have this output as null; a recorded value is a
    // failure.
    place(name, nullptr);
    return *this;
}

Match& Match::refuse(const std::string& why) {
    if (!failed()) failure_ = why;
    return *this;
}

Match& Match::all_named() {
    // Belongs after the other checks of the call, which set the flags. A recorded field that was
    // not asked for is then a mismatch: with 2 inputs, flag 3 unset names the output at index 1.
    for (size_t i = 0; i < named_.size() && !failed(); ++i) {
        if (named_[i]) continue;
        bool output = i >= call_.inputs.size();
        const Field& field = output ? call_.outputs[i - call_.inputs.size()] : call_.inputs[i];
        failure_ = std::string("the recorded call has ") + (output ? "an output " : "an input ") + field.name +
                   ", which this call does not take";
    }
    return *this;
}

const Call* Player::next(const char* function, const std::string& call, std::string& failure) const {
    const std::vector<Call>& calls = recording_.calls;
    std::string name = shown_name(base_name(recording_.file));
    std::string number = std::to_string(next_ + 1);
    if (next_ >= calls.size()) {
        // No recorded line belongs to this call, so the message points at the recording's last
        // line.
        failure = name + ":" + std::to_string(recording_.last_line) + ": replay diverged at call " + number +
                  ", after the last recorded call: " + shortened(call, 120);
        failure = shortened(failure, message_limit);
        return nullptr;
    }
    // The place does not move here, so after a mismatch the same recorded call is still the one
    // expected; finish() alone moves it in the code here.
    const Call& expected = calls[next_];
    if (expected.function != function) {
        failure = diverged(expected, shortened(call, 100) + " is not the recorded function");
        return nullptr;
    }
    return &expected;
}

std::string Player::diverged(const Call& expected, const std::string& detail) const {
    // The detail is cut to 150 so that the expected call has a chance to show within the 255
    // bytes. The recorded inputs come last, where the final cut takes its share first.
    std::string text = shown_name(base_name(recording_.file)) + ":" + std::to_string(expected.line) + ": replay diverged at call " +
                       std::to_string(next_ + 1) + ": " + shortened(detail, 150) + "; expected " + expected.function;
    if (!expected.inputs_text.empty()) text += " " + expected.inputs_text;
    return shortened(text, message_limit);
}

void Player::finish(const Call& call, std::chrono::steady_clock::time_point started) {
    ++next_;
    // Waits from the call's start and not from now, so the time spent on matching counts: after 1
    // ms of a call recorded with 5 ms, 4 ms remain. If the time has passed already, it returns at
    // once.
    if (timed_) std::this_thread::sleep_until(started + std::chrono::nanoseconds(call.ns));
}

}  // namespace replay
}  // namespace simcore
