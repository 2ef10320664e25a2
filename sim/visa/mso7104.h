// The virtual Agilent MSO7104: four analog channels, 1000-point records in normal acquisition, SCPI
// headers in short or long form, no headers on replies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument.h"

namespace visasim {

class Mso7104 : public Instrument {
public:
    static constexpr int channel_count = 4;
    static constexpr int record_length = 1000;
    // A channel's scale at 1 MOhm, volts per division; the offset it allows, either side of 0 V.
    static constexpr double min_scale = 0.002;
    static constexpr double max_scale = 5.0;
    static double max_offset(double scale);

    Mso7104(const UsbModel& model, std::string resource, std::string serial);

    // Agilent's NR3 form: "+1.56250000E-02".
    static std::string number(double value);

private:
    enum class Format { byte, word, ascii };
    enum class PointsMode { normal, maximum, raw };
    struct Channel {
        bool displayed = false;
        double scale = 1.0;  // volts per division
        double offset = 0.0;  // volts at the screen's centre
        // The last acquisition: fixed when it is taken, its samples worked out when first read.
        std::uint64_t acquisition = 0;
        double timebase = 0.0;
        mutable std::vector<double> volts;
    };
    static const Command<Mso7104> commands[];

    bool truncation() const override { return false; }
    int default_suffix() const override { return 1; }
    void reset() override;
    Event event_for(Error error, const Unit& unit) const override;
    std::string integer_reply(long value) const override;

    void connect(const Inputs& inputs) override;
    void acquire(int channel);
    const std::vector<double>& volts(int channel) const;
    void autoscale();
    bool parse_channel(const std::string& word, int& channel) const;
    // The channel that a CHANnel# header names; null after reporting an undefined header for another.
    Channel* channel_of(const Unit& unit);
    double x_increment() const { return 10.0 * channels_[source_ - 1].timebase / points_; }
    double y_increment() const;
    double y_reference() const;
    std::string preamble() const;
    std::string data() const;

    void autoscale_command(const Unit& unit, Reply& reply);
    void acquire_complete(const Unit& unit, Reply& reply);
    void waveform_source(const Unit& unit, Reply& reply);
    void waveform_points(const Unit& unit, Reply& reply);
    void waveform_format(const Unit& unit, Reply& reply);
    void waveform_points_mode(const Unit& unit, Reply& reply);
    void waveform_byte_order(const Unit& unit, Reply& reply);
    void waveform_unsigned(const Unit& unit, Reply& reply);
    void timebase_scale(const Unit& unit, Reply& reply);
    void waveform_preamble(const Unit& unit, Reply& reply);
    void waveform_data(const Unit& unit, Reply& reply);
    void digitize(const Unit& unit, Reply& reply);
    void system_error(const Unit& unit, Reply& reply);
    void channel_scale(const Unit& unit, Reply& reply);
    void channel_offset(const Unit& unit, Reply& reply);
    void channel_display(const Unit& unit, Reply& reply);
    // RUN and STOP: the acquisition runs on its own, so neither changes anything.
    void run_or_stop(const Unit& unit, Reply& reply);

    Inputs inputs_;
    std::array<Channel, channel_count> channels_;
    double timebase_ = 100e-6;  // seconds per division
    int source_ = 1;
    int points_ = record_length;
    Format format_ = Format::byte;
    PointsMode points_mode_ = PointsMode::normal;
    bool msb_first_ = true;
    bool unsigned_ = true;
    int complete_ = 100;
    std::uint64_t acquisitions_ = 0;
};

}  // namespace visasim
