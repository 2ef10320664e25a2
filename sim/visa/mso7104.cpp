/*
 * Plays a four-channel oscilloscope that answers waveform queries from records of its simulated
 * inputs. The base class matches a unit to a row of commands and calls its handler, which changes
 * settings, fills the reply or reports an error. acquire only marks a channel for a new record;
 * volts works out the samples at the first read after that. preamble gives the scaling that turns
 * the codes from data back into volts, so the two must stay in step.
 */
#include "mso7104.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "inputs.h"

namespace visasim {
namespace {

// BYTE format: 32 levels per division around level 128; 0 is a hole, 1 clipped low, 255 clipped high.
// A channel that a bench file describes shows the same 8-bit codes in WORD format (in the high byte) and
// in ASCII (their volts, a hole as 9.9E+37); the built-in signals keep their finer WORD and ASCII values.
constexpr double levels_per_division = 32.0;
constexpr double ascii_hole = 9.9e37;
constexpr int point_counts[] = {100, 250, 500, 1000};
// How many errors the queue holds.
constexpr std::size_t error_capacity = 30;

// A tie keeps the smaller count, as only a strictly nearer one replaces it: 175 gives 100, 400
// gives 500 and 5000 gives 1000.
int nearest_points(double request) {
    int best = point_counts[0];
    for (int count : point_counts) {
        if (std::fabs(count - request) < std::fabs(best - request)) best = count;
    }
    return best;
}

std::string nr1(long value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

}  // namespace

const Instrument::Command<Mso7104> Mso7104::commands[] = {
    {"AUToscale", &Mso7104::autoscale_command},
    {"ACQuire:COMPlete", &Mso7104::acquire_complete},
    {"WAVeform:SOURce", &Mso7104::waveform_source},
    {"WAVeform:POINts", &Mso7104::waveform_points},
    {"WAVeform:FORMat", &Mso7104::waveform_format},
    {"WAVeform:POINts:MODE", &Mso7104::waveform_points_mode},
    {"WAVeform:BYTeorder", &Mso7104::waveform_byte_order},
    {"WAVeform:UNSigned", &Mso7104::waveform_unsigned},
    {"TIMebase:SCALe", &Mso7104::timebase_scale},
    {"WAVeform:PREamble", &Mso7104::waveform_preamble},
    {"WAVeform:DATA", &Mso7104::waveform_data},
    {"DIGitize", &Mso7104::digitize},
    {"SYSTem:ERRor", &Mso7104::system_error},
    {"CHANnel#:SCALe", &Mso7104::channel_scale},
    {"CHANnel#:OFFSet", &Mso7104::channel_offset},
    {"CHANnel#:DISPlay", &Mso7104::channel_display},
    {"RUN", &Mso7104::run_or_stop},
    {"STOP", &Mso7104::run_or_stop},
};

Mso7104::Mso7104(const UsbModel& model, std::string resource, std::string serial)
    : Instrument(model, std::move(resource), std::move(serial), error_capacity) {
    add_commands(commands);
    // Has to run here: a virtual call from the base constructor would not reach this class's
    // reset.
    power_up();
}

void Mso7104::reset() {
    for (Channel& c : channels_) {
        c.displayed = false;
        c.scale = 1.0;
        c.offset = 0.0;
    }
    channels_[0].displayed = true;
    // acquire copies the time base into each channel, so this must be set before the loop below.
    timebase_ = 100e-6;
    source_ = 1;
    points_ = record_length;
    format_ = Format::byte;
    points_mode_ = PointsMode::normal;
    msb_first_ = true;
    unsigned_ = true;
    complete_ = 100;
    // The scope runs after a reset: every channel holds a fresh record.
    for (int ch = 1; ch <= channel_count; ++ch) acquire(ch);
}

Event Mso7104::event_for(Error error, const Unit&) const {
    switch (error) {
    case Error::undefined_header:
    case Error::query_only: return {-113, "Undefined header"};
    case Error::illegal_parameter: return {-224, "Illegal parameter value"};
    case Error::data_out_of_range: return {-222, "Data out of range"};
    case Error::query_interrupted: break;
    }
    return {-410, "Query INTERRUPTED"};
}

std::string Mso7104::integer_reply(long value) const { return nr1(value); }

// Formatted without the C library's printf, whose decimal point follows the process locale (a JVM sets
// it from the user's environment).
std::string Mso7104::number(double value) {
    char text[48];
    // Eight digits follow the point, so 1e-4 comes out as 1.00000000e-04 and is returned as
    // +1.00000000E-04.
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 8);
    std::string s(text, result.ptr);
    std::size_t e = s.find('e');
    if (e == std::string::npos) return s;  // inf or nan
    std::string mantissa = s.substr(0, e);
    if (mantissa[0] != '-') mantissa = "+" + mantissa;
    int exponent = std::stoi(s.substr(e + 1));
    char tail[24];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return mantissa + tail;
}

void Mso7104::connect(const Inputs& inputs) {
    inputs_ = inputs;
    for (int ch = 1; ch <= channel_count; ++ch) acquire(ch);
}

// Takes no samples: it gives the channel the next acquisition number, freezes the present time
// base and empties the record, which tells volts to work it out anew. Without the clear, the old
// samples would still be served.
void Mso7104::acquire(int channel) {
    Channel& c = channels_[channel - 1];
    c.acquisition = ++acquisitions_;
    c.timebase = timebase_;
    c.volts.clear();
}

// The samples are worked out once per acquisition and then kept, so repeated reads agree. The
// channel's own time base counts, not the present setting. At 100 us/div, dt is 1 us and the 1000
// points run from -500 us to +499 us.
const std::vector<double>& Mso7104::volts(int channel) const {
    const Channel& c = channels_[channel - 1];
    if (c.volts.empty()) {
        c.volts.resize(record_length);
        double dt = 10.0 * c.timebase / record_length;
        for (int i = 0; i < record_length; ++i) {
            double t = -5.0 * c.timebase + i * dt;
            c.volts[i] = inputs_.volts(channel, t, c.acquisition, static_cast<std::uint64_t>(i));
        }
    }
    return c.volts;
}

// Picks, per channel, the smallest 1-2-5 scale that shows the signal within six divisions, centred.
void Mso7104::autoscale() {
    static const double steps[] = {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5};
    for (int ch = 1; ch <= channel_count; ++ch) {
        double low = 0, high = 0;
        inputs_.range(ch, low, high);
        Channel& c = channels_[ch - 1];
        // A steady level other than 0 V shows too, centred at the smallest scale.
        c.displayed = high > low || high != 0.0;
        if (!c.displayed) continue;
        // Starts from 5 V/div, which stays when the span is over 30 V. A signal from 0 to 3.3 V
        // doesn't fit 0.5 V/div (3 V) and gets 1 V/div with an offset of 1.65 V.
        c.scale = steps[sizeof steps / sizeof steps[0] - 1];
        for (double s : steps) {
            if (6 * s >= high - low) {
                c.scale = s;
                break;
            }
        }
        c.offset = (high + low) / 2;
    }
    timebase_ = 200e-6;
    for (int ch = 1; ch <= channel_count; ++ch) acquire(ch);
}

// Splits the trailing digits from the word: CHAN2 gives CHAN and 2. At most two digits are let
// through, so stoi can't overflow. channel may be written even when the result is false (CHAN9
// leaves 9), so callers pass a local.
bool Mso7104::parse_channel(const std::string& word, int& channel) const {
    std::string w = upper(word);
    std::size_t digits = w.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(w[digits - 1]))) --digits;
    if (digits == w.size() || w.size() - digits > 2 || !keyword("CHANnel", w.substr(0, digits))) return false;
    channel = std::stoi(w.substr(digits));
    return channel >= 1 && channel <= channel_count;
}

