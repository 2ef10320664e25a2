// The driver's state as a whole: the digitizers installed at their resource names, the open sessions,
// and what the control interface has set; with the lock, fault switches and call log of every simulated
// driver. One instance per process.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../drivers/vitypes.h"
#include "../core/bench.h"
#include "../core/call_guard.h"
#include "digitizer.h"
#include "readout.h"

namespace aqsim {

struct MemoryOverride {
    ViInt32 samples;
    ViInt32 segments;
};

class Simulator : public simcore::DriverCore {
public:
    Simulator();

    // The state at load: the default bench (sim/benches/default.toml, embedded), or the bench that INSTRUMENT_BENCH
    // names, or no bench and every call refused when that file is not valid. When INSTRUMENT_REPLAY names a
    // recording, no digitizer at all: the driver calls are answered from the recording (INSTRUMENT_BENCH is
    // not read), or refused when it is not valid; a replay under way goes on (see replay::start).
    void reset();
    void refuse_replay(const std::string& why) override { refuse_bench(why); }
    void remove_all();
    // False for an unknown model or an empty resource name.
    bool install(const std::string& resource, const char* model);
    bool remove(const std::string& resource);
    // Null when nothing is installed there.
    Digitizer* installed(const std::string& resource);
    size_t installed_count() const { return installed_.size(); }

    // A new handle on the digitizer at resource; 0 when nothing is installed there.
    ViSession open(const std::string& resource);
    // Null for a handle that is zero, unknown, closed, or whose digitizer was removed.
    Digitizer* session(ViSession handle);
    void close_all();

    ViInt32 segment_pad(const Digitizer& digitizer) const;
    void set_segment_pad(std::optional<ViInt32> pad) { segment_pad_ = pad; }
    std::optional<MemoryOverride> memory_override;
    std::optional<double> gain_override;
    std::optional<double> offset_override;
    std::vector<int32_t> raw_override;
    bool plain_signal = false;
    // Texts that AcqrsD1_errorMessage gives instead of its own, by status.
    std::map<ViStatus, std::string> error_texts;

    ReadOverrides read_overrides() const;

    // Notified at the end of every driver and control call, for a call that waits with the driver's lock let
    // go and must see what the others changed meanwhile.
    std::condition_variable changed;

private:
    // Installs each digitizer of a bench with what the bench says of it beyond its model.
    void install_all(const std::vector<simcore::bench::Digitizer>& digitizers);
    // Builds the bench; empty, or the refusal with nothing built.
    std::string build(const simcore::bench::Bench& bench);
    void refuse_bench(const std::string& error);
    void forget_sessions_of(const Digitizer* digitizer);

    std::map<std::string, std::shared_ptr<Digitizer>> installed_;
    std::map<ViSession, std::shared_ptr<Digitizer>> sessions_;
    ViSession next_handle_ = 1;
    ViInt32 installs_ = 0;
    std::optional<ViInt32> segment_pad_;
};

// The process's one simulator, made at its first use; use it only while holding its mutex.
Simulator& simulator();

}  // namespace aqsim
