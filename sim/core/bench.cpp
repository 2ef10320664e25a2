/*
 * Turns the TOML text of a bench file into a Bench of simulated instruments, faults and delays, or
 * into one refusal that names the file, line and key. load_file() reads the bytes, parse() checks
 * the text and runs toml++ on it, and read_bench() hands the root table down through functions
 * that each take a TableReader. The readers of one file share a single error string, so a refusal
 * deep in a table stops the loops above it. Values read after a refusal are only placeholders:
 * parse() drops the whole bench when the error is set. Each reader must be asked for all the keys
 * it accepts before its finish() runs, as finish() refuses what was not asked for.
 */
#include "bench.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

#include <toml++/toml.h>

#include "../../calls/failing.h"
#include "bench_text.h"
#include "input_file.h"
#include "message_text.h"

namespace simcore {
namespace bench {
namespace {

constexpr int64_t max_ms = 600000;  // ten minutes
constexpr double max_volts = 1000.0;
constexpr double max_frequency = 1e10;

// The cast to unsigned char is needed because tolower() is undefined for negative values other
// than EOF, and a byte above 0x7F can be negative in a plain char.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// A stream in its default format keeps six significant digits and drops trailing zeros, so a limit
// of 1000.0 reads as 1000 in a refusal and not as the 1000.000000 of std::to_string.
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The edit distance of two keys: the fewest letters inserted, deleted or replaced that make one the other.
size_t edit_distance(const std::string& a, const std::string& b) {
    // One row is enough: after round i, row[j] is the distance from the first i letters of a to
    // the first j of b. It starts with the distances from an empty text, which are j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's value for j - 1, which the loop below overwrites before it is
        // needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            // At this point row[j] is still of the previous round (a deletion), row[j - 1] is
            // already of this one (an insertion), and diagonal stands for a replacement, free when
            // the letters match. "chanel" against "channel" ends at 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Whether written is close enough to key to be a misspelling of it: two edits at most (a swap of two
// letters is two), one when both are of four letters or fewer (so that "x" is no misspelling of "on").
bool misspelt(const std::string& written, const std::string& key) {
    // A distance of 0 is the key itself and so no misspelling. "evrey" is two edits from "every"
    // and passes, being longer than four letters; "nht" is also two from "nth" but fails, as the
    // limit there is 1.
    size_t distance = edit_distance(written, key);
    return distance > 0 && distance <= (std::max(written.size(), key.size()) > 4 ? 2u : 1u);
}

// The valid keys nearest to an unknown one, for its refusal: " (did you mean channel or channels?)", or
// nothing when none is close; a key longer than any of ours by far is no misspelling of one.
std::string suggestion(const std::string& written, const std::set<std::string>& keys) {
    // The work of edit_distance() grows with the product of both lengths, so this also bounds what
    // an enormous key can cost.
    if (written.size() > 64) return std::string();
    // One more than the largest distance misspelt() accepts, so the first close key always
    // replaces it.
    size_t best = 3;
    std::vector<std::string> nearest;
    for (const std::string& key : keys) {
        if (!misspelt(written, key)) continue;
        size_t distance = edit_distance(written, key);
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        // Reached by a new nearest key, just after the list was cleared, and by later keys that
        // tie with it. The set is sorted, so ties are listed in alphabetical order.
        if (distance == best) nearest.push_back(key);
    }
    if (nearest.empty()) return std::string();
    std::string text = " (did you mean ";
    // The separator depends on the place in the list: three keys come out as "a, b or c", two as
    // "a or b".
    for (size_t i = 0; i < nearest.size(); ++i) text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
    return text + "?)";
}

// Reads one table, knowing the file's name and the key path of the table ("digitizer[2]"); every key
// it is asked for is marked as known, and finish() refuses the rest. The first refusal of a file is kept
// in error, shared by all its readers; a read that is refused gives nothing, and the callers stop there.
// No exception: the simulated drivers are loaded by processes (a JVM under the sanitizers among them) in
// which a C++ throw is not always welcome.
class TableReader {
public:
    TableReader(const std::string& file, const toml::table& table, std::string path, std::string& error)
        : file_(file), table_(table), path_(std::move(path)), error_(error) {}

    // A reader of a table within this one, sharing its refusal.
    TableReader inner(const toml::table& table, std::string path) const { return TableReader(file_, table, std::move(path), error_); }

    // The message has the form "file:line: key: what". It can be const because error_ is a
    // reference to the shared string, not a part of the reader. Once a refusal stands, further
    // calls do nothing, so callers may go on to later checks without hiding the first cause.
    void refuse(const toml::source_region& where, const std::string& key, const std::string& what) const {
        if (!error_.empty()) return;
        std::ostringstream out;
        out << file_ << ':' << where.begin.line << ": " << excerpt(key) << ": " << what;
        error_ = bounded_message(out.str());
    }
    bool failed() const { return !error_.empty(); }

    // The root reader has an empty path, so its keys are shown without a leading dot: "trigger" at
    // the top, "digitizer[2].model" further in.
    std::string key_path(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    int line() const { return static_cast<int>(table_.source().begin.line); }
    const toml::source_region& where() const { return table_.source(); }
    // Where key is written, or where the table begins when it is not.
    const toml::source_region& where(const std::string& key) const {
        const toml::node* node = table_.get(key);
        return node != nullptr ? node->source() : table_.source();
    }

    // Marks the key as known even when the table lacks it, so that suggestion() can offer it for a
    // misspelt one. A key must be read through here, directly or by one of the typed reads, or
    // finish() will refuse it.
    const toml::node* find(const std::string& key) {
        known_.insert(key);
        return table_.get(key);
    }

    // As with the other typed reads, an empty result means either absent or refused; only failed()
    // tells the two apart.
    std::optional<bool> boolean(const std::string& key) {
        const toml::node* node = find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_boolean()) {
            refuse(node->source(), key_path(key), "must be true or false");
            return std::nullopt;
        }
        return node->value<bool>();
    }

    // Both bounds are inclusive. A TOML float is refused even when it is whole, so 2.0 does not
    // pass for 2.
    std::optional<int64_t> integer(const std::string& key, int64_t lowest, int64_t highest) {
        const toml::node* node = find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_integer()) {
            refuse(node->source(), key_path(key), "must be a whole number");
            return std::nullopt;
        }
        int64_t value = node->as_integer()->get();
        if (value < lowest || value > highest) {
            refuse(node->source(), key_path(key),
                   std::to_string(value) + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
            return std::nullopt;
        }
        return value;
    }

    std::optional<double> real(const std::string& key, double lowest, double highest) {
        const toml::node* node = find(key);
        if (node == nullptr) return std::nullopt;
        return real_of(*node, key_path(key), lowest, highest);
    }

    // Takes the key as an argument because an element of an array has no key of its own. Whole
    // numbers are accepted as well as floats, so 1 does for 1.0.
    std::optional<double> real_of(const toml::node& node, const std::string& key, double lowest, double highest) const {
        if (!node.is_number()) {
            refuse(node.source(), key, "must be a number");
            return std::nullopt;
        }
        double value = node.value<double>().value_or(NAN);
        // Written as a negated range test so that NaN is refused: every comparison with it is
        // false. TOML can spell nan outright, and the line above also yields it when the node
        // gives no double.
        if (!(value >= lowest && value <= highest)) {
            refuse(node.source(), key, number(value) + " is outside " + number(lowest) + " to " + number(highest));
            return std::nullopt;
        }
        return value;
    }

    // The length is counted in bytes, not letters. An empty text is returned as a value, so
    // callers can tell it from an absent key.
    std::optional<std::string> text(const std::string& key, size_t longest) {
        const toml::node* node = find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_string()) {
            refuse(node->source(), key_path(key), "must be a text in quotes");
            return std::nullopt;
        }
        std::string value = node->as_string()->get();
        if (value.size() > longest) {
            refuse(node->source(), key_path(key), "is longer than " + std::to_string(longest) + " characters");
            return std::nullopt;
        }
        // A TOML text can hold an escaped NUL, and a caller that takes c_str(), as read_faults()
        // does, would see only what comes before it.
        if (value.find('\0') != std::string::npos) {
            refuse(node->source(), key_path(key), "holds a NUL character");
            return std::nullopt;
        }
        return value;
    }

    // Refuses a key that the table must hold and does not; but when a key of the table that is no key
    // asked for so far is a misspelling of it, that key is what is wrong, and the refusal names it.
    void missing(const std::string& key, const std::string& what = "is missing") const {
        // With "modle" written and model required, the two are two edits apart, so the refusal
        // points at the line of "modle" and not at the start of the table. Keys already asked for
        // are skipped, since they are valid however close they look.
        for (auto&& entry : table_) {
            std::string written(entry.first.str());
            if (known_.count(written) == 0 && misspelt(written, key)) {
                refuse(entry.first.source(), key_path(written), "is not a key of this table (did you mean " + key + "?)");
                return;
            }
        }
        refuse(table_.source(), key_path(key), what);
    }

    // Empty when refused.
    std::string required_text(const std::string& key, size_t longest) {
        // Taken from the table itself, because text() returns nothing both for an absent key and
        // for a refused one, and only the absent one is to be reported as missing.
        bool present = table_.get(key) != nullptr;
        std::optional<std::string> value = text(key, longest);
        if (!present) missing(key);
        if (value && value->empty()) refuse(where(key), key_path(key), "is empty");
        // Gives an empty text for an earlier refusal too, so callers must test failed() before
        // they use the result.
        return failed() ? std::string() : value.value_or("");
    }

    // The tables of an array of tables, or none when the key is absent or refused.
    std::vector<const toml::table*> tables(const std::string& key) {
        // The pointers lead into the parsed TOML tree and are valid only while it lives; parse()
        // keeps it until read_bench() has returned.
        std::vector<const toml::table*> result;
        const toml::node* node = find(key);
        if (node == nullptr) return result;
        const toml::array* array = node->as_array();
        if (array == nullptr) {
            refuse(node->source(), key_path(key), "must be a list of tables ([[" + key_path(key) + "]])");
            return result;
        }
        for (const toml::node& element : *array) {
            if (!element.is_table()) {
                refuse(element.source(), key_path(key), "must hold tables only");
                // One wrong element drops the tables gathered before it, so callers get the whole
                // list or nothing. An empty array is no error and gives an empty list.
                return {};
            }
            result.push_back(element.as_table());
        }
        return result;
    }

    // Unlike find(), this does not mark the key as known, so a key that is only tested here is
    // still refused by finish().
    bool has(const std::string& key) const { return table_.get(key) != nullptr; }

    // Null means absent or refused; in both cases the caller skips the section, and a refusal is
    // already in the shared error.
    const toml::table* table(const std::string& key) {
        const toml::node* node = find(key);
        if (node == nullptr) return nullptr;
        if (!node->is_table()) {
            refuse(node->source(), key_path(key), "must be a table ([" + key_path(key) + "])");
            return nullptr;
        }
        return node->as_table();
    }

    // Must come after the last read of the table, or a valid key not yet asked for would count as
    // unknown. After a failed read it changes nothing, because refuse() keeps the first message.
    void finish() const {
        for (auto&& entry : table_) {
            std::string key(entry.first.str());
            if (known_.count(key) == 0) {
                refuse(entry.first.source(), key_path(key), "is not a key of this table" + suggestion(key, known_));
                return;
            }
        }
    }

private:
    // The file name, the table and the error string are held by reference, so a reader must not
    // outlive them.
    const std::string& file_;
    const toml::table& table_;
    std::string path_;
    std::string& error_;
    // The keys asked for so far, separate for each reader: an inner table needs a finish() of its
    // own.
    std::set<std::string> known_;
};

// Counts from 1 for the person reading the message, so index 0 of "usb" is shown as "usb[1]".
std::string indexed(const std::string& path, size_t index) { return path + "[" + std::to_string(index + 1) + "]"; }

// An absent shape means a sine. An unknown one also returns sine, but only after a refusal, so
// that value is never used. Only the written name is lowered, so the names in the table must stay
// in lower case.
Shape shape_named(TableReader& reader, const std::string& key) {
    static const struct {
        const char* name;
        Shape shape;
    } shapes[] = {{"sine", Shape::sine},   {"square", Shape::square}, {"triangle", Shape::triangle},
                  {"sawtooth", Shape::sawtooth}, {"pulse", Shape::pulse},   {"dc", Shape::dc},
                  {"noise", Shape::noise}};
    std::optional<std::string> name = reader.text(key, 32);
    if (!name) return Shape::sine;
    for (const auto& entry : shapes) {
        if (lower(*name) == entry.name) return entry.shape;
    }
    reader.refuse(reader.where(key), reader.key_path(key),
                  quoted_excerpt(*name) + " is not one of sine, square, triangle, sawtooth, pulse, dc, noise");
    return Shape::sine;
}

// Serves both a channel's own table and its [[...add]] tables, so the keys of the first wave stand
// beside "channel" and "noise". Absent keys give a sine of amplitude 0 with a duty of 0.5. It
// leaves the test for a refusal to its callers.
Wave read_wave(TableReader& reader) {
    Wave wave;
    wave.shape = shape_named(reader, "shape");
    wave.amplitude = reader.real("amplitude", 0.0, max_volts).value_or(0.0);
    wave.frequency = reader.real("frequency", 0.0, max_frequency).value_or(0.0);
    wave.offset = reader.real("offset", -max_volts, max_volts).value_or(0.0);
    wave.phase = reader.real("phase", -360.0, 360.0).value_or(0.0);
    wave.duty = reader.real("duty", 0.0, 1.0).value_or(0.5);
    return wave;
}

// A channel's table: its number and first wave, with further waves in [[...add]] and its noise.
Signal read_signal(TableReader& reader, int channels) {
    Signal signal;
    bool present = reader.has("channel");
    std::optional<int64_t> channel = reader.integer("channel", 1, channels);
    if (!present) reader.missing("channel");
    // Must come before channel is dereferenced: it is empty both when the key is absent and when
    // its value was refused.
    if (reader.failed()) return signal;
    signal.channel = static_cast<int>(*channel);
    signal.noise = reader.real("noise", 0.0, max_volts).value_or(0.0);
    signal.waves.push_back(read_wave(reader));
    std::vector<const toml::table*> added = reader.tables("add");
    for (size_t i = 0; i < added.size() && !reader.failed(); ++i) {
        TableReader term = reader.inner(*added[i], indexed(reader.key_path("add"), i));
        signal.waves.push_back(read_wave(term));
        term.finish();
    }
    // A noise wave adds its amplitude to the channel's noise bound, and only its offset to the sum.
    for (const Wave& wave : signal.waves) {
        // With noise = 0.01 and one added noise wave of amplitude 0.05, the signal's noise becomes
        // 0.06. The wave itself stays in the list.
        if (wave.shape == Shape::noise) signal.noise += wave.amplitude;
    }
    return signal;
}

// holes = [[first, last], ...]: record points from 1 to points, each span in order.
std::vector<Hole> read_holes(TableReader& reader, int points) {
    std::vector<Hole> holes;
    const toml::node* node = reader.find("holes");
    if (node == nullptr) return holes;
    std::string key = reader.key_path("holes");
    const toml::array* spans = node->as_array();
    if (spans == nullptr) {
        reader.refuse(node->source(), key, "must be a list of [first, last] record points, such as [[101, 110]]");
        return {};
    }
    for (const toml::node& element : *spans) {
        const toml::array* span = element.as_array();
        // The size is tested before the elements are indexed, so a short span is refused and never
        // read past its end.
        if (span == nullptr || span->size() != 2 || !(*span)[0].is_integer() || !(*span)[1].is_integer()) {
            reader.refuse(element.source(), key, "must be a list of [first, last] record points, such as [[101, 110]]");
            return {};
        }
        int64_t first = (*span)[0].as_integer()->get();
        int64_t last = (*span)[1].as_integer()->get();
        // Compared as 64-bit values before the casts below, so a number too large for an int is
        // refused and not cut down to a valid one. With 1000 points, [101, 110] and the single
        // point [1000, 1000] pass, while [110, 101] and [0, 5] do not.
        if (first < 1 || last > points || first > last) {
            reader.refuse(element.source(), key,
                          "[" + std::to_string(first) + ", " + std::to_string(last) + "] is not a span of points 1 to " +
                              std::to_string(points));
            return {};
        }
        holes.push_back({static_cast<int>(first), static_cast<int>(last)});
    }
    return holes;
}

// The facts of the model a table names, in any letter case; null after refusing a name the family lacks.
const ModelFacts* read_model(TableReader& reader, const Family& family, const char* noun) {
    std::string model = reader.required_text("model", 32);
    if (reader.failed()) return nullptr;
    // The result points into family.models. Callers take the name from it, so the bench holds the
    // family's spelling of the model and not the letter case of the file.
    const ModelFacts* facts = find_model(family, model);
    if (facts == nullptr) {
        reader.refuse(reader.where("model"), reader.key_path("model"),
                      quoted_excerpt(model) + " is not a " + noun + " " + model_list(family));
    }
    return facts;
}

// The inputs an instrument's [[...channel]] tables describe, each channel (1 to channels) once. With
// marking, an oscilloscope's: holes where its records mark them, a refusal of them where they do not; a
// digitizer's tables know no such key.
std::vector<Signal> read_inputs(TableReader& reader, int channels, const ModelFacts* marking) {
    std::vector<Signal> result;
    std::vector<const toml::table*> inputs = reader.tables("channel");
    std::set<int> seen;
    for (size_t c = 0; c < inputs.size() && !reader.failed(); ++c) {
        TableReader input = reader.inner(*inputs[c], indexed(reader.key_path("channel"), c));
        Signal signal = read_signal(input, channels);
        // Leaves before the test for duplicates, as a refused signal has no channel number to
        // compare.
        if (input.failed()) break;
        if (!seen.insert(signal.channel).second) {
            input.refuse(input.where("channel"), input.key_path("channel"),
                         "channel " + std::to_string(signal.channel) + " is described twice");
            break;
        }
        // A digitizer passes no marking, so "holes" is never asked for and input.finish() refuses
        // it as an unknown key.
        if (marking != nullptr && marking->record_points > 0) {
            signal.holes = read_holes(input, marking->record_points);
        } else if (marking != nullptr && input.has("holes")) {
            // Comes before finish(), whose general message about unknown keys would otherwise be
            // the one kept.
            input.refuse(input.where("holes"), input.key_path("holes"),
                         std::string("the ") + marking->name + " marks no holes in its records");
        }
        input.finish();
        result.push_back(std::move(signal));
    }
    return result;
}

std::vector<Digitizer> read_digitizers(TableReader& top, const Family& family) {
    std::vector<Digitizer> result;
    std::vector<const toml::table*> tables = top.tables("digitizer");
    // Holds the names in lower case, so two resources that differ only in letter case count as the
    // same digitizer.
    std::set<std::string> resources;
    for (size_t i = 0; i < tables.size() && !top.failed(); ++i) {
        TableReader reader = top.inner(*tables[i], indexed("digitizer", i));
        Digitizer digitizer;
        const ModelFacts* facts = read_model(reader, family, "digitizer model");
        if (facts == nullptr) break;
        digitizer.model = facts->name;
        digitizer.resource = reader.required_text("resource", 255);
        if (reader.failed()) break;
        if (!resources.insert(lower(digitizer.resource)).second) {
            reader.refuse(reader.where("resource"), reader.key_path("resource"),
                          quoted_excerpt(digitizer.resource) + " names a digitizer already on the bench");
            break;
        }
        // The model's own figures are the upper limits here and below. A setting the file leaves
        // out stays unset in the bench, apart from what the model allows.
        if (auto channels = reader.integer("channels", 1, facts->channels)) {
            digitizer.channels = static_cast<int>(*channels);
        }
        digitizer.memory_samples = reader.integer("memory_samples", 1000, facts->memory_samples);
        if (auto segments = reader.integer("memory_segments", 1, facts->memory_segments)) {
            digitizer.memory_segments = static_cast<int>(*segments);
        }
        if (auto bits = reader.integer("bits", 1, facts->bits)) digitizer.bits = static_cast<int>(*bits);
        if (const toml::node* ranges = reader.find("full_scale")) {
            std::string key = reader.key_path("full_scale");
            const toml::array* array = ranges->as_array();
            if (array == nullptr || array->empty()) {
                reader.refuse(ranges->source(), key, "must be a list of volts, such as [0.1, 1.0]");
                break;
            }
            // A refused element does not end this loop; the check after it does, and the message
            // kept is that of the first bad element.
            for (const toml::node& range : *array) {
                std::optional<double> volts = reader.real_of(range, key, 1e-3, 100.0);
                if (volts) digitizer.full_scales.push_back(*volts);
            }
        }
        if (reader.failed()) break;
        // The count written in the file, when there is one, replaces the model's: with channels =
        // 2, a table for channel 3 is refused as outside 1 to 2.
        digitizer.signals = read_inputs(reader, digitizer.channels.value_or(facts->channels), nullptr);
        reader.finish();
        result.push_back(std::move(digitizer));
    }
    return result;
}

std::vector<UsbInstrument> read_usb(TableReader& top, const Family& family) {
    std::vector<UsbInstrument> result;
    std::vector<const toml::table*> tables = top.tables("usb");
    std::set<std::string> resources;
    for (size_t i = 0; i < tables.size() && !top.failed(); ++i) {
        TableReader reader = top.inner(*tables[i], indexed("usb", i));
        UsbInstrument instrument;
        const ModelFacts* facts = read_model(reader, family, "USB instrument model");
        if (facts == nullptr) break;
        instrument.model = facts->name;
        std::optional<std::string> serial = reader.text("serial", 64);
        if (reader.failed()) break;
        // Only an absent serial takes the model's default; one written as "" stays empty and is
        // refused below. Two instruments of one model that both leave it out therefore clash in
        // the test for duplicates.
        instrument.serial = serial ? *serial : facts->default_serial;
        if (instrument.serial.empty()) {
            reader.refuse(reader.where("serial"), reader.key_path("serial"), "is empty");
            break;
        }
        for (char c : instrument.serial) {
            if (!isalnum(static_cast<unsigned char>(c))) {
                reader.refuse(reader.where("serial"), reader.key_path("serial"),
                              quoted_excerpt(instrument.serial) + " may hold letters and digits only");
                break;
            }
        }
        // The break above leaves only the loop over the characters, so the refusal has to be
        // tested again here to leave the loop over the instruments.
        if (reader.failed()) break;
        // The model needs no lowering, since it already has the family's spelling; the serial is
        // lowered, so "ab1" and "AB1" clash.
        if (!resources.insert(instrument.model + "::" + lower(instrument.serial)).second) {
            reader.refuse(reader.where("serial"), reader.key_path("serial"),
                          "a " + instrument.model + " with serial number " + instrument.serial +
                              " is already on the bench: the two would have one resource name");
            break;
        }
        instrument.identification = reader.text("identification", 255);
        instrument.signals = read_inputs(reader, facts->channels, facts);
        reader.finish();
        result.push_back(std::move(instrument));
    }
    return result;
}

// Returns 0 along with a refusal, so a 0 says nothing until the caller has looked at failed().
ViStatus read_status(TableReader& reader) {
    const toml::node* node = reader.find("status");
    std::string key = reader.key_path("status");
    if (node == nullptr) {
        reader.missing("status");
        return 0;
    }
    int64_t value = 0;
    if (node->is_integer()) {
        value = node->as_integer()->get();
    } else if (node->is_string()) {
        // A status in hexadecimal as the drivers' headers write it: "0xBFFF0015".
        const std::string& text = node->as_string()->get();
        char* end = nullptr;
        unsigned long long parsed = strtoull(text.c_str(), &end, 16);
        // strtoull() alone would also take leading spaces, a sign or no prefix at all, so the
        // prefix is compared separately. The length rules out a bare "0x", *end rules out trailing
        // letters, and a number that overflows comes back as the largest value and fails the last
        // test.
        if (text.size() < 3 || text.compare(0, 2, "0x") != 0 || *end != '\0' || parsed > 0xFFFFFFFFull) {
            reader.refuse(node->source(), key, quoted_excerpt(text) + " is not a status such as \"0xBFFF0015\"");
            return 0;
        }
        // Goes through 32 bits to get the sign back: 0xBFFF0015 is 3221159957 unsigned and becomes
        // -1073807339.
        value = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(parsed)));
    } else {
        reader.refuse(node->source(), key, "must be a whole number or a text such as \"0xBFFF0015\"");
        return 0;
    }
    // Matters for the whole-number form: -1073807339 is accepted, while the same status written as
    // 3221159957 is refused. The hexadecimal form always fits by now.
    if (value < INT32_MIN || value > INT32_MAX) {
        reader.refuse(node->source(), key, std::to_string(value) + " is outside the 32-bit statuses");
        return 0;
    }
    return static_cast<ViStatus>(value);
}

// failing lists the calls of one driver that a fault may name, so the same code serves both the
// aqdrv4 and the visa tables.
std::vector<Fault> read_faults(TableReader& driver, const calls::Names& failing) {
    std::vector<Fault> result;
    std::vector<const toml::table*> tables = driver.tables("fault");
    for (size_t i = 0; i < tables.size() && !driver.failed(); ++i) {
        TableReader reader = driver.inner(*tables[i], indexed(driver.key_path("fault"), i));
        Fault fault;
        // The line where the fault's table begins, kept with the fault after the TOML tree is
        // gone.
        fault.line = reader.line();
        fault.function = reader.required_text("function", 64);
        if (reader.failed()) break;
        if (failing.find(fault.function.c_str()) == nullptr) {
            reader.refuse(reader.where("function"), reader.key_path("function"),
                          calls::not_failing(quoted_excerpt(fault.function), failing));
            break;
        }
        fault.status = read_status(reader);
        std::optional<int64_t> nth = reader.integer("nth", 1, INT32_MAX);
        std::optional<int64_t> every = reader.integer("every", 1, INT32_MAX);
        if (nth && every) reader.refuse(reader.where("every"), reader.key_path("every"), "cannot go with nth");
        // 0 stands for "not given". The lower bound of 1 on both keys keeps it apart from any
        // written value, and both are 0 when the file gives neither.
        fault.nth = static_cast<int32_t>(nth.value_or(0));
        fault.every = static_cast<int32_t>(every.value_or(0));
        reader.finish();
        result.push_back(std::move(fault));
    }
    return result;
}

std::vector<Reply> read_replies(TableReader& driver) {
    std::vector<Reply> result;
    std::vector<const toml::table*> tables = driver.tables("reply");
    for (size_t i = 0; i < tables.size() && !driver.failed(); ++i) {
        TableReader reader = driver.inner(*tables[i], indexed(driver.key_path("reply"), i));
        Reply reply;
        reply.command = reader.required_text("command", 255);
        std::optional<std::string> bytes = reader.text("bytes", 65536);
        reply.never = reader.boolean("never").value_or(false);
        // Past this point an empty bytes can only mean that the key is absent, so the two checks
        // below judge what the file really says.
        if (reader.failed()) break;
        if (bytes && reply.never) reader.refuse(reader.where("never"), reader.key_path("never"), "cannot go with bytes");
        // Tests whether bytes was given, not whether it holds anything: bytes = "" is a valid
        // reply of no bytes, while a table with neither key is refused.
        if (!bytes && !reply.never) reader.missing("bytes", "is missing (or never = true)");
        reply.bytes = bytes.value_or("");
        reader.finish();
        result.push_back(std::move(reply));
    }
    return result;
}

// The bench of a parsed file, or error set to the file's first refusal.
Bench read_bench(const std::string& file, const toml::table& root, const Families& models, std::string& error) {
    // An empty path marks the root. Every other reader comes from this one through inner() and so
    // writes to the same error.
    TableReader top(file, root, "", error);
    Bench bench;
    bench.file = file;
    if (top.has("digitizer")) bench.digitizers = read_digitizers(top, models.digitizers);
    if (top.has("usb")) bench.usb = read_usb(top, models.usb);
    if (const toml::table* trigger = top.table("trigger")) {
        TableReader reader = top.inner(*trigger, "trigger");
        bench.trigger_never = reader.boolean("never").value_or(false);
        // Set only when the key is written, so after_ms = 0 stays distinct from no after_ms at
        // all; the check below relies on this to refuse it beside never = true.
        if (auto after = reader.integer("after_ms", 0, max_ms)) bench.trigger_after_ms = static_cast<int32_t>(*after);
        if (bench.trigger_never && bench.trigger_after_ms) {
            reader.refuse(reader.where("after_ms"), "trigger.after_ms", "cannot go with never = true");
        }
        reader.finish();
    }
    if (const toml::table* latency = top.table("latency")) {
        TableReader reader = top.inner(*latency, "latency");
        bench.acquisition_ms = static_cast<int32_t>(reader.integer("acquisition_ms", 0, max_ms).value_or(0));
        bench.reply_ms = static_cast<int32_t>(reader.integer("reply_ms", 0, max_ms).value_or(0));
        reader.finish();
    }
    if (const toml::table* aqdrv4 = top.table("aqdrv4")) {
        TableReader reader = top.inner(*aqdrv4, "aqdrv4");
        bench.aqdrv4_faults = read_faults(reader, calls::aqdrv4::failing);
        reader.finish();
    }
    if (const toml::table* visa = top.table("visa")) {
        TableReader reader = top.inner(*visa, "visa");
        bench.visa_faults = read_faults(reader, calls::visa::failing);
        // Faults and replies share the one [visa] table, so both must be read before its finish().
        bench.visa_replies = read_replies(reader);
        reader.finish();
    }
    // Last, when every section has been asked for: whatever is left at the top level is an unknown
    // key or table.
    top.finish();
    return bench;
}

// What a UTF-8 editor (Notepad, as a rule) may write before the text; TOML takes it there.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

// Compares in lower case and returns the first match, or null. The pointer is into family.models,
// so it is valid only as long as those are.
const ModelFacts* find_model(const Family& family, const std::string& name) {
    for (const ModelFacts& model : family.models) {
        if (lower(name) == lower(model.name)) return &model;
    }
    return nullptr;
}

// Gives the names in the family's order as "(A, B, C)", for the end of a refusal.
std::string model_list(const Family& family) {
    std::string list;
    for (const ModelFacts& model : family.models) list += (list.empty() ? "(" : ", ") + std::string(model.name);
    return list + ")";
}

Loaded parse(const std::string& text, const std::string& name) { return parse(text, name, families()); }

Loaded parse(const std::string& text, const std::string& name, const Families& models) {
    Loaded loaded;
    std::string file = shown_name(name);
    std::string_view body = text;
    // Only the view is moved past the mark; the text is not copied. The mark holds no line break,
    // so line numbers stay those of the file.
    if (body.compare(0, byte_order_mark.size(), byte_order_mark) == 0) body.remove_prefix(byte_order_mark.size());
    TextFault fault = check_text(body);
    // A line of 0 means that the check found nothing.
    if (fault.line != 0) {
        loaded.error = bounded_message(file + ":" + std::to_string(fault.line) + ": " + fault.what);
        return loaded;
    }
    // toml++ 3.3 reaches __builtin_unreachable (undefined behaviour) for some non-ASCII characters where it
    // looks for whitespace between tokens: its test for Unicode whitespace leaves ranges out. The check above
    // keeps every such character inside a quoted text or a comment; should it ever miss one, the parser first
    // reads the text with every such byte as '!', which TOML takes in a quoted text or a comment and nowhere
    // else, so that only a text it reads so reaches the real parse.
    std::string masked;
    for (size_t i = 0; i < body.size(); ++i) {
        if (static_cast<unsigned char>(body[i]) >= 0x80) {
            // The copy is made at the first non-ASCII byte, so a plain ASCII text costs none. Each
            // byte is replaced by exactly one, which leaves length and line breaks alone, and an
            // error found in the masked text has the right line number.
            if (masked.empty()) masked.assign(body);
            masked[i] = '!';
        }
    }
    toml::parse_result parsed = toml::parse(masked.empty() ? body : std::string_view(masked), name);
    // The masked result is only a test and is replaced here by the real one, as its texts hold '!'
    // in place of the original bytes. When the first parse failed, this is skipped and its error
    // is reported.
    if (parsed && !masked.empty()) parsed = toml::parse(body, name);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        loaded.error = bounded_message(file + ":" + std::to_string(e.source().begin.line) + ": " +
                                       excerpt(e.description(), message_limit));
        return loaded;
    }
    std::string error;
    // parsed has to stay alive during this call, because the readers hold references into its
    // tables.
    Bench bench = read_bench(file, parsed.table(), models, error);
    if (error.empty()) {
        loaded.bench = std::move(bench);
    } else {
        loaded.error = std::move(error);
    }
    return loaded;
}