// Volts per code as sent. At 1 V/div a BYTE level is 1/32 V, or 0.03125; a WORD level is 1/256 of
// that. ASCII reports the BYTE step.
double Mso7104::y_increment() const {
    double per_level = channels_[source_ - 1].scale / levels_per_division;
    return format_ == Format::word ? per_level / 256 : per_level;
}

// Signed data is centred on 0; unsigned on the middle of its range.
double Mso7104::y_reference() const {
    if (!unsigned_) return 0;
    return format_ == Format::word ? 32768 : 128;
}

// The host gets volts back as (code - reference) * increment + offset: at 1 V/div with no offset,
// unsigned BYTE code 160 is (160 - 128) * 0.03125 = 1 V. The start time uses the time base stored
// with the source channel, so it matches the record.
std::string Mso7104::preamble() const {
    int format = format_ == Format::byte ? 0 : format_ == Format::word ? 1 : 4;
    std::string text = nr1(format) + "," + nr1(0) + "," + nr1(points_) + "," + nr1(1) + ",";
    text += number(x_increment()) + "," + number(-5.0 * channels_[source_ - 1].timebase) + "," + nr1(0) + ",";
    text += number(y_increment()) + "," + number(channels_[source_ - 1].offset) + "," + nr1(static_cast<long>(y_reference()));
    return text;
}

