// The virtual Tektronix TDS2012: two channels, 2500-point records, replies with command headers while
// HEADER is on (as at power-up and after *RST).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "instrument.h"

namespace visasim {

class Tds2012 : public Instrument {
public:
    static constexpr int channel_count = 2;
    static constexpr int record_length = 2500;

    Tds2012(const UsbModel& model, std::string resource, std::string serial);

    // Tektronix's number format: the shortest mantissa that gives back the value, e.g. "2.5E1", "4.0E-2".
    static std::string number(double value);

private:
    enum class Encoding { ascii, ribinary, rpbinary, sribinary, srpbinary };
    static const Command<Tds2012> commands[];

    bool truncation() const override { return true; }
    int default_suffix() const override { return -1; }
    void reset() override;
    Event event_for(Error error, const Unit& unit) const override;

    // The reply to a query of one of its own commands, with the header while HEADER is on.
    void value(const Unit& unit, Reply& reply, const std::string& text) const;
    void set_boolean(const Unit& unit, bool& target);
    // What a setting does with a number beyond its range: the points of the record are forced to its
    // nearest end, as the instrument does; other settings refuse it with "Data out of range" and keep
    // their value.
    enum class OutOfRange { clamp, refuse };
    // An integer setting from the unit's number, rounded; a parameter that is no finite number is illegal.
    void set_integer(const Unit& unit, int& target, int low, int high, OutOfRange rule);
    bool source_valid(int channel) const { return channel >= 1 && channel <= channel_count; }
    void connect(const Inputs& inputs) override;
    // The levels of each channel's record, from what its inputs carry: the 8-bit codes, clipped at the
    // ends of their range.
    void record_inputs();
    double yoff() const;
    double ymult() const;
    void curve_block(Reply& reply);

    void header(const Unit& unit, Reply& reply);
    void horizontal_record_length(const Unit& unit, Reply& reply);
    void select_channel(const Unit& unit, Reply& reply);
    void data_source(const Unit& unit, Reply& reply);
    void data_encoding(const Unit& unit, Reply& reply);
    void data_width(const Unit& unit, Reply& reply);
    void data_start(const Unit& unit, Reply& reply);
    void data_stop(const Unit& unit, Reply& reply);
    void preamble_yoff(const Unit& unit, Reply& reply);
    void preamble_ymult(const Unit& unit, Reply& reply);
    void preamble_yzero(const Unit& unit, Reply& reply);
    void preamble_xincr(const Unit& unit, Reply& reply);
    void preamble_points(const Unit& unit, Reply& reply);
    std::vector<std::pair<std::string, std::string>> preamble_fields() const;
    void preamble(const Unit& unit, Reply& reply);
    void preamble_field(const Unit& unit, Reply& reply);
    void curve(const Unit& unit, Reply& reply);
    void all_events(const Unit& unit, Reply& reply);

    Inputs inputs_;
    std::array<std::vector<int>, channel_count> records_;
    bool header_ = true;
    std::array<bool, channel_count> displayed_{};
    int source_ = 1;
    Encoding encoding_ = Encoding::rpbinary;
    int width_ = 1;
    int start_ = 1;
    int stop_ = record_length;
};

}  // namespace visasim
