/*
 * Holds the simulated driver's state and builds it from a bench, the default bench or a recording.
 * A reset clears everything, then either builds digitizers and fault switches or refuses the
 * bench, which leaves no digitizer installed. Digitizers are shared between the map of resource
 * names and the map of sessions, so removing or replacing one must also drop its sessions. Driver
 * calls reach a digitizer through the handle that open gave them.
 */
#include "simulator.h"

#include <stdlib.h>
#include <string.h>


#include "../../calls/failing.h"
#include "aqsim.h"

namespace aqsim {
namespace {

std::vector<const char*> list(const calls::Names& names) { return {names.begin(), names.end()}; }

// The number after key in a resource name such as "PCI::BUS29::SLOT14", or fallback.
ViInt32 number_after(const std::string& resource, const char* key, ViInt32 fallback) {
    // "PCI::BUS29::SLOT14" with key "BUS" gives 29, since strtol stops at the colon; "PCI::INSTR0"
    // has no "BUS" and gives the fallback.
    size_t at = resource.find(key);
    if (at == std::string::npos) return fallback;
    const char* digits = resource.c_str() + at + strlen(key);
    char* end = nullptr;
    long value = strtol(digits, &end, 10);
    // end equals digits when no number follows the key. The upper bound also makes the cast below
    // lossless.
    if (end == digits || value < 0 || value > 0xFFFF) return fallback;
    return static_cast<ViInt32>(value);
}

}  // namespace

Simulator::Simulator()
    : DriverCore(list(calls::aqdrv4::failing), AQSIM_ERR_OUT_OF_MEMORY) {
    reset();
}

// The old state goes first, because every path below may return early. Handles and serial numbers
// start again, so each reset numbers its sessions and digitizers alike.
void Simulator::reset() {
    installed_.clear();
    sessions_.clear();
    next_handle_ = 1;
    installs_ = 0;
    segment_pad_.reset();
    memory_override.reset();
    gain_override.reset();
    offset_override.reset();
    raw_override.clear();
    plain_signal = false;
    error_texts.clear();
    faults.clear();
    log.clear();
    // An earlier refusal has to be lifted before the new start, which may set one of its own.
    refusal.reset();
    std::string refused = simcore::replay::start(replay, list(calls::names_of(calls::aqdrv4::functions)));
    if (!refused.empty()) return refuse_bench(refused);
    // A replay answers from its recording, so neither a bench nor a digitizer is set up.
    if (replay) return;
    simcore::bench::Loaded loaded = simcore::bench::from_environment();
    if (!loaded.error.empty()) return refuse_bench(loaded.error);
    const simcore::bench::Loaded& defaults = simcore::bench::default_bench();
    // The default bench is checked even when another was loaded, because build falls back on its
    // digitizers.
    if (!defaults.error.empty()) return refuse_bench(defaults.error);
    std::string error = build(loaded.bench ? *loaded.bench : *defaults.bench);
    if (!error.empty()) refuse_bench(error);
}

void Simulator::install_all(const std::vector<simcore::bench::Digitizer>& digitizers) {
    for (const simcore::bench::Digitizer& entry : digitizers) {
        install(entry.resource, entry.model.c_str());
        Digitizer* digitizer = installed(entry.resource);
        // This is a copy: the bench's values change this digitizer alone, and a key the bench
        // leaves out keeps the model's value.
        ModelInfo model = digitizer->model();
        if (entry.channels) model.channels = *entry.channels;
        if (entry.memory_samples) model.memory = *entry.memory_samples;
        if (entry.memory_segments) model.max_segments = *entry.memory_segments;
        if (entry.bits) model.resolution = *entry.bits;
        digitizer->set_model(model);
        digitizer->set_full_scales(entry.full_scales);
        digitizer->set_signals(entry.signals);
    }
}

std::string Simulator::build(const simcore::bench::Bench& bench) {
    for (const simcore::bench::Fault& fault : bench.aqdrv4_faults) {
        // The bench names only functions of the list (bench.cpp); the switches know the name by the list's
        // own copy, which outlives them.
        const char* name = calls::aqdrv4::failing.find(fault.function.c_str());
        if (name == nullptr) continue;  // never: the bench was refused
        // A positive every wins, and nth is then not looked at.
        if (fault.every > 0) {
            faults.fail_every(name, fault.status, fault.every);
        } else {
            faults.fail(name, fault.status, fault.nth);
        }
    }
    // A bench that names no digitizer keeps the default bench's.
    const simcore::bench::Loaded& defaults = simcore::bench::default_bench();
    if (bench.digitizers) {
        install_all(*bench.digitizers);
    } else if (defaults.bench && defaults.bench->digitizers) {
        install_all(*defaults.bench->digitizers);
    }
    // The rule reaches only the digitizers installed by now, so this has to follow the installs
    // above.
    TriggerRule rule;
    rule.never = bench.trigger_never;
    rule.after_ms = bench.trigger_after_ms;
    rule.acquisition_ms = bench.acquisition_ms;
    for (auto& entry : installed_) entry.second->set_trigger_rule(rule);
    return "";
}

// Also serves a refused replay. Whatever was installed or switched on before is dropped, and only
// AcqrsD1_errorMessage still answers, so that a caller can fetch the reason.
void Simulator::refuse_bench(const std::string& error) {
    simcore::bench::report(error);
    remove_all();
    faults.clear();
    refuse(AQSIM_ERR_BENCH, "AcqrsD1_errorMessage");
    // The text stays terminated within the driver's 256-byte buffer.
    error_texts[AQSIM_ERR_BENCH] = error.substr(0, 255);
}

// The handle counter is left alone, so a handle from before the removal does not come to name a
// later session.
void Simulator::remove_all() {
    installed_.clear();
    sessions_.clear();
}

bool Simulator::install(const std::string& resource, const char* model) {
    const ModelInfo* info = find_model(model);
    if (info == nullptr || resource.empty()) return false;
    // Counts successful installs, replacements included, so a digitizer put in place of another
    // gets a new serial number. The third install, at "PCI::INSTR0", gets serial_base + 3, bus 0
    // and slot 3.
    ++installs_;
    auto digitizer = std::make_shared<Digitizer>(*info, info->serial_base + installs_,
                                                 number_after(resource, "BUS", 0),
                                                 number_after(resource, "SLOT", installs_));
    auto found = installed_.find(resource);
    if (found != installed_.end()) {
        // Must come before the assignment: sessions are found by the old pointer, and they share
        // ownership, so a session left behind would keep the replaced digitizer alive and usable.
        forget_sessions_of(found->second.get());
        found->second = std::move(digitizer);
    } else {
        installed_.emplace(resource, std::move(digitizer));
    }
    return true;
}

bool Simulator::remove(const std::string& resource) {
    auto found = installed_.find(resource);
    if (found == installed_.end()) return false;
    forget_sessions_of(found->second.get());
    installed_.erase(found);
    return true;
}

Digitizer* Simulator::installed(const std::string& resource) {
    auto found = installed_.find(resource);
    return found != installed_.end() ? found->second.get() : nullptr;
}

// Opening one resource twice gives two handles on the same digitizer, which then share its
// settings and acquisition.
ViSession Simulator::open(const std::string& resource) {
    auto found = installed_.find(resource);
    if (found == installed_.end()) return 0;
    ViSession handle = next_handle_++;
    // Handles are never reused within a run, so a stale one stays invalid; 0 is never a handle.
    if (next_handle_ == 0) next_handle_ = 1;
    sessions_[handle] = found->second;
    return handle;
}

Digitizer* Simulator::session(ViSession handle) {
    auto found = sessions_.find(handle);
    return found != sessions_.end() ? found->second.get() : nullptr;
}

void Simulator::close_all() {
    // The digitizers stay installed after their sessions go, so an acquisition not stopped here
    // would still be under way for the next session.
    for (auto& entry : sessions_) entry.second->stop();
    sessions_.clear();
}

ViInt32 Simulator::segment_pad(const Digitizer& digitizer) const {
    // An override of 0 counts as set, since the optional is tested and not its value.
    return segment_pad_ ? *segment_pad_ : digitizer.model().segment_pad;
}

ReadOverrides Simulator::read_overrides() const {
    ReadOverrides overrides;
    overrides.gain = gain_override;
    overrides.offset = offset_override;
    // The pointer refers to the simulator's own vector, so the result must not be used after
    // raw_override changes. An empty vector leaves it null, which means no override.
    if (!raw_override.empty()) overrides.raw = &raw_override;
    overrides.plain = plain_signal;
    return overrides;
}

// Goes through all sessions, as a digitizer may have several. erase gives the next entry, because
// the erased iterator can no longer be advanced.
void Simulator::forget_sessions_of(const Digitizer* digitizer) {
    for (auto entry = sessions_.begin(); entry != sessions_.end();) {
        if (entry->second.get() == digitizer) {
            entry = sessions_.erase(entry);
        } else {
            ++entry;
        }
    }
}

Simulator& simulator() {
    // The constructor runs reset, so the environment is consulted at the first use; a bench named
    // later takes effect at the next reset.
    static Simulator instance;
    return instance;
}

}  // namespace aqsim