// Codes come from the present scale and offset, not those at the acquisition, as the record holds
// volts. A source that is not displayed gives the empty block #800000000.
std::string Mso7104::data() const {
    const Channel& c = channels_[source_ - 1];
    std::string bytes;
    if (c.displayed) {
        const std::vector<double>& record = volts(source_);
        bool described = inputs_.described(source_);
        double inc = y_increment();
        double per_level = c.scale / levels_per_division;
        for (int j = 0; j < points_; ++j) {
            // Thins the record evenly: with 100 points, j = 1 reads point 10 and j = 99 reads
            // point 990. Multiplying first matters, since j / points_ is 0 in whole numbers.
            std::size_t point = static_cast<std::size_t>(j) * record_length / points_;
            double v = record[point];
            // hole counts points from 1, the record from 0.
            bool hole = inputs_.hole(source_, static_cast<int>(point) + 1);
            // The ADC's code: 1 to 255 around 128, 0 for a point the acquisition left unfilled.
            double code = hole ? 0.0 : std::clamp(std::round((v - c.offset) / per_level + 128), 1.0, 255.0);
            if (format_ == Format::ascii) {
                if (j > 0) bytes += ',';
                if (!described) bytes += number(v);
                else bytes += number(hole ? ascii_hole : (code - 128) * per_level + c.offset);
                continue;
            }
            if (format_ == Format::byte) {
                unsigned b = static_cast<unsigned>(code);
                // Flipping the top bit subtracts 128 in two's complement: 160 becomes 32, and the
                // hole code 0 becomes -128.
                if (!unsigned_) b ^= 0x80;
                bytes += static_cast<char>(b);
            } else {
                // Levels are worked out unsigned (0 and its word are the hole) and shifted for signed data.
                double level = described ? code * 256
                                         : std::clamp(std::round((v - c.offset) / inc + 32768), 256.0, 65535.0);
                // The lower clamp of 256 keeps a point that is clipped low apart from the hole's
                // word 0. 1 V at 1 V/div gives 40960 either way: code 160 * 256, or 8192 levels
                // above 32768.
                unsigned w = static_cast<unsigned>(level);
                if (!unsigned_) w ^= 0x8000;
                char high = static_cast<char>(w >> 8);
                char low = static_cast<char>(w & 0xFF);
                bytes += msb_first_ ? high : low;
                bytes += msb_first_ ? low : high;
            }
        }
    }
    char header[16];
    // The 8 tells how many length digits follow. The length counts bytes, not points: 1000 WORD
    // points give #800002000.
    std::snprintf(header, sizeof header, "#8%08u", static_cast<unsigned>(bytes.size()));
    return header + bytes;
}

