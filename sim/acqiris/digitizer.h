// One virtual digitizer: its model, the settings it holds and the state of its acquisition.
#pragma once

#include <stdint.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../../drivers/vitypes.h"
#include "../core/bench.h"
#include "models.h"

namespace aqsim {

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

// When an acquisition ends. Unset: when its trigger fires, which the trigger level decides.
struct TriggerRule {
    bool never = false;                 // the trigger never comes: only forceTrig ends the acquisition
    std::optional<int32_t> after_ms;    // the trigger comes this long after the start, whatever the level
    int32_t acquisition_ms = 0;         // the acquisition runs this long after its trigger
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
    std::optional<std::chrono::steady_clock::time_point> ends_at;  // armed: when it ends by itself
};

class Digitizer {
public:
    Digitizer(const ModelInfo& model, ViInt32 serial, ViInt32 bus, ViInt32 slot);

    const ModelInfo& model() const { return model_; }
    // What a bench file says of this digitizer beyond its model.
    void set_model(const ModelInfo& model) { model_ = model; }
    void set_full_scales(std::vector<double> ranges) { full_scales_ = std::move(ranges); }
    void set_signals(std::vector<simcore::bench::Signal> signals) { signals_ = std::move(signals); }
    void set_trigger_rule(const TriggerRule& rule) { trigger_rule_ = rule; }
    // The bench's signal at channel, or null for the built-in one.
    const simcore::bench::Signal* signal(ViInt32 channel) const;
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    ViInt32 serial() const { return serial_; }
    ViInt32 bus() const { return bus_; }
    ViInt32 slot() const { return slot_; }
    const Settings& settings() const { return settings_; }
    const Acquisition& acquisition() const {
        settle();
        return acquisition_;
    }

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

    bool valid_channel(ViInt32 channel) const { return channel >= 1 && channel <= model_.channels; }

    // Starts an acquisition with the present settings; it ends at once when the trigger can fire.
    void acquire();
    // 0 when nothing waits for a trigger, the time-out status while the acquisition does. An acquisition
    // that ends by itself is waited for, up to timeout milliseconds.
    ViStatus wait_for_end(ViInt32 timeout);
    // The same in two steps, for a caller that lets others in while it waits: the status at once, or the
    // time until which to wait; then, once that time has come or the acquisition has changed, its status.
    struct EndWait {
        ViStatus status = 0;
        std::optional<std::chrono::steady_clock::time_point> until;
    };
    EndWait begin_wait_for_end(ViInt32 timeout);
    ViStatus end_of_wait();
    void force_trigger();
    void stop();

private:
    // An armed acquisition whose end has come is done.
    void settle() const;

    ModelInfo model_;
    std::vector<double> full_scales_;
    std::vector<simcore::bench::Signal> signals_;
    TriggerRule trigger_rule_;
    std::string name_;
    ViInt32 serial_;
    ViInt32 bus_;
    ViInt32 slot_;
    Settings settings_;
    mutable Acquisition acquisition_;
};

}  // namespace aqsim
