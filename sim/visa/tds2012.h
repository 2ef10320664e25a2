// The virtual Tektronix TDS2012: two channels, 2500-point records, replies with command headers while
// HEADER is on (as at power-up and after *RST).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "instrument.h"

namespace visasim {

class Tds2012 : public Instrument {
public:
    static constexpr int kChannels = 2;
    static constexpr int kRecordLength = 2500;

    Tds2012(std::string resource, std::string serial);
    const char* model() const override { return "TDS2012"; }
    void power_up() override;

    // Tektronix's number format: the shortest mantissa that gives back the value, e.g. "2.5E1", "4.0E-2".
    static std::string number(double value);

protected:
    const std::vector<CommandEntry>& commands() const override;
    bool truncation() const override { return true; }
    int default_suffix() const override { return -1; }
    void execute(const Unit& unit, Reply& reply) override;
    void undefined_header(const Unit& unit) override;
    void query_interrupted() override;

private:
    enum class Encoding { ascii, ribinary, rpbinary, sribinary, srpbinary };
    struct Event {
        int code;
        std::string text;
    };

    void reset();
    void event(int code, const std::string& text);
    bool set_query_only(const Unit& unit);
    bool source_valid(int channel) const { return channel >= 1 && channel <= kChannels; }
    // The levels of each channel's record, the same in every TDS2012.
    static const std::array<std::vector<int>, kChannels>& records();
    double yoff() const;
    double ymult() const;
    void curve(Reply& reply);

    std::string serial_;
    bool header_ = true;
    std::array<bool, kChannels> displayed_{};
    int source_ = 1;
    Encoding encoding_ = Encoding::rpbinary;
    int width_ = 1;
    int start_ = 1;
    int stop_ = kRecordLength;
    int esr_ = 0;
    std::vector<Event> events_;
    // Each channel's record in digitizer levels (-128 to 127 at one byte a point).
};

}  // namespace visasim
