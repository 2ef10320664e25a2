#include "digitizer.h"

#include <math.h>

#include <algorithm>
#include <thread>

#include "aqsim.h"
#include "quantise.h"

namespace aqsim {
namespace {

bool in_range(ViInt32 value, ViInt32 lowest, ViInt32 highest) { return value >= lowest && value <= highest; }

}  // namespace

Digitizer::Digitizer(const ModelInfo& model, ViInt32 serial, ViInt32 bus, ViInt32 slot)
    : model_(model), name_(model.name), serial_(serial), bus_(bus), slot_(slot) {}

void Digitizer::reset() {
    settings_ = Settings{};
    acquisition_ = Acquisition{};
}

ViStatus Digitizer::config_memory(ViInt32 samples, ViInt32 segments) {
    if (samples < 1 || !in_range(segments, 1, model_.max_segments)) return AQSIM_ERR_BAD_PARAMETER;
    // Both factors are positive and below 2^31, so the product fits in 64 bits.
    if (int64_t{samples} * int64_t{segments} > model_.memory) return AQSIM_ERR_MEMORY_LAYOUT;
    settings_.samples = samples;
    settings_.segments = segments;
    return AQSIM_SUCCESS;
}

ViStatus Digitizer::config_horizontal(double sampling_interval, double delay_time) {
    if (!(isfinite(sampling_interval) && sampling_interval > 0.0) || !isfinite(delay_time)) {
        return AQSIM_ERR_BAD_PARAMETER;
    }
    settings_.sampling_interval = sampling_interval;
    settings_.delay_time = delay_time;
    return AQSIM_SUCCESS;
}

ViStatus Digitizer::config_vertical(ViInt32 channel, double full_scale, double offset, ViInt32 coupling,
                                    ViInt32 bandwidth) {
    if (!valid_channel(channel)) return AQSIM_ERR_INVALID_CHANNEL;
    // Coupling 0 to 4: ground, DC 1 Mohm, AC 1 Mohm, DC 50 ohm, AC 50 ohm. Bandwidth 0 to 7: the limits.
    if (!(isfinite(full_scale) && full_scale > 0.0) || !isfinite(offset) || !in_range(coupling, 0, 4) ||
        !in_range(bandwidth, 0, 7)) {
        return AQSIM_ERR_BAD_PARAMETER;
    }
    // A digitizer whose ranges the bench lists takes only those, to a part in a million.
    if (!full_scales_.empty()) {
        bool listed = false;
        for (double range : full_scales_) listed = listed || fabs(full_scale - range) <= 1e-6 * range;
        if (!listed) return AQSIM_ERR_BAD_PARAMETER;
    }
    settings_.vertical[channel - 1] = Vertical{full_scale, offset, coupling, bandwidth};
    return AQSIM_SUCCESS;
}

ViStatus Digitizer::config_trig_class(ViInt32 trig_class, ViInt32 source_pattern, ViInt32 validate_pattern,
                                      ViInt32 hold_type, double hold_value1, double hold_value2) {
    // Only the edge class, on a pattern of this digitizer's channels (bit 0 is channel 1).
    ViInt32 all_channels = (ViInt32{1} << model_.channels) - 1;
    if (trig_class != 0 || source_pattern <= 0 || (source_pattern & ~all_channels) != 0 ||
        !isfinite(hold_value1) || !isfinite(hold_value2)) {
        return AQSIM_ERR_BAD_PARAMETER;
    }
    settings_.trig_class = trig_class;
    settings_.source_pattern = source_pattern;
    settings_.validate_pattern = validate_pattern;
    settings_.hold_type = hold_type;
    settings_.hold_value1 = hold_value1;
    settings_.hold_value2 = hold_value2;
    return AQSIM_SUCCESS;
}

ViStatus Digitizer::config_trig_source(ViInt32 source, ViInt32 coupling, ViInt32 slope, double level1,
                                       double level2) {
    // Coupling 0 to 4: DC, AC, HF reject, DC 50 ohm, AC 50 ohm. Slope 0 positive, 1 negative.
    if (!valid_channel(source) || !in_range(coupling, 0, 4) || !in_range(slope, 0, 1) || !isfinite(level1) ||
        !isfinite(level2)) {
        return AQSIM_ERR_BAD_PARAMETER;
    }
    settings_.trig_source = source;
    settings_.trig_coupling = coupling;
    settings_.trig_slope = slope;
    settings_.trig_level1 = level1;
    settings_.trig_level2 = level2;
    return AQSIM_SUCCESS;
}

const simcore::bench::Signal* Digitizer::signal(ViInt32 channel) const {
    for (const auto& signal : signals_) {
        if (signal.channel == channel) return &signal;
    }
    return nullptr;
}

void Digitizer::acquire() {
    acquisition_.number += 1;
    acquisition_.settings = settings_;
    acquisition_.ends_at.reset();
    if (trigger_rule_.never) {
        acquisition_.state = AcqState::armed;
        return;
    }
    // The input sine is at the source channel from the start, so a level it crosses triggers at once.
    bool triggers = trigger_rule_.after_ms.has_value() || trigger_can_fire(settings_.trig_level1);
    int32_t takes = trigger_rule_.after_ms.value_or(0) + trigger_rule_.acquisition_ms;
    if (triggers && takes > 0) {
        acquisition_.state = AcqState::armed;
        acquisition_.ends_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(takes);
        return;
    }
    acquisition_.state = triggers ? AcqState::done : AcqState::armed;
}

void Digitizer::settle() const {
    if (acquisition_.state == AcqState::armed && acquisition_.ends_at &&
        std::chrono::steady_clock::now() >= *acquisition_.ends_at) {
        acquisition_.state = AcqState::done;
        acquisition_.ends_at.reset();
    }
}

ViStatus Digitizer::wait_for_end(ViInt32 timeout) {
    EndWait wait = begin_wait_for_end(timeout);
    if (!wait.until) return wait.status;
    std::this_thread::sleep_until(*wait.until);
    return end_of_wait();
}

Digitizer::EndWait Digitizer::begin_wait_for_end(ViInt32 timeout) {
    if (timeout < 0) return {AQSIM_ERR_BAD_PARAMETER, std::nullopt};
    settle();
    if (acquisition_.state != AcqState::armed) return {AQSIM_SUCCESS, std::nullopt};
    // Nothing would end the wait of an acquisition that does not end by itself before its time-out;
    // reporting it at once keeps callers fast. One that does is waited for.
    if (!acquisition_.ends_at) return {AQSIM_ERR_ACQ_TIMEOUT, std::nullopt};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    return {AQSIM_SUCCESS, std::min(*acquisition_.ends_at, deadline)};
}

ViStatus Digitizer::end_of_wait() {
    settle();
    return acquisition_.state == AcqState::armed ? AQSIM_ERR_ACQ_TIMEOUT : AQSIM_SUCCESS;
}

void Digitizer::force_trigger() {
    if (acquisition_.state == AcqState::armed) {
        acquisition_.state = AcqState::done;
        acquisition_.ends_at.reset();
    }
}

void Digitizer::stop() {
    settle();
    if (acquisition_.state == AcqState::armed) {
        acquisition_.state = AcqState::stopped;
        acquisition_.ends_at.reset();
    }
}

}  // namespace aqsim
