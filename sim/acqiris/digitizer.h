// One virtual digitizer: its model, the settings it holds and the state of its acquisition.
#pragma once

#include <stdint.h>

#include <string>

#include "../../drivers/vitypes.h"

namespace aqsim {

struct ModelInfo {
    const char* name;     // model name, and the instrument name reported by default
    int bits;             // raw sample width
    ViInt32 data_type;    // the readData dataType of that width
    ViInt32 channels;
    ViInt32 max_segments;
    int64_t memory;       // samples per channel, all segments together
    ViInt32 segment_pad;  // default "TbSegmentPad", in raw values
    ViInt32 serial_base;

    int bytes_per_value() const { return bits / 8; }
    int32_t raw_min() const { return -(int32_t{1} << (bits - 1)); }
    int32_t raw_max() const { return (int32_t{1} << (bits - 1)) - 1; }
};

// Null for a name that is not a model.
const ModelInfo* find_model(const char* name);

constexpr ViInt32 max_channels = 2;

struct Vertical {
    double full_scale = 1.0;  // volts
    double offset = 0.0;      // volts
    ViInt32 coupling = 3;     // DC, 50 ohm
    ViInt32 bandwidth = 0;    // no limit
};

struct Settings {
    ViInt32 samples = 1000;  // per segment
    ViInt32 segments = 1;
    double sampling_interval = 1e-9;  // seconds
    double delay_time = 0.0;          // seconds
    Vertical vertical[max_channels];
    ViInt32 trig_class = 0;  // edge
    ViInt32 source_pattern = 1;
    ViInt32 validate_pattern = 0;
    ViInt32 hold_type = 0;
    double hold_value1 = 0.0;
    double hold_value2 = 0.0;
    ViInt32 trig_source = 1;  // channel 1
    ViInt32 trig_coupling = 0;
    ViInt32 trig_slope = 0;
    double trig_level1 = 0.0;  // percent of the source channel's full scale
    double trig_level2 = 0.0;
};

enum class AcqState {
    none,     // no acquisition since the digitizer was opened with reset, or installed
    armed,    // started, waiting for its trigger
    done,     // triggered (or forced): the memory holds its data
    stopped,  // stopped before any trigger: the memory holds nothing readable
};

struct Acquisition {
    AcqState state = AcqState::none;
    uint64_t number = 0;  // 1 for the first acquisition, counting up
    Settings settings;    // the settings it was made with
};

class Digitizer {
public:
    Digitizer(const ModelInfo& model, ViInt32 serial, ViInt32 bus, ViInt32 slot);

    const ModelInfo& model() const { return *model_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    ViInt32 serial() const { return serial_; }
    ViInt32 bus() const { return bus_; }
    ViInt32 slot() const { return slot_; }
    const Settings& settings() const { return settings_; }
    const Acquisition& acquisition() const { return acquisition_; }

    // Back to the settings at power-up; the memory is cleared.
    void reset();

    // Each returns 0 or an error status and changes nothing on an error.
    ViStatus config_memory(ViInt32 samples, ViInt32 segments);
    ViStatus config_horizontal(double sampling_interval, double delay_time);
    ViStatus config_vertical(ViInt32 channel, double full_scale, double offset, ViInt32 coupling,
                             ViInt32 bandwidth);
    ViStatus config_trig_class(ViInt32 trig_class, ViInt32 source_pattern, ViInt32 validate_pattern,
                               ViInt32 hold_type, double hold_value1, double hold_value2);
    ViStatus config_trig_source(ViInt32 source, ViInt32 coupling, ViInt32 slope, double level1, double level2);

    bool valid_channel(ViInt32 channel) const { return channel >= 1 && channel <= model_->channels; }

    // Starts an acquisition with the present settings; it ends at once when the trigger can fire.
    void acquire();
    // 0 when nothing waits for a trigger, the time-out status while the acquisition does.
    ViStatus wait_for_end(ViInt32 timeout) const;
    void force_trigger();
    void stop();

private:
    const ModelInfo* model_;
    std::string name_;
    ViInt32 serial_;
    ViInt32 bus_;
    ViInt32 slot_;
    Settings settings_;
    Acquisition acquisition_;
};

}  // namespace aqsim
