// The aqsim_* control functions: each steers the simulator under its lock, and lets no C++ exception out.
#include <string.h>

#include <string>

#include "aqsim.h"
#include "simulator.h"
#include "status.h"

using aqsim::Simulator;

namespace {

// Runs action on the simulator under its lock; failure (for an allocation that failed) if it throws.
template <class Action>
int32_t control(Action action, int32_t failure = -1) {
    return simcore::control_call(&aqsim::simulator, failure, [&](Simulator& sim) {
        // If action throws, the notification below is skipped and the caller gets failure. It does
        // run after an action that returns -1 or only reads.
        auto result = action(sim);
        sim.changed.notify_all();  // a driver call that waits sees a digitizer removed or the bench reset
        return result;
    });
}

}  // namespace

// The lambda returns 0 only because control needs a result to pass on; a failure inside is not
// reported to the caller.
void SIM_CONTROL_CALL aqsim_reset(void) {
    control([](Simulator& sim) {
        sim.reset();
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_remove_all(void) {
    control([](Simulator& sim) {
        sim.remove_all();
        return 0;
    });
}

// A null argument, a refused install and an exception all come back as the same -1.
int32_t SIM_CONTROL_CALL aqsim_install(const char* resource, const char* model) {
    if (resource == nullptr || model == nullptr) return -1;
    return control([&](Simulator& sim) { return sim.install(resource, model) ? 0 : -1; });
}

int32_t SIM_CONTROL_CALL aqsim_remove(const char* resource) {
    if (resource == nullptr) return -1;
    return control([&](Simulator& sim) { return sim.remove(resource) ? 0 : -1; });
}

int32_t SIM_CONTROL_CALL aqsim_set_name(const char* resource, const char* name) {
    if (resource == nullptr || name == nullptr) return -1;
    return control([&](Simulator& sim) {
        aqsim::Digitizer* digitizer = sim.installed(resource);
        if (digitizer == nullptr) return -1;
        // The std::string argument is built before set_name runs, so a failed allocation gives -1
        // and leaves the old name in place.
        digitizer->set_name(name);
        return 0;
    });
}

// The -1 does not say why the fault was refused; the JNI caller looks at nth itself to tell a
// negative count from an unknown function.
int32_t SIM_CONTROL_CALL aqsim_fail(const char* function, ViStatus status, int32_t nth) {
    return control([&](Simulator& sim) { return sim.faults.fail(function, status, nth) ? 0 : -1; });
}

void SIM_CONTROL_CALL aqsim_clear_faults(void) {
    control([](Simulator& sim) {
        sim.faults.clear();
        return 0;
    });
}

int32_t SIM_CONTROL_CALL aqsim_set_segment_pad(int32_t pad) {
    return control([&](Simulator& sim) {
        sim.set_segment_pad(pad);
        return 0;
    });
}

// Replaces both reported values together and leaves each digitizer's own settings alone. The
// values are stored as given, with no range check here.
void SIM_CONTROL_CALL aqsim_override_memory(int32_t samples, int32_t segments) {
    control([&](Simulator& sim) {
        sim.memory_override = aqsim::MemoryOverride{samples, segments};
        return 0;
    });
}

int32_t SIM_CONTROL_CALL aqsim_reported_memory(const char* resource, int32_t* samples, int32_t* segments,
                                               int32_t* segment_pad) {
    if (resource == nullptr || samples == nullptr || segments == nullptr || segment_pad == nullptr) return -1;
    return control([&](Simulator& sim) {
        // The digitizer must exist even when an override is set; without one the outputs stay
        // untouched. With settings of 1000 samples in 1 segment and an override of 500 and 2, the
        // caller reads 500 and 2, while the pad is still worked out from the digitizer.
        const aqsim::Digitizer* digitizer = sim.installed(resource);
        if (digitizer == nullptr) return -1;
        *samples = sim.memory_override ? sim.memory_override->samples : digitizer->settings().samples;
        *segments = sim.memory_override ? sim.memory_override->segments : digitizer->settings().segments;
        *segment_pad = sim.segment_pad(*digitizer);
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_clear_memory_override(void) {
    control([](Simulator& sim) {
        sim.memory_override.reset();
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_set_gain_offset(double gain, double offset) {
    // Both values change under one hold of the lock, so no other holder sees a new gain with an
    // old offset.
    control([&](Simulator& sim) {
        sim.gain_override = gain;
        sim.offset_override = offset;
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_clear_gain_offset(void) {
    control([](Simulator& sim) {
        sim.gain_override.reset();
        sim.offset_override.reset();
        return 0;
    });
}

int32_t SIM_CONTROL_CALL aqsim_set_raw(const int32_t* values, int32_t count) {
    // Null is accepted with a count of 0, which empties the list; the JNI side sends that for a
    // null or empty array.
    if (count < 0 || (count > 0 && values == nullptr)) return -1;
    return control([&](Simulator& sim) {
        sim.raw_override.assign(values, values + count);
        return 0;
    });
}

int32_t SIM_CONTROL_CALL aqsim_log_count(void) {
    // Failure is 0 here, not -1, because callers use the count as a loop bound and an array
    // length.
    return control([](Simulator& sim) { return static_cast<int32_t>(sim.log.count()); }, 0);
}

// The text belongs to the log and is read after the lock is released, so the pointer holds only
// until its entry is dropped or cleared; callers copy it at once.
const char* SIM_CONTROL_CALL aqsim_log_entry(int32_t i) {
    if (i < 0) return nullptr;
    // Calls control_call directly, since control returns int32_t and this result is a pointer;
    // waiting driver calls are therefore not notified.
    return simcore::control_call(&aqsim::simulator, static_cast<const char*>(nullptr), [&](Simulator& sim) {
        const simcore::CallLog::Entry* entry = sim.log.entry(static_cast<size_t>(i));
        return entry != nullptr ? entry->line.c_str() : nullptr;
    });
}

// An index out of range or a failure gives 0, which looks the same as a recorded status of 0, so
// callers stay below aqsim_log_count.
ViStatus SIM_CONTROL_CALL aqsim_log_status(int32_t i) {
    if (i < 0) return 0;
    return control([&](Simulator& sim) {
        const simcore::CallLog::Entry* entry = sim.log.entry(static_cast<size_t>(i));
        return entry != nullptr ? entry->status : 0;
    }, 0);
}

void SIM_CONTROL_CALL aqsim_log_clear(void) {
    control([](Simulator& sim) {
        sim.log.clear();
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_set_plain_signal(int32_t plain) {
    control([&](Simulator& sim) {
        sim.plain_signal = plain != 0;
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_set_error_text(ViStatus status, const char* text) {
    if (text == nullptr) return;
    control([&](Simulator& sim) {
        // A second text for the same status replaces the first.
        sim.error_texts[status] = text;
        return 0;
    });
}

void SIM_CONTROL_CALL aqsim_error_text(ViStatus status, char out[256]) {
    if (out == nullptr) return;
    char text[256];
    aqsim::status_text(status, text);
    // Copies the text and its terminator only: 5 characters take 6 bytes, and the rest of out
    // keeps what it held.
    memcpy(out, text, strlen(text) + 1);
}
