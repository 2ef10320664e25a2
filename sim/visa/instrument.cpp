/*
 * Gathers incoming bytes into program messages, runs their commands from a table of handlers and
 * queues the responses until they are taken. receive collects bytes up to a newline or END;
 * complete_message then gives the message to run, which splits it into units, finds each one's
 * handler through parse_header and resolve, and joins the replies to the queries into one
 * response. Errors go to the event queue instead of stopping the message, so later units still
 * run. hold_output and finish_work keep responses back while a piece of work is pending.
 */
#include "instrument.h"

#include <cctype>
#include <charconv>

namespace visasim {
namespace {

// A program message longer than this is dropped whole (with a command error), so that a runaway writer
// cannot grow the instrument's input without bound.
constexpr std::size_t max_message = 1u << 20;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Units are separated by ';' outside quoted strings.
std::vector<std::string> split_units(const std::string& message) {
    std::vector<std::string> units;
    std::string current;
    char quote = '\0';
    for (char c : message) {
        // Only the character that opened a string closes it, so the apostrophe in "it's; on" does
        // not end it and the ';' stays inside. An unclosed string takes in the rest of the
        // message.
        if (quote != '\0') {
            if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            units.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    units.push_back(current);
    return units;
}

// Gives at least one node. A doubled or trailing ':' gives an empty one, which parse_header
// refuses.
std::vector<std::string> split_nodes(const std::string& header) {
    std::vector<std::string> nodes;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = header.find(':', start);
        nodes.push_back(header.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return nodes;
}

// The short form is the pattern up to its first lowercase letter; the case of the word does not
// matter. For "CHANnel", CHAN and CHANNEL match; with truncation each prefix from CHAN up does, so
// CHANN too. A pattern has to begin with its capitals, or its short form would be empty.
bool match_word(const std::string& pattern, const std::string& word, bool truncation) {
    std::string long_form = upper(pattern);
    std::size_t short_length = 0;
    while (short_length < pattern.size() && !std::islower(static_cast<unsigned char>(pattern[short_length]))) {
        ++short_length;
    }
    std::string w = upper(word);
    if (truncation) {
        return w.size() >= short_length && w.size() <= long_form.size() && long_form.compare(0, w.size(), w) == 0;
    }
    return w == long_form || w == long_form.substr(0, short_length);
}

// Splits a comma-separated parameter list, each trimmed.
std::vector<std::string> split_parameters(const std::string& text) {
    std::vector<std::string> list;
    // Without this test a blank text would count as one empty parameter. An empty place between
    // commas is kept: "1,,2" gives three.
    if (trim(text).empty()) return list;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        list.push_back(trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

}  // namespace

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The whole text has to be a number: "+1.5E3" gives 1500, while "10mV" is refused. The plus sign
// is stepped over because from_chars does not accept one.
bool parse_number(const std::string& text, double& value) {
    std::string t = trim(text);
    const char* begin = t.c_str();
    const char* end = begin + t.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// The handlers capture this, so they act on this very object, and a copied table would still act
// on the original.
Instrument::Instrument(const UsbModel& model, std::string resource, std::string serial, std::size_t event_capacity)
    : model_(model), resource_(std::move(resource)), serial_(std::move(serial)), events_(event_capacity) {
    add_command("*IDN", [this](const Unit& unit, Reply& reply) { identify(unit, reply); });
    add_command("*RST", [this](const Unit& unit, Reply& reply) { reset_command(unit, reply); });
    add_command("*CLS", [this](const Unit& unit, Reply& reply) { clear_status(unit, reply); });
    add_command("*ESR", [this](const Unit& unit, Reply& reply) { event_status(unit, reply); });
    add_command("*OPC", [this](const Unit& unit, Reply& reply) { operation_complete(unit, reply); });
    add_command("*ESE", [this](const Unit& unit, Reply& reply) { event_enable(unit, reply); });
    add_command("*SRE", [this](const Unit& unit, Reply& reply) { service_enable(unit, reply); });
    add_command("*STB", [this](const Unit& unit, Reply& reply) { status_query(unit, reply); });
    add_command("*WAI", [this](const Unit& unit, Reply& reply) { wait_to_continue(unit, reply); });
}

// The header is a pattern: nodes separated by ':', the short form of each in capitals, and a '#'
// at the end of a node that takes a numeric suffix.
void Instrument::add_command(const char* header, Handler run) { commands_.push_back({split_nodes(header), std::move(run)}); }

bool Instrument::keyword(const std::string& pattern, const std::string& word) const {
    return match_word(pattern, word, truncation());
}

void Instrument::report(Error error, const Unit& unit) {
    Event event = event_for(error, unit);
    events_.report(event.code, std::move(event.text));
}

// Reports the wrong form itself, so a handler has only to do nothing on false.
bool Instrument::require_query(const Unit& unit) {
    if (!unit.query) report(Error::query_only, unit);
    return unit.query;
}

bool Instrument::require_set(const Unit& unit) {
    if (unit.query) report(Error::undefined_header, unit);
    return !unit.query;
}

void Instrument::identify(const Unit& unit, Reply& reply) {
    if (require_query(unit)) reply.text = identification();
}

void Instrument::reset_command(const Unit& unit, Reply&) {
    if (require_set(unit)) reset();
}

void Instrument::clear_status(const Unit& unit, Reply&) {
    if (require_set(unit)) events_.clear();
}

void Instrument::event_status(const Unit& unit, Reply& reply) {
    if (require_query(unit)) reply.text = integer_reply(events_.read_register());
}

// Every command completes at once, so the operation is always complete: the query answers 1 and the set
// form sets the operation-complete bit of the standard event register straight away.
void Instrument::operation_complete(const Unit& unit, Reply& reply) {
    if (unit.query) reply.text = "1";
    else events_.set_bits(EventQueue::operation_complete);
}

// Serves both forms of an enable register. The mask changes only after both checks, so a refused
// value leaves the old one in place. A fraction is cut off: 32.7 stores 32.
void Instrument::mask_command(const Unit& unit, Reply& reply, int& mask) {
    if (unit.query) {
        reply.text = integer_reply(mask);
        return;
    }
    double value = 0;
    if (!parse_number(unit.first(), value)) return report(Error::illegal_parameter, unit);
    if (value < 0 || value > 255) return report(Error::data_out_of_range, unit);
    mask = static_cast<int>(value);
}

void Instrument::event_enable(const Unit& unit, Reply& reply) { mask_command(unit, reply, event_enable_); }

// Bit 6 of the service request enable register cannot be set: it stands for the summary itself.
void Instrument::service_enable(const Unit& unit, Reply& reply) {
    mask_command(unit, reply, service_enable_);
    // Applied after the value is stored, so "*SRE 255" leaves 191.
    service_enable_ &= ~0x40;
}

void Instrument::status_query(const Unit& unit, Reply& reply) {
    if (require_query(unit)) reply.text = integer_reply(status_byte());
}

// Every command completes at once: there is nothing to wait for.
void Instrument::wait_to_continue(const Unit& unit, Reply&) { require_set(unit); }

// Worked out afresh from the current state, peeking at the event register so that a status poll
// does not clear it. The summary bit comes last because it tests the bits set above it: with both
// masks at 32, a command error recorded and no output waiting, the result is 0x20 + 0x40 = 96.
int Instrument::status_byte() const {
    int status = 0;
    if (!output_.empty()) status |= 0x10;
    if ((events_.peek_register() & event_enable_) != 0) status |= 0x20;
    if ((status & service_enable_) != 0) status |= 0x40;
    return status;
}

// The events are cleared after the reset, so that none it might report survives. The enable masks
// are zeroed here, whereas *CLS and clear leave them alone.
void Instrument::power_up() {
    reset();
    events_.clear();
    event_enable_ = 0;
    service_enable_ = 0;
    clear();
}

// Takes the first entry with as many nodes as the header and a match at each, so the order of
// registration decides between overlapping patterns. The unit is written only on a match: a failed
// try below the current path leaves nothing behind for the next one from the root.
const Instrument::Entry* Instrument::resolve(const std::vector<std::string>& nodes, Unit& unit) const {
    for (const Entry& entry : commands_) {
        const std::vector<std::string>& patterns = entry.patterns;
        if (patterns.size() != nodes.size()) continue;
        std::vector<int> suffixes;
        std::string canonical;
        bool matched = true;
        for (std::size_t i = 0; i < nodes.size() && matched; ++i) {
            std::string pattern = patterns[i];
            std::string word = nodes[i];
            // The word's trailing digits become the suffix: CH2 against "CH#" is split into CH and
            // 2. A word without digits gets the default suffix, and a negative default makes the
            // digits compulsory.
            if (!pattern.empty() && pattern.back() == '#') {
                pattern.pop_back();
                std::size_t digits = word.size();
                while (digits > 0 && std::isdigit(static_cast<unsigned char>(word[digits - 1]))) --digits;
                int suffix = default_suffix();
                if (digits < word.size()) {
                    // More than three digits match nothing, which also keeps stoi within the range
                    // of int.
                    if (word.size() - digits > 3) {
                        matched = false;
                        break;
                    }
                    suffix = std::stoi(word.substr(digits));
                } else if (suffix < 0) {
                    matched = false;
                    break;
                }
                word.resize(digits);
                matched = match_word(pattern, word, truncation());
                suffixes.push_back(suffix);
                // Built from the pattern and not from the word, so every accepted spelling gives
                // one canonical header: "ch2:sca" against "CH#:SCAle" becomes "CH2:SCALE". A
                // default suffix is written out as well.
                canonical += (i > 0 ? ":" : "") + upper(pattern) + std::to_string(suffix);
            } else {
                matched = match_word(pattern, word, truncation());
                canonical += (i > 0 ? ":" : "") + upper(pattern);
            }
        }
        if (!matched) continue;
        unit.suffixes = suffixes;
        unit.canonical = canonical;
        return &entry;
    }
    return nullptr;
}

// A header that does not begin with ':' or '*' continues at the level of the one before it in the same
// message (so "DATA:ENCDG RIBINARY;WIDTH 1" sets DATA:WIDTH); when nothing is found there, it is taken
// from the root (so "DATA:START 1;DATA:STOP 2500" works too).
const Instrument::Entry* Instrument::parse_header(const std::string& header, const std::vector<std::string>& path,
                                                  Unit& unit, std::vector<std::string>& resolved) const {
    std::string h = header;
    // The '?' comes off before matching, so a command and its query share an entry, and the
    // handler tells them apart by unit.query.
    unit.query = !h.empty() && h.back() == '?';
    if (unit.query) h.pop_back();
    if (h.empty()) return nullptr;
    if (h[0] == '*') {
        // A common command leaves the level as it was: in "DATA:WIDTH 1;*WAI;START 1" the last
        // unit is still tried as DATA:START first.
        resolved = path;
        return h.find(':') == std::string::npos ? resolve({h}, unit) : nullptr;
    }
    bool absolute = h[0] == ':';
    if (absolute) h.erase(0, 1);
    std::vector<std::string> nodes = split_nodes(h);
    for (const std::string& node : nodes) {
        if (node.empty()) return nullptr;
    }
    if (!absolute && !path.empty()) {
        std::vector<std::string> relative = path;
        relative.insert(relative.end(), nodes.begin(), nodes.end());
        if (const Entry* entry = resolve(relative, unit)) {
            // The last node names the command, and those before it are the level for the next
            // unit: DATA:WIDTH leaves DATA, and a single node from the root leaves an empty path.
            resolved.assign(relative.begin(), relative.end() - 1);
            return entry;
        }
    }
    const Entry* entry = resolve(nodes, unit);
    if (entry != nullptr) resolved.assign(nodes.begin(), nodes.end() - 1);
    return entry;
}

// Runs the units in order and returns whether there is a response to send. False is no sign of
// failure: a message without queries gives it too, and errors are found in the event queue.
bool Instrument::run(const std::string& message, bool harnessed, std::vector<std::uint8_t>& response) {
    std::vector<std::string> path;
    std::vector<std::string> replies;
    bool withheld = false;
    bool replaced = false;
    std::vector<std::uint8_t> replacement;
    for (const std::string& raw : split_units(message)) {
        std::string text = trim(raw);
        if (text.empty()) continue;
        std::size_t blank = 0;
        while (blank < text.size() && !is_blank(text[blank])) ++blank;
        Unit unit;
        unit.text = text;
        unit.parameters = split_parameters(text.substr(blank));
        std::vector<std::string> next_path;
        const Entry* entry = parse_header(text.substr(0, blank), path, unit, next_path);
        if (entry == nullptr) {
            report(Error::undefined_header, unit);
            // The path is not touched, so the next unit continues from the last header that was
            // found.
            continue;
        }
        path = next_path;
        Reply reply;
        entry->run(unit, reply);
        if (!unit.query) continue;
        // The handler has already run, so its effects stand whatever the policy decides: a
        // withheld *ESR? has still cleared the register. After a first replacement the policy is
        // not asked again in this message.
        if (harnessed && policy_ && !replaced) {
            std::vector<std::uint8_t> bytes;
            ReplyAction action = policy_(*this, unit.canonical + "?", bytes);
            if (action == ReplyAction::replace) {
                replaced = true;
                replacement = std::move(bytes);
            } else if (action == ReplyAction::withhold) {
                withheld = true;
            }
        }
        if (reply.withheld) withheld = true;
        replies.push_back(reply.text);
    }
    response.clear();
    // A replacement stands for the response to the whole message and outranks withholding. It goes
    // out as given, without an added newline, and an empty one sends nothing.
    if (replaced) {
        response = std::move(replacement);
        return !response.empty();
    }
    // One withheld reply holds back the response to the whole message, not just its own part.
    if (withheld || replies.empty()) return false;
    // The replies "1" and "0" go out as "1;0" and a single newline.
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i > 0) response.push_back(';');
        response.insert(response.end(), replies[i].begin(), replies[i].end());
    }
    response.push_back('\n');
    return true;
}

void Instrument::complete_message() {
    std::string message;
    // The swap empties the input before anything else happens, so the next message starts afresh
    // on each way out, the one for an overlong message included.
    message.swap(input_);
    if (input_overflow_) {
        input_overflow_ = false;
        Unit unit;
        unit.text = "(message too long)";
        report(Error::undefined_header, unit);
        return;
    }
    // A new message discards responses not yet taken. This comes before run, so the interruption
    // is reported ahead of errors from the message itself, and the new response is not lost with
    // the old.
    if (!output_.empty()) {
        output_.clear();
        report(Error::query_interrupted, Unit{});
    }
    std::vector<std::uint8_t> response;
    bool sent = run(message, true, response);
    if (sent) output_.push_back(response);
    if (log_) log_(message, sent ? response : std::vector<std::uint8_t>());
}

// A message may arrive in several pieces, with input_ carrying the unfinished part from call to
// call, and one piece may complete several messages.
void Instrument::receive(const std::uint8_t* data, std::size_t size, bool end) {
    for (std::size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            complete_message();
        } else if (input_.size() < max_message) {
            input_ += c;
        } else {
            input_overflow_ = true;
        }
    }
    // When the data ended in a newline nothing is left here, so an END sent with it does not
    // complete a second, empty message, which would discard the response just queued.
    if (end && (!input_.empty() || input_overflow_)) complete_message();
}

bool Instrument::take_response(std::vector<std::uint8_t>& bytes) {
    if (output_.empty()) return false;
    bytes = std::move(output_.front());
    output_.pop_front();
    return true;
}

// Zeroing work_ makes a later finish_work for the abandoned work do nothing. The event queue and
// the enable masks stay as they are.
void Instrument::clear() {
    input_.clear();
    input_overflow_ = false;
    output_.clear();
    held_.clear();
    work_ = 0;
}

// Sets the waiting responses aside until finish_work gets the number returned here. A second hold
// before that drops what the first one held and makes its number stale.
unsigned Instrument::hold_output() {
    held_.swap(output_);
    output_.clear();
    // Zero means that no work is pending, so the counter skips it when it wraps around.
    if (++last_work_ == 0) last_work_ = 1;
    work_ = last_work_;
    return work_;
}

// Only the number of the latest hold releases anything; one already finished, superseded or
// cleared is ignored. The held responses go behind those queued in the meantime.
void Instrument::finish_work(unsigned work) {
    if (work == 0 || work != work_) return;
    work_ = 0;
    for (auto& response : held_) output_.push_back(std::move(response));
    held_.clear();
}

// Leaves out the policy, the log and the input and output queues, but the handlers run for real:
// settings change and errors are recorded.
bool Instrument::query_direct(const std::string& message, std::vector<std::uint8_t>& response) {
    return run(message, false, response);
}

// Looks the header up from the root without running it: "*idn?" gives "*IDN?". On false, canonical
// is left as it was.
bool Instrument::canonical_query(const std::string& header, std::string& canonical) const {
    std::string h = trim(header);
    if (h.empty() || h.back() != '?') return false;
    Unit unit;
    std::vector<std::string> resolved;
    if (parse_header(h, {}, unit, resolved) == nullptr) return false;
    canonical = unit.canonical + "?";
    return true;
}

}  // namespace visasim
