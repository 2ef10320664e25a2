#include "mso7104.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "signals.h"

namespace visasim {
namespace {

enum Id {
    idn, rst, cls, esr, opc, autoscale_c, acq_complete, wav_source, wav_points, wav_format, wav_preamble,
    wav_data, digitize, syst_error, chan_scale, chan_offset, chan_display, run_c, stop_c
};

// BYTE format: 32 levels per division around level 128; 0 is a hole, 1 clipped low, 255 clipped high.
constexpr double kLevelsPerDivision = 32.0;
constexpr int kPointCounts[] = {100, 250, 500, 1000};

int nearest_points(double request) {
    int best = kPointCounts[0];
    for (int count : kPointCounts) {
        if (std::fabs(count - request) < std::fabs(best - request)) best = count;
    }
    return best;
}

std::string nr1(long value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

}  // namespace

Mso7104::Mso7104(std::string resource, std::string serial) : Instrument(std::move(resource)), serial_(std::move(serial)) {
    power_up();
}

const std::vector<CommandEntry>& Mso7104::commands() const {
    static const std::vector<CommandEntry> table = {
        {"*IDN", idn},
        {"*RST", rst},
        {"*CLS", cls},
        {"*ESR", esr},
        {"*OPC", opc},
        {"AUToscale", autoscale_c},
        {"ACQuire:COMPlete", acq_complete},
        {"WAVeform:SOURce", wav_source},
        {"WAVeform:POINts", wav_points},
        {"WAVeform:FORMat", wav_format},
        {"WAVeform:PREamble", wav_preamble},
        {"WAVeform:DATA", wav_data},
        {"DIGitize", digitize},
        {"SYSTem:ERRor", syst_error},
        {"CHANnel#:SCALe", chan_scale},
        {"CHANnel#:OFFSet", chan_offset},
        {"CHANnel#:DISPlay", chan_display},
        {"RUN", run_c},
        {"STOP", stop_c},
    };
    return table;
}

void Mso7104::power_up() {
    reset();
    esr_ = 0;
    errors_.clear();
    clear();
}

void Mso7104::reset() {
    for (Channel& c : channels_) {
        c.displayed = false;
        c.scale = 1.0;
        c.offset = 0.0;
    }
    channels_[0].displayed = true;
    timebase_ = 100e-6;
    source_ = 1;
    points_ = kRecordLength;
    format_ = Format::byte;
    complete_ = 100;
    // The scope runs after a reset: every channel holds a fresh record.
    for (int ch = 1; ch <= kChannels; ++ch) acquire(ch);
}

void Mso7104::error(int code, const char* text) {
    if (code <= -100 && code > -200) esr_ |= 0x20;
    else if (code <= -200 && code > -300) esr_ |= 0x10;
    else if (code <= -400 && code > -500) esr_ |= 0x04;
    if (errors_.size() < 30) errors_.push_back({code, text});
}

void Mso7104::undefined_header(const Unit&) { error(-113, "Undefined header"); }
void Mso7104::query_interrupted() { error(-410, "Query INTERRUPTED"); }

// Formatted without the C library's printf, whose decimal point follows the process locale (a JVM sets
// it from the user's environment).
std::string Mso7104::number(double value) {
    char text[48];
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

void Mso7104::acquire(int channel) {
    Channel& c = channels_[channel - 1];
    c.acquisition = ++acquisitions_;
    c.timebase = timebase_;
    c.volts.clear();
}

const std::vector<double>& Mso7104::volts(int channel) const {
    const Channel& c = channels_[channel - 1];
    if (c.volts.empty()) {
        c.volts.resize(kRecordLength);
        double dt = 10.0 * c.timebase / kRecordLength;
        for (int i = 0; i < kRecordLength; ++i) {
            double t = -5.0 * c.timebase + i * dt;
            c.volts[i] = signal_volts(channel, t, c.acquisition, static_cast<std::uint64_t>(i));
        }
    }
    return c.volts;
}

// Picks, per channel, the smallest 1-2-5 scale that shows the signal within six divisions, centred.
void Mso7104::autoscale() {
    static const double steps[] = {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
    for (int ch = 1; ch <= kChannels; ++ch) {
        double low = 0, high = 0;
        signal_range(ch, low, high);
        Channel& c = channels_[ch - 1];
        c.displayed = high > low;
        if (!c.displayed) continue;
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
    for (int ch = 1; ch <= kChannels; ++ch) acquire(ch);
}

bool Mso7104::parse_channel(const std::string& word, int& channel) const {
    std::string w = upper(word);
    std::size_t digits = w.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(w[digits - 1]))) --digits;
    if (digits == w.size() || w.size() - digits > 2 || !keyword("CHANnel", w.substr(0, digits))) return false;
    channel = std::stoi(w.substr(digits));
    return channel >= 1 && channel <= kChannels;
}

double Mso7104::y_increment() const {
    double per_level = channels_[source_ - 1].scale / kLevelsPerDivision;
    return format_ == Format::word ? per_level / 256 : per_level;
}

double Mso7104::y_reference() const { return format_ == Format::word ? 32768 : 128; }

std::string Mso7104::preamble() const {
    int format = format_ == Format::byte ? 0 : format_ == Format::word ? 1 : 4;
    std::string text = nr1(format) + "," + nr1(0) + "," + nr1(points_) + "," + nr1(1) + ",";
    text += number(x_increment()) + "," + number(-5.0 * timebase_) + "," + nr1(0) + ",";
    text += number(y_increment()) + "," + number(channels_[source_ - 1].offset) + "," + nr1(static_cast<long>(y_reference()));
    return text;
}

std::string Mso7104::data() const {
    const Channel& c = channels_[source_ - 1];
    std::string bytes;
    if (c.displayed) {
        const std::vector<double>& record = volts(source_);
        double inc = y_increment();
        double ref = y_reference();
        for (int j = 0; j < points_; ++j) {
            double v = record[static_cast<std::size_t>(j) * kRecordLength / points_];
            if (format_ == Format::ascii) {
                if (j > 0) bytes += ',';
                bytes += number(v);
                continue;
            }
            double level = std::round((v - c.offset) / inc + ref);
            if (format_ == Format::byte) {
                bytes += static_cast<char>(static_cast<unsigned char>(std::clamp(level, 1.0, 255.0)));
            } else {
                unsigned w = static_cast<unsigned>(std::clamp(level, 256.0, 65535.0));
                bytes += static_cast<char>(w >> 8);
                bytes += static_cast<char>(w & 0xFF);
            }
        }
    }
    char header[16];
    std::snprintf(header, sizeof header, "#8%08u", static_cast<unsigned>(bytes.size()));
    return header + bytes;
}

void Mso7104::execute(const Unit& unit, Reply& reply) {
    std::vector<std::string> args = split_arguments(unit.arguments);
    std::string first = args.empty() ? std::string() : args[0];
    auto query_only = [&]() {
        if (!unit.query) error(-113, "Undefined header");
        return !unit.query;
    };
    auto no_query = [&]() {
        if (unit.query) error(-113, "Undefined header");
        return unit.query;
    };
    auto channel_of = [&]() -> Channel* {
        int ch = unit.suffixes.empty() ? 1 : unit.suffixes[0];
        if (ch < 1 || ch > kChannels) {
            error(-113, "Undefined header");
            return nullptr;
        }
        return &channels_[ch - 1];
    };
    double number_value = 0;
    switch (unit.id) {
    case idn:
        if (query_only()) return;
        reply.text = "AGILENT TECHNOLOGIES,MSO7104A," + serial_ + ",05.50.0000";
        return;
    case rst:
        if (no_query()) return;
        reset();
        return;
    case cls:
        if (no_query()) return;
        esr_ = 0;
        errors_.clear();
        return;
    case esr:
        if (query_only()) return;
        reply.text = nr1(esr_);
        esr_ = 0;
        return;
    case opc:
        if (unit.query) reply.text = "1";
        return;
    case autoscale_c:
        if (no_query()) return;
        autoscale();
        return;
    case acq_complete:
        if (unit.query) {
            reply.text = nr1(complete_);
            return;
        }
        if (!parse_number(first, number_value) || number_value < 0 || number_value > 100) {
            error(-224, "Illegal parameter value");
            return;
        }
        complete_ = static_cast<int>(std::lround(number_value));
        return;
    case wav_source: {
        if (unit.query) {
            reply.text = "CHAN" + std::to_string(source_);
            return;
        }
        int ch = 0;
        if (!parse_channel(first, ch)) {
            error(-224, "Illegal parameter value");
            return;
        }
        source_ = ch;
        return;
    }
    case wav_points:
        if (unit.query) {
            reply.text = std::to_string(points_);
            return;
        }
        if (upper(first) == "MAX" || upper(first) == "MAXIMUM") {
            points_ = kRecordLength;
        } else if (parse_number(first, number_value) && number_value >= 1) {
            points_ = nearest_points(number_value);
        } else {
            error(-224, "Illegal parameter value");
        }
        return;
    case wav_format:
        if (unit.query) {
            reply.text = format_ == Format::byte ? "BYTE" : format_ == Format::word ? "WORD" : "ASC";
            return;
        }
        if (keyword("BYTE", first)) format_ = Format::byte;
        else if (keyword("WORD", first)) format_ = Format::word;
        else if (keyword("ASCii", first)) format_ = Format::ascii;
        else error(-224, "Illegal parameter value");
        return;
    case wav_preamble:
        if (query_only()) return;
        reply.text = preamble();
        return;
    case wav_data:
        if (query_only()) return;
        if (!channels_[source_ - 1].displayed) error(-222, "Data out of range; no data for the source");
        reply.text = data();
        return;
    case digitize: {
        if (no_query()) return;
        std::vector<int> list;
        for (const std::string& a : args) {
            int ch = 0;
            if (!parse_channel(a, ch)) {
                error(-224, "Illegal parameter value");
                return;
            }
            list.push_back(ch);
        }
        if (list.empty()) {
            for (int ch = 1; ch <= kChannels; ++ch) {
                if (channels_[ch - 1].displayed) list.push_back(ch);
            }
        }
        for (int ch : list) {
            channels_[ch - 1].displayed = true;
            acquire(ch);
        }
        return;
    }
    case syst_error:
        if (query_only()) return;
        if (errors_.empty()) {
            reply.text = "+0,\"No error\"";
        } else {
            reply.text = nr1(errors_.front().first) + ",\"" + errors_.front().second + "\"";
            errors_.erase(errors_.begin());
        }
        return;
    case chan_scale:
    case chan_offset:
    case chan_display: {
        Channel* c = channel_of();
        if (c == nullptr) return;
        if (unit.query) {
            reply.text = unit.id == chan_scale ? number(c->scale) : unit.id == chan_offset ? number(c->offset) : (c->displayed ? "1" : "0");
            return;
        }
        if (unit.id == chan_display) {
            if (keyword("ON", first) || first == "1") c->displayed = true;
            else if (keyword("OFF", first) || first == "0") c->displayed = false;
            else error(-224, "Illegal parameter value");
            return;
        }
        if (!parse_number(first, number_value) || (unit.id == chan_scale && number_value <= 0)) {
            error(-224, "Illegal parameter value");
            return;
        }
        (unit.id == chan_scale ? c->scale : c->offset) = number_value;
        return;
    }
    case run_c:
    case stop_c:
        no_query();
        return;
    default:
        undefined_header(unit);
    }
}

}  // namespace visasim