Loaded load_file(const std::string& path) {
    std::string text;
    // An empty problem means that the file was read; otherwise it is the end of the sentence built
    // below.
    std::string problem = read_file(path, max_file_bytes, [&](const char* bytes, size_t size) {
        text.append(bytes, size);
        return true;
    });
    if (!problem.empty()) {
        Loaded loaded;
        // No line is at fault when the file cannot be read, so 0 fills the place and the message
        // keeps the "file:line:" form of the others.
        loaded.error = bounded_message(shown_name(path) + ":0: the bench file " + problem);
        return loaded;
    }
    return parse(text, path);
}

Loaded from_environment() {
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const char* path = getenv("INSTRUMENT_BENCH");
    // A variable that is unset or empty is no error: the caller gets a Loaded with nothing filled
    // in. One that names an unreadable file does give an error.
    if (path == nullptr || *path == '\0') return Loaded{};
    return load_file(path);
}

const Loaded& default_bench() {
    // Parsed on the first call only, and C++ makes that initialisation wait for one thread. The
    // reference is valid for the rest of the program, and later calls return the same result.
    static const Loaded loaded = parse(default_text(), "sim/benches/default.toml");
    return loaded;
}

// Prints each distinct message once per process, however often it is reported. The lock covers the
// set and the printing together, so two threads cannot both find a message new.
void report(const std::string& error) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(error).second) return;
    fprintf(stderr, "%s\n", error.c_str());
    fflush(stderr);
}

}  // namespace bench
}  // namespace simcore
