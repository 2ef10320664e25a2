#include "tds2012.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "signals.h"

namespace visasim {
namespace {

enum Id {
    idn, rst, cls, esr, opc, header, record_length, select_ch, data_source, data_encdg, data_width,
    data_start, data_stop, yoff_q, ymult_q, yzero_q, xincr_q, nr_pt_q, curve_q, allev
};

// Events as the TDS2000 family numbers them; the hundreds set the bit of the event status register.
constexpr int kUndefinedHeader = 113;
constexpr int kIllegalParameter = 224;
constexpr int kSettingsConflict = 221;
constexpr int kQueryInterrupted = 410;

// The vertical setting of each channel at power-up: volts per level, and the offset in levels (at one
// byte a point, signed).
constexpr double kVoltsPerLevel[Tds2012::kChannels] = {0.04, 0.02};
constexpr int kOffsetLevels[Tds2012::kChannels] = {25, -50};
// 500 us/div over ten divisions.
constexpr double kSampleInterval = 2.0e-6;
constexpr std::uint64_t kRecordSeed = 2012;

int esr_bit(int code) {
    if (code >= 100 && code < 200) return 0x20;  // command error
    if (code >= 200 && code < 300) return 0x10;  // execution error
    if (code >= 400 && code < 500) return 0x04;  // query error
    return 0;
}

}  // namespace

// The record that every TDS2012 holds (its signals do not depend on the instrument), computed once.
const std::array<std::vector<int>, Tds2012::kChannels>& Tds2012::records() {
    static const std::array<std::vector<int>, kChannels> records = [] {
        std::array<std::vector<int>, kChannels> levels;
        for (int ch = 0; ch < kChannels; ++ch) {
            levels[ch].resize(kRecordLength);
            for (int i = 0; i < kRecordLength; ++i) {
                double t = (i - kRecordLength / 2) * kSampleInterval;
                double v = signal_volts(ch + 1, t, kRecordSeed, static_cast<std::uint64_t>(i));
                long level = std::lround(v / kVoltsPerLevel[ch]) + kOffsetLevels[ch];
                levels[ch][i] = static_cast<int>(std::clamp(level, -128L, 127L));
            }
        }
        return levels;
    }();
    return records;
}

Tds2012::Tds2012(std::string resource, std::string serial) : Instrument(std::move(resource)), serial_(std::move(serial)) {
    power_up();
}

const std::vector<CommandEntry>& Tds2012::commands() const {
    static const std::vector<CommandEntry> table = {
        {"*IDN", idn},
        {"*RST", rst},
        {"*CLS", cls},
        {"*ESR", esr},
        {"*OPC", opc},
        {"HEADer", header},
        {"HORizontal:RECOrdlength", record_length},
        {"SELect:CH#", select_ch},
        {"DATa:SOUrce", data_source},
        {"DATa:ENCdg", data_encdg},
        {"DATa:WIDth", data_width},
        {"DATa:STARt", data_start},
        {"DATa:STOP", data_stop},
        {"WFMPre:YOFf", yoff_q},
        {"WFMPre:YMUlt", ymult_q},
        {"WFMPre:YZEro", yzero_q},
        {"WFMPre:XINcr", xincr_q},
        {"WFMPre:NR_Pt", nr_pt_q},
        {"CURVe", curve_q},
        {"ALLEv", allev},
    };
    return table;
}

void Tds2012::power_up() {
    reset();
    esr_ = 0;
    events_.clear();
    clear();
}

void Tds2012::reset() {
    header_ = true;
    displayed_ = {true, false};
    source_ = 1;
    encoding_ = Encoding::rpbinary;
    width_ = 1;
    start_ = 1;
    stop_ = kRecordLength;
}

void Tds2012::event(int code, const std::string& text) {
    esr_ |= esr_bit(code);
    // The real queue holds a few dozen events; older ones beyond that are not kept.
    if (events_.size() < 32) events_.push_back({code, text});
}

void Tds2012::undefined_header(const Unit& unit) {
    event(kUndefinedHeader, "Undefined header; Command not found - " + unit.text);
}

void Tds2012::query_interrupted() { event(kQueryInterrupted, "Query INTERRUPTED"); }

std::string Tds2012::number(double value) {
    if (value == 0.0) return "0.0E0";
    char text[64];
    for (int precision = 1; precision <= 8; ++precision) {
        auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
        std::string s(text, result.ptr);
        double back = 0;
        std::from_chars(s.data(), s.data() + s.size(), back);
        if (static_cast<float>(back) != static_cast<float>(value) && precision < 8) continue;
        std::size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        while (mantissa.size() > 3 && mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') mantissa.pop_back();
        int exponent = std::stoi(s.substr(e + 1));
        return mantissa + "E" + std::to_string(exponent);
    }
    return "0.0E0";
}

double Tds2012::yoff() const {
    double levels = kOffsetLevels[source_ - 1];
    bool positive = encoding_ == Encoding::rpbinary || encoding_ == Encoding::srpbinary;
    if (positive) levels += 128;
    return width_ == 2 ? levels * 256 : levels;
}

double Tds2012::ymult() const {
    double v = kVoltsPerLevel[source_ - 1];
    return width_ == 2 ? v / 256 : v;
}

bool Tds2012::set_query_only(const Unit& unit) {
    if (unit.query) return false;
    event(kUndefinedHeader, "Undefined header; Query only - " + unit.text);
    return true;
}

void Tds2012::curve(Reply& reply) {
    if (!displayed_[source_ - 1]) {
        // The source is not displayed: the query is left unanswered.
        event(kSettingsConflict, "Settings conflict; Waveform requested is not a data source");
        reply.withheld = true;
        return;
    }
    int first = std::min(start_, stop_);
    int last = std::max(start_, stop_);
    bool positive = encoding_ == Encoding::rpbinary || encoding_ == Encoding::srpbinary;
    bool swapped = encoding_ == Encoding::sribinary || encoding_ == Encoding::srpbinary;
    std::string data;
    for (int i = first; i <= last; ++i) {
        int level = records()[source_ - 1][i - 1];
        if (encoding_ == Encoding::ascii) {
            if (i > first) data += ',';
            data += std::to_string(width_ == 2 ? level * 256 : level);
            continue;
        }
        int value = width_ == 2 ? level * 256 : level;
        if (positive) value += width_ == 2 ? 32768 : 128;
        unsigned bits = static_cast<unsigned>(value) & (width_ == 2 ? 0xFFFFu : 0xFFu);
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
    if (encoding_ != Encoding::ascii) {
        std::string length = std::to_string(data.size());
        data = "#" + std::to_string(length.size()) + length + data;
    }
    reply.text += data;
}

void Tds2012::execute(const Unit& unit, Reply& reply) {
    std::vector<std::string> args = split_arguments(unit.arguments);
    std::string first = args.empty() ? std::string() : args[0];
    auto value = [&](const std::string& text) {
        if (header_ && unit.id != idn && unit.id != esr && unit.id != opc) reply.text = ":" + unit.canonical + " ";
        reply.text += text;
    };
    auto illegal = [&]() { event(kIllegalParameter, "Illegal parameter value - " + unit.text); };
    auto boolean = [&](bool& target) {
        double number = 0;
        if (keyword("ON", first)) target = true;
        else if (keyword("OFF", first)) target = false;
        else if (parse_number(first, number)) target = number != 0;
        else illegal();
    };
    auto integer = [&](int& target, int low, int high) {
        double number = 0;
        if (!parse_number(first, number)) return illegal();
        target = static_cast<int>(std::clamp(std::lround(number), static_cast<long>(low), static_cast<long>(high)));
    };
    switch (unit.id) {
    case idn:
        if (set_query_only(unit)) return;
        value("TEKTRONIX,TDS 2012," + serial_ + ",CF:91.1CT FV:v22.01");
        return;
    case rst:
        if (unit.query) return undefined_header(unit);
        reset();
        return;
    case cls:
        if (unit.query) return undefined_header(unit);
        esr_ = 0;
        events_.clear();
        return;
    case esr:
        if (set_query_only(unit)) return;
        value(std::to_string(esr_));
        esr_ = 0;
        return;
    case opc:
        if (unit.query) value("1");
        return;
    case header:
        if (unit.query) {
            // The reply carries the header that the setting in force asks for.
            value(header_ ? "1" : "0");
            return;
        }
        boolean(header_);
        return;
    case record_length:
        if (set_query_only(unit)) return;
        value(std::to_string(kRecordLength));
        return;
    case select_ch: {
        int ch = unit.suffixes[0];
        if (!source_valid(ch)) return undefined_header(unit);
        if (unit.query) return value(displayed_[ch - 1] ? "1" : "0");
        bool on = displayed_[ch - 1];
        boolean(on);
        displayed_[ch - 1] = on;
        return;
    }
    case data_source: {
        if (unit.query) return value("CH" + std::to_string(source_));
        std::string word = upper(first);
        if (word.size() == 3 && word.compare(0, 2, "CH") == 0 && source_valid(word[2] - '0')) {
            source_ = word[2] - '0';
        } else {
            illegal();
        }
        return;
    }
    case data_encdg:
        if (unit.query) {
            static const char* names[] = {"ASCII", "RIBINARY", "RPBINARY", "SRIBINARY", "SRPBINARY"};
            return value(names[static_cast<int>(encoding_)]);
        }
        if (keyword("ASCIi", first)) encoding_ = Encoding::ascii;
        else if (keyword("RIBinary", first)) encoding_ = Encoding::ribinary;
        else if (keyword("RPBinary", first)) encoding_ = Encoding::rpbinary;
        else if (keyword("SRIbinary", first)) encoding_ = Encoding::sribinary;
        else if (keyword("SRPbinary", first)) encoding_ = Encoding::srpbinary;
        else illegal();
        return;
    case data_width:
        if (unit.query) return value(std::to_string(width_));
        integer(width_, 1, 2);
        return;
    case data_start:
        if (unit.query) return value(std::to_string(start_));
        integer(start_, 1, kRecordLength);
        return;
    case data_stop:
        if (unit.query) return value(std::to_string(stop_));
        integer(stop_, 1, kRecordLength);
        return;
    case yoff_q:
        if (set_query_only(unit)) return;
        return value(number(yoff()));
    case ymult_q:
        if (set_query_only(unit)) return;
        return value(number(ymult()));
    case yzero_q:
        if (set_query_only(unit)) return;
        return value(number(0.0));
    case xincr_q:
        if (set_query_only(unit)) return;
        return value(number(kSampleInterval));
    case nr_pt_q:
        if (set_query_only(unit)) return;
        return value(std::to_string(std::max(start_, stop_) - std::min(start_, stop_) + 1));
    case curve_q:
        if (set_query_only(unit)) return;
        if (header_) reply.text = ":CURVE ";
        curve(reply);
        return;
    case allev: {
        if (set_query_only(unit)) return;
        std::string list;
        for (const Event& e : events_) {
            if (!list.empty()) list += ',';
            list += std::to_string(e.code) + ",\"" + e.text + "\"";
        }
        events_.clear();
        value(list.empty() ? "0,\"No events to report - queue empty\"" : list);
        return;
    }
    default:
        undefined_header(unit);
    }
}

}  // namespace visasim
