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
    static constexpr int kChannels = 4;
    static constexpr int kRecordLength = 1000;

    Mso7104(std::string resource, std::string serial);
    const char* model() const override { return "MSO7104"; }
    void power_up() override;

    // Agilent's NR3 form: "+1.56250000E-02".
    static std::string number(double value);

protected:
    const std::vector<CommandEntry>& commands() const override;
    bool truncation() const override { return false; }
    int default_suffix() const override { return 1; }
    void execute(const Unit& unit, Reply& reply) override;
    void undefined_header(const Unit& unit) override;
    void query_interrupted() override;

private:
    enum class Format { byte, word, ascii };
    struct Channel {
        bool displayed = false;
        double scale = 1.0;  // volts per division
        double offset = 0.0;  // volts at the screen's centre
        // The last acquisition: fixed when it is taken, its samples worked out when first read.
        std::uint64_t acquisition = 0;
        double timebase = 0.0;
        mutable std::vector<double> volts;
    };

    void reset();
    void error(int code, const char* text);
    void acquire(int channel);
    const std::vector<double>& volts(int channel) const;
    void autoscale();
    bool parse_channel(const std::string& word, int& channel) const;
    double x_increment() const { return 10.0 * timebase_ / points_; }
    double y_increment() const;
    double y_reference() const;
    std::string preamble() const;
    std::string data() const;

    std::string serial_;
    std::array<Channel, kChannels> channels_;
    double timebase_ = 100e-6;  // seconds per division
    int source_ = 1;
    int points_ = kRecordLength;
    Format format_ = Format::byte;
    int complete_ = 100;
    std::uint64_t acquisitions_ = 0;
    int esr_ = 0;
    std::vector<std::pair<int, std::string>> errors_;
};

}  // namespace visasim