// A unit without a suffix means channel 1. A number outside 1 to 4 is reported here and gives
// null, so a handler that gets null returns without reporting again.
Mso7104::Channel* Mso7104::channel_of(const Unit& unit) {
    int ch = unit.suffixes.empty() ? 1 : unit.suffixes[0];
    if (ch < 1 || ch > channel_count) {
        report(Error::undefined_header, unit);
        return nullptr;
    }
    return &channels_[ch - 1];
}

void Mso7104::autoscale_command(const Unit& unit, Reply&) {
    if (require_set(unit)) autoscale();
}

void Mso7104::acquire_complete(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = nr1(complete_);
        return;
    }
    double value = 0;
    if (!parse_number(unit.first(), value) || value < 0 || value > 100) return report(Error::illegal_parameter, unit);
    complete_ = static_cast<int>(std::lround(value));
}

void Mso7104::waveform_source(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = "CHAN" + std::to_string(source_);
        return;
    }
    int ch = 0;
    if (!parse_channel(unit.first(), ch)) return report(Error::illegal_parameter, unit);
    source_ = ch;
}

void Mso7104::waveform_points(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = std::to_string(points_);
        return;
    }
    std::string first = unit.first();
    double value = 0;
    if (upper(first) == "MAX" || upper(first) == "MAXIMUM") {
        points_ = record_length;
    } else if (parse_number(first, value) && value >= 1) {
        points_ = nearest_points(value);
    } else {
        report(Error::illegal_parameter, unit);
    }
}

void Mso7104::waveform_format(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = format_ == Format::byte ? "BYTE" : format_ == Format::word ? "WORD" : "ASC";
        return;
    }
    std::string first = unit.first();
    if (keyword("BYTE", first)) format_ = Format::byte;
    else if (keyword("WORD", first)) format_ = Format::word;
    else if (keyword("ASCii", first)) format_ = Format::ascii;
    else report(Error::illegal_parameter, unit);
}

void Mso7104::waveform_points_mode(const Unit& unit, Reply& reply) {
    if (unit.query) {
        // Indexed by the enumerator's value, so the order must follow that of PointsMode.
        static const char* const names[] = {"NORM", "MAX", "RAW"};
        reply.text = names[static_cast<int>(points_mode_)];
        return;
    }
    std::string first = unit.first();
    if (keyword("NORMal", first)) points_mode_ = PointsMode::normal;
    else if (keyword("MAXimum", first)) points_mode_ = PointsMode::maximum;
    else if (keyword("RAW", first)) points_mode_ = PointsMode::raw;
    else report(Error::illegal_parameter, unit);
}

// Matters only for WORD data, where it decides which half of each word goes first.
void Mso7104::waveform_byte_order(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = msb_first_ ? "MSBF" : "LSBF";
        return;
    }
    std::string first = unit.first();
    if (keyword("MSBFirst", first)) msb_first_ = true;
    else if (keyword("LSBFirst", first)) msb_first_ = false;
    else report(Error::illegal_parameter, unit);
}

void Mso7104::waveform_unsigned(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = unsigned_ ? "1" : "0";
        return;
    }
    std::string first = unit.first();
    // The digits are compared as text, so 1 is taken but 1.0 is not.
    if (keyword("ON", first) || first == "1") unsigned_ = true;
    else if (keyword("OFF", first) || first == "0") unsigned_ = false;
    else report(Error::illegal_parameter, unit);
}

// 2 ns/div to 50 s/div. The scope runs: every channel holds a fresh record at the new scale.
void Mso7104::timebase_scale(const Unit& unit, Reply& reply) {
    if (unit.query) {
        reply.text = number(timebase_);
        return;
    }
    double value = 0;
    if (!parse_number(unit.first(), value)) return report(Error::illegal_parameter, unit);
    // The negated range also refuses a NaN, which fails every comparison.
    if (!(value >= 2e-9 && value <= 50)) return report(Error::data_out_of_range, unit);
    timebase_ = value;
    for (int ch = 1; ch <= channel_count; ++ch) acquire(ch);
}

