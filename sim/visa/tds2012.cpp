/*
 * Simulates a two-channel TDS2012 whose waveforms are sampled ahead of any query. record_inputs
 * turns the input volts into signed levels from -128 to 127 in records_, and CURVe? later encodes
 * a slice of them by the DATa settings. The WFMPre queries derive scale and offset from the same
 * settings, so a client can turn the points back into volts. Handlers are reached through the
 * commands table; most answer through value, which adds the header when HEADer is on. Setting
 * handlers leave the old value in place when they report an error.
 */
#include "tds2012.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "inputs.h"

namespace visasim {
namespace {

// Events as the TDS2000 family numbers them; the hundreds give the bit of the event status register.
constexpr int undefined_header_code = 113;
constexpr int illegal_parameter_code = 224;
constexpr int data_out_of_range_code = 222;
constexpr int settings_conflict_code = 221;
constexpr int query_interrupted_code = 410;
// How many events the queue holds; the real one holds a few dozen.
constexpr std::size_t event_capacity = 32;

// The vertical setting of each channel at power-up: volts per level, and the offset in levels (at one
// byte a point, signed).
constexpr double volts_per_level[Tds2012::channel_count] = {0.04, 0.02};
// CH1 puts 0 V at level 25 and so spans -6.12 V to 4.08 V; CH2 puts it at -50 and spans -1.56 V to
// 3.54 V.
constexpr int offset_levels[Tds2012::channel_count] = {25, -50};
// 500 us/div over ten divisions.
constexpr double sample_interval = 2.0e-6;
// A fixed seed makes each resampling of the same inputs give the same record.
constexpr std::uint64_t record_seed = 2012;

}  // namespace

// The # stands for a number that the handler finds in unit.suffixes. Entries that share
// preamble_field are told apart by their canonical name, so a new one also needs an entry of that
// name in preamble_fields, or its query gets no text.
const Instrument::Command<Tds2012> Tds2012::commands[] = {
    {"HEADer", &Tds2012::header},
    {"HORizontal:RECOrdlength", &Tds2012::horizontal_record_length},
    {"SELect:CH#", &Tds2012::select_channel},
    {"DATa:SOUrce", &Tds2012::data_source},
    {"DATa:ENCdg", &Tds2012::data_encoding},
    {"DATa:WIDth", &Tds2012::data_width},
    {"DATa:STARt", &Tds2012::data_start},
    {"DATa:STOP", &Tds2012::data_stop},
    {"WFMPre:YOFf", &Tds2012::preamble_yoff},
    {"WFMPre:YMUlt", &Tds2012::preamble_ymult},
    {"WFMPre:YZEro", &Tds2012::preamble_yzero},
    {"WFMPre:XINcr", &Tds2012::preamble_xincr},
    {"WFMPre:NR_Pt", &Tds2012::preamble_points},
    {"WFMPre", &Tds2012::preamble},
    {"WFMPre:BYT_Nr", &Tds2012::preamble_field},
    {"WFMPre:BIT_Nr", &Tds2012::preamble_field},
    {"WFMPre:ENCdg", &Tds2012::preamble_field},
    {"WFMPre:BN_Fmt", &Tds2012::preamble_field},
    {"WFMPre:BYT_Or", &Tds2012::preamble_field},
    {"WFMPre:WFId", &Tds2012::preamble_field},
    {"WFMPre:PT_Fmt", &Tds2012::preamble_field},
    {"WFMPre:PT_Off", &Tds2012::preamble_field},
    {"WFMPre:XZEro", &Tds2012::preamble_field},
    {"WFMPre:XUNit", &Tds2012::preamble_field},
    {"WFMPre:YUNit", &Tds2012::preamble_field},
    {"CURVe", &Tds2012::curve},
    {"ALLEv", &Tds2012::all_events},
};

// The records hold what the inputs carry at power-up's vertical settings; the TDS2012 does not mark a
// clipped point otherwise than by the end of the code range it reaches.
void Tds2012::record_inputs() {
    for (int ch = 0; ch < channel_count; ++ch) {
        records_[ch].resize(record_length);
        for (int i = 0; i < record_length; ++i) {
            // Time zero lies at the middle of the record, so the first half has negative times.
            double t = (i - record_length / 2) * sample_interval;
            double v = inputs_.volts(ch + 1, t, record_seed, static_cast<std::uint64_t>(i));
            // 1 V on CH1 is 25 levels, plus the offset of 25: level 50.
            long level = std::lround(v / volts_per_level[ch]) + offset_levels[ch];
            // Clamping keeps each level within a signed byte, which the encodings in curve_block
            // rely on.
            records_[ch][i] = static_cast<int>(std::clamp(level, -128L, 127L));
        }
    }
}

void Tds2012::connect(const Inputs& inputs) {
    inputs_ = inputs;
    // CURVe? reads only records_, so new inputs have no effect until they are sampled again.
    record_inputs();
}

Tds2012::Tds2012(const UsbModel& model, std::string resource, std::string serial)
    : Instrument(model, std::move(resource), std::move(serial), event_capacity) {
    add_commands(commands);
    power_up();
    // curve_block indexes the records without checking their size, so they must be filled before
    // the first query.
    record_inputs();
}

// Restores the settings but not the records, which do not depend on them. Only CH1 is displayed
// afterwards, so CURVe? on CH2 goes unanswered until SELect:CH2 is turned on.
void Tds2012::reset() {
    header_ = true;
    displayed_ = {true, false};
    source_ = 1;
    encoding_ = Encoding::rpbinary;
    width_ = 1;
    start_ = 1;
    stop_ = record_length;
}

// An unknown header and a query-only command share code 113 and differ only in the text. The
// interrupted query leaves the switch for the last return, as it has no command text to quote.
Event Tds2012::event_for(Error error, const Unit& unit) const {
    switch (error) {
    case Error::undefined_header: return {undefined_header_code, "Undefined header; Command not found - " + unit.text};
    case Error::query_only: return {undefined_header_code, "Undefined header; Query only - " + unit.text};
    case Error::illegal_parameter: return {illegal_parameter_code, "Illegal parameter value - " + unit.text};
    case Error::data_out_of_range: return {data_out_of_range_code, "Data out of range - " + unit.text};
    case Error::query_interrupted: break;
    }
    return {query_interrupted_code, "Query INTERRUPTED"};
}

// Finds the shortest scientific form that reads back as the same float, with at least one decimal:
// 0.04 gives "4.0E-2" and 0.04 / 256 gives "1.5625E-4".
std::string Tds2012::number(double value) {
    if (value == 0.0) return "0.0E0";
    char text[64];
    for (int precision = 1; precision <= 8; ++precision) {
        auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
        std::string s(text, result.ptr);
        double back = 0;
        std::from_chars(s.data(), s.data() + s.size(), back);
        // The comparison is made in float, since nine significant digits are enough to restore any
        // float; precision 8 is therefore accepted without a match.
        if (static_cast<float>(back) != static_cast<float>(value) && precision < 8) continue;
        std::size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        while (mantissa.size() > 3 && mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') mantissa.pop_back();
        // Passing the exponent through an integer drops the plus sign and leading zeros: "-02"
        // becomes -2.
        int exponent = std::stoi(s.substr(e + 1));
        return mantissa + "E" + std::to_string(exponent);
    }
    return "0.0E0";
}

// The offset in the units CURVe? sends, so that (point - yoff) * ymult is volts. For CH1 in
// RPBinary it is 25 + 128 = 153 at width 1 and 153 * 256 = 39168 at width 2. ASCII points stay
// signed, so they get no shift.
double Tds2012::yoff() const {
    double levels = offset_levels[source_ - 1];
    bool positive = encoding_ == Encoding::rpbinary || encoding_ == Encoding::srpbinary;
    if (positive) levels += 128;
    return width_ == 2 ? levels * 256 : levels;
}

// Two-byte points are levels times 256, so each step is worth 1/256 as much. Level 50 on CH1 is
// sent as 178 or 45568 in RPBinary, and both come back as 1 V.
double Tds2012::ymult() const {
    double v = volts_per_level[source_ - 1];
    return width_ == 2 ? v / 256 : v;
}

// With HEADer on, a reply reads like ":WFMPRE:BYT_NR 1"; with it off, just "1".
void Tds2012::value(const Unit& unit, Reply& reply, const std::string& text) const {
    if (header_) reply.text = ":" + unit.canonical + " ";
    reply.text += text;
}

// Accepts ON, OFF or a number, where anything but zero means on. Other input queues an event and
// leaves target alone.
void Tds2012::set_boolean(const Unit& unit, bool& target) {
    std::string first = unit.first();
    double numeric = 0;
    if (keyword("ON", first)) target = true;
    else if (keyword("OFF", first)) target = false;
    else if (parse_number(first, numeric)) target = numeric != 0;
    else report(Error::illegal_parameter, unit);
}

void Tds2012::set_integer(const Unit& unit, int& target, int low, int high, OutOfRange rule) {
    double numeric = 0;
    // Infinity and NaN are rejected here because neither can become an int.
    if (!parse_number(unit.first(), numeric) || !std::isfinite(numeric)) return report(Error::illegal_parameter, unit);
    double rounded = std::round(numeric);
    // The range is tested after rounding and before the cast: 2.4 is a valid width of 2, while 2.5
    // rounds to 3 and is refused. Casting a double outside the range of int would be undefined.
    if (rounded < low || rounded > high) {
        if (rule == OutOfRange::refuse) return report(Error::data_out_of_range, unit);
        rounded = std::clamp(rounded, static_cast<double>(low), static_cast<double>(high));
    }
    target = static_cast<int>(rounded);
}

void Tds2012::curve_block(Reply& reply) {
    if (!displayed_[source_ - 1]) {
        // The source is not displayed: the query is left unanswered.
        report(settings_conflict_code, "Settings conflict; Waveform requested is not a data source");
        // The event tells the client why no answer comes; a header already written by curve is not
        // sent as a reply of its own.
        reply.withheld = true;
        return;
    }
    // Start may lie after stop, as the two are set independently. 100 and 10 send points 10 to 100
    // in rising order, 91 in all, which matches NR_Pt.
    int first = std::min(start_, stop_);
    int last = std::max(start_, stop_);
    bool positive = encoding_ == Encoding::rpbinary || encoding_ == Encoding::srpbinary;
    bool swapped = encoding_ == Encoding::sribinary || encoding_ == Encoding::srpbinary;
    std::string data;
    for (int i = first; i <= last; ++i) {
        // Points count from 1, the vector from 0.
        int level = records_[source_ - 1][i - 1];
        if (encoding_ == Encoding::ascii) {
            if (i > first) data += ',';
            data += std::to_string(width_ == 2 ? level * 256 : level);
            continue;
        }
        int value = width_ == 2 ? level * 256 : level;
        // Positive encodings move the lowest level to zero. Level -50 becomes 78 (0x4E) at width
        // 1, or 19968 (0x4E00) at width 2.
        if (positive) value += width_ == 2 ? 32768 : 128;
        // The mask keeps the two's complement bits of a negative value: -50 becomes 0xCE, or
        // 0xCE00 at width 2.
        unsigned bits = static_cast<unsigned>(value) & (width_ == 2 ? 0xFFFFu : 0xFFu);
        // One byte has no order, so the swapped encodings differ from the others only at width 2.
        if (width_ == 1) {
            data += static_cast<char>(bits);
        } else if (swapped) {
            data += static_cast<char>(bits & 0xFF);
            data += static_cast<char>(bits >> 8);
        } else {
            data += static_cast<char>(bits >> 8);
            data += static_cast<char>(bits & 0xFF);
        }
    }
    // Binary data is sent as a block: "#", the number of digits in the length, the length in
    // bytes, then the data. 2500 one-byte points start with "#42500". The length is taken before
    // the prefix goes on, so it counts data only.
    if (encoding_ != Encoding::ascii) {
        std::string length = std::to_string(data.size());
        data = "#" + std::to_string(length.size()) + length + data;
    }
    // Appended, because curve may already have written the ":CURVE " header.
    reply.text += data;
}

void Tds2012::header(const Unit& unit, Reply& reply) {
    // The reply carries the header that the setting in force asks for.
    if (unit.query) return value(unit, reply, header_ ? "1" : "0");
    set_boolean(unit, header_);
}

void Tds2012::horizontal_record_length(const Unit& unit, Reply& reply) {
    if (require_query(unit)) value(unit, reply, std::to_string(record_length));
}

void Tds2012::select_channel(const Unit& unit, Reply& reply) {
    int ch = unit.suffixes[0];
    if (!source_valid(ch)) return report(Error::undefined_header, unit);
    if (unit.query) return value(unit, reply, displayed_[ch - 1] ? "1" : "0");
    bool on = displayed_[ch - 1];
    set_boolean(unit, on);
    // For an illegal value set_boolean leaves on unchanged, so this writes back the old state.
    displayed_[ch - 1] = on;
}

void Tds2012::data_source(const Unit& unit, Reply& reply) {
    if (unit.query) return value(unit, reply, "CH" + std::to_string(source_));
    std::string word = upper(unit.first());
    // The length test comes first so that word[2] exists. source_ is used as an index without
    // further checks, so only a valid channel may be stored.
    if (word.size() == 3 && word.compare(0, 2, "CH") == 0 && source_valid(word[2] - '0')) {
        source_ = word[2] - '0';
    } else {
        report(Error::illegal_parameter, unit);
    }
}

void Tds2012::data_encoding(const Unit& unit, Reply& reply) {
    if (unit.query) {
        // Indexed by the enumerator's value, so the names must stay in the order of Encoding.
        static const char* const names[] = {"ASCII", "RIBINARY", "RPBINARY", "SRIBINARY", "SRPBINARY"};
        return value(unit, reply, names[static_cast<int>(encoding_)]);
    }
    std::string first = unit.first();
    if (keyword("ASCIi", first)) encoding_ = Encoding::ascii;
    else if (keyword("RIBinary", first)) encoding_ = Encoding::ribinary;
    else if (keyword("RPBinary", first)) encoding_ = Encoding::rpbinary;
    else if (keyword("SRIbinary", first)) encoding_ = Encoding::sribinary;
    else if (keyword("SRPbinary", first)) encoding_ = Encoding::srpbinary;
    else report(Error::illegal_parameter, unit);
}

void Tds2012::data_width(const Unit& unit, Reply& reply) {
    if (unit.query) return value(unit, reply, std::to_string(width_));
    // A width other than 1 or 2 is refused with an event, whereas start and stop are silently
    // moved to the nearest end of the record.
    set_integer(unit, width_, 1, 2, OutOfRange::refuse);
}

void Tds2012::data_start(const Unit& unit, Reply& reply) {
    if (unit.query) return value(unit, reply, std::to_string(start_));
    set_integer(unit, start_, 1, record_length, OutOfRange::clamp);
}

void Tds2012::data_stop(const Unit& unit, Reply& reply) {
    if (unit.query) return value(unit, reply, std::to_string(stop_));
    set_integer(unit, stop_, 1, record_length, OutOfRange::clamp);
}

void Tds2012::preamble_yoff(const Unit& unit, Reply& reply) {
    if (require_query(unit)) value(unit, reply, number(yoff()));
}

void Tds2012::preamble_ymult(const Unit& unit, Reply& reply) {
    if (require_query(unit)) value(unit, reply, number(ymult()));
}

void Tds2012::preamble_yzero(const Unit& unit, Reply& reply) {
    if (require_query(unit)) value(unit, reply, number(0.0));
}

void Tds2012::preamble_xincr(const Unit& unit, Reply& reply) {
    if (require_query(unit)) value(unit, reply, number(sample_interval));
}

void Tds2012::preamble_points(const Unit& unit, Reply& reply) {
    if (require_query(unit)) value(unit, reply, std::to_string(std::max(start_, stop_) - std::min(start_, stop_) + 1));
}

// The fields of the waveform preamble, in the order of the WFMPRE? reply, each with its header and value.
std::vector<std::pair<std::string, std::string>> Tds2012::preamble_fields() const {
    bool ascii = encoding_ == Encoding::ascii;
    bool positive = encoding_ == Encoding::rpbinary || encoding_ == Encoding::srpbinary;
    bool swapped = encoding_ == Encoding::sribinary || encoding_ == Encoding::srpbinary;
    // XZERO is the time of the first point sent, by the same formula as in record_inputs: a
    // transfer from point 1 of 2500 starts at -1250 * 2 us = -2.5 ms.
    int first = std::min(start_, stop_);
    char id[96];
    // A division is 25 levels, so CH1 shows 1.0E0 V/div and CH2 5.0E-1 V/div.
    std::snprintf(id, sizeof id, "\"Ch%d, DC coupling, %s V/div, %s s/div, %d points, Sample mode\"", source_,
                  number(volts_per_level[source_ - 1] * 25).c_str(), number(sample_interval * record_length / 10).c_str(),
                  record_length);
    return {
        {"BYT_NR", std::to_string(width_)},
        {"BIT_NR", std::to_string(8 * width_)},
        {"ENCDG", ascii ? "ASC" : "BIN"},
        {"BN_FMT", positive ? "RP" : "RI"},
        {"BYT_OR", swapped ? "LSB" : "MSB"},
        {"NR_PT", std::to_string(std::max(start_, stop_) - first + 1)},
        {"WFID", id},
        {"PT_FMT", "Y"},
        {"XINCR", number(sample_interval)},
        {"PT_OFF", "0"},
        {"XZERO", number((first - 1 - record_length / 2) * sample_interval)},
        {"XUNIT", "\"s\""},
        {"YMULT", number(ymult())},
        {"YZERO", number(0.0)},
        {"YOFF", number(yoff())},
        {"YUNIT", "\"Volts\""},
    };
}

void Tds2012::preamble(const Unit& unit, Reply& reply) {
    if (!require_query(unit)) return;
    std::string text;
    for (const auto& field : preamble_fields()) {
        if (!text.empty()) text += ';';
        // Only the first field carries the ":WFMPRE:" prefix, giving ":WFMPRE:BYT_NR 1;BIT_NR 8"
        // and so on. The test works because text is still empty for that field alone.
        if (header_) text += (text.empty() ? ":WFMPRE:" : "") + field.first + " ";
        text += field.second;
    }
    reply.text = text;
}

void Tds2012::preamble_field(const Unit& unit, Reply& reply) {
    if (!require_query(unit)) return;
    // "WFMPRE:BYT_NR" is cut to "BYT_NR"; the comparison is exact, so names in preamble_fields
    // must match the canonical spelling.
    std::string name = unit.canonical.substr(unit.canonical.find(':') + 1);
    for (const auto& field : preamble_fields()) {
        if (field.first == name) return value(unit, reply, field.second);
    }
}

void Tds2012::curve(const Unit& unit, Reply& reply) {
    if (!require_query(unit)) return;
    // Must come before curve_block, which appends its data to reply.text.
    if (header_) reply.text = ":CURVE ";
    curve_block(reply);
}

// Every event queued, oldest first; the queue is left empty, the event status register as it is.
void Tds2012::all_events(const Unit& unit, Reply& reply) {
    if (!require_query(unit)) return;
    std::string list;
    Event event;
    // Each call takes one event off the queue, so a second ALLEv? reports only what has happened
    // since.
    while (events().next(event)) {
        if (!list.empty()) list += ',';
        list += std::to_string(event.code) + ",\"" + event.text + "\"";
    }
    // An empty queue still gets an answer, with code 0, so that the client's read does not wait in
    // vain.
    value(unit, reply, list.empty() ? "0,\"No events to report - queue empty\"" : list);
}

}  // namespace visasim