void Mso7104::waveform_preamble(const Unit& unit, Reply& reply) {
    if (require_query(unit)) reply.text = preamble();
}

void Mso7104::waveform_data(const Unit& unit, Reply& reply) {
    if (!require_query(unit)) return;
    // The error is queued but the handler goes on: the reply is still an empty block, so the query
    // is answered.
    if (!channels_[source_ - 1].displayed) report(-222, "Data out of range; no data for the source");
    reply.text = data();
}

void Mso7104::digitize(const Unit& unit, Reply&) {
    if (!require_set(unit)) return;
    std::vector<int> list;
    for (const std::string& parameter : unit.parameters) {
        int ch = 0;
        // The whole list is checked before a channel is touched, so CHAN1,CHAN9 reports an error
        // and leaves channel 1 as it was.
        if (!parse_channel(parameter, ch)) return report(Error::illegal_parameter, unit);
        list.push_back(ch);
    }
    if (list.empty()) {
        for (int ch = 1; ch <= channel_count; ++ch) {
            if (channels_[ch - 1].displayed) list.push_back(ch);
        }
    }
    for (int ch : list) {
        channels_[ch - 1].displayed = true;
        acquire(ch);
    }
}

// The oldest error, taken off the queue.
void Mso7104::system_error(const Unit& unit, Reply& reply) {
    if (!require_query(unit)) return;
    Event event;
    // An empty queue still answers, so a host can keep reading errors until it sees +0.
    reply.text = events().next(event) ? nr1(event.code) + ",\"" + event.text + "\"" : "+0,\"No error\"";
}

void Mso7104::channel_scale(const Unit& unit, Reply& reply) {
    Channel* c = channel_of(unit);
    if (c == nullptr) return;
    if (unit.query) {
        reply.text = number(c->scale);
        return;
    }
    double value = 0;
    if (!parse_number(unit.first(), value)) return report(Error::illegal_parameter, unit);
    if (!(value >= min_scale && value <= max_scale)) return report(Error::data_out_of_range, unit);
    // No acquisition here: the record keeps its volts, and the next read turns them into codes at
    // the new scale. For a 1 V sample with no offset, going from 1 V/div to 0.5 V/div moves the
    // code from 160 to 192.
    c->scale = value;
}

// The offset a scale allows at 1 MOhm: 2 V either side up to 200 mV/div, 50 V above.
double Mso7104::max_offset(double scale) { return scale <= 0.2 ? 2.0 : 50.0; }

void Mso7104::channel_offset(const Unit& unit, Reply& reply) {
    Channel* c = channel_of(unit);
    if (c == nullptr) return;
    if (unit.query) {
        reply.text = number(c->offset);
        return;
    }
    double value = 0;
    if (!parse_number(unit.first(), value)) return report(Error::illegal_parameter, unit);
    // The limit follows the present scale: 3 V is refused at 0.2 V/div and accepted at 0.5 V/div,
    // so the order of scale and offset commands matters.
    double highest = max_offset(c->scale);
    if (!(value >= -highest && value <= highest)) return report(Error::data_out_of_range, unit);
    c->offset = value;
}

// Switching a channel off keeps its record and settings; switching it on shows the record of its
// last acquisition without taking a new one.
void Mso7104::channel_display(const Unit& unit, Reply& reply) {
    Channel* c = channel_of(unit);
    if (c == nullptr) return;
    if (unit.query) {
        reply.text = c->displayed ? "1" : "0";
        return;
    }
    std::string first = unit.first();
    if (keyword("ON", first) || first == "1") c->displayed = true;
    else if (keyword("OFF", first) || first == "0") c->displayed = false;
    else report(Error::illegal_parameter, unit);
}

// Changes no setting or record; it only refuses the query form, through require_set.
void Mso7104::run_or_stop(const Unit& unit, Reply&) { require_set(unit); }

}  // namespace visasim
