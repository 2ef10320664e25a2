// What every call into a simulated driver goes through: one lock for the whole call, one line in the call
// log, the fault injected into it, and a barrier that keeps every C++ exception inside the call.
#pragma once

#include <string.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../drivers/vitypes.h"
#include "call_log.h"
#include "fault_switches.h"
#include "replay.h"

namespace simcore {

// Runs body and returns its result, or failure when it throws, whatever it throws: no C++ exception leaves a
// driver or control call.
template <class Result, class Body>
Result barrier(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// The state that every simulated driver keeps besides its instruments. Its driver and control calls hold
// mutex from start to end, so one call at a time sees and changes the driver.
struct DriverCore {
    // functions: those whose calls can be made to fail. exception_status: what a call returns when its work
    // throws (an allocation that failed, as a rule).
    DriverCore(std::vector<const char*> functions, ViStatus exception_status)
        : faults(std::move(functions)), exception_status(exception_status) {}
    virtual ~DriverCore() = default;

    // A bench that the driver refused to build: every call but the spared one (the call that gives a
    // status's text) fails with refusal, whatever the fault switches say, until the driver is reset.
    void refuse(ViStatus status, const char* spared) {
        refusal = status;
        refusal_spares = spared;
    }
    bool refuses(const char* function) const {
        return refusal && (refusal_spares == nullptr || strcmp(function, refusal_spares) != 0);
    }

    // A replay that cannot go on: the driver refuses every call from now on as it refuses a bench, with why
    // as the refusal's text; at the least it fails every call.
    virtual void refuse_replay(const std::string& why) {
        (void)why;
        refuse(exception_status, nullptr);
    }

    std::mutex mutex;
    FaultSwitches faults;
    CallLog log;
    const ViStatus exception_status;
    std::optional<ViStatus> refusal;
    const char* refusal_spares = nullptr;
    // Set when the driver answers from a recording (INSTRUMENT_REPLAY) instead of its bench.
    std::unique_ptr<replay::Player> replay;
};

// One call of a driver function, from construction to destruction under the driver's lock.
class GuardedCall {
public:
    GuardedCall(DriverCore& driver, const char* function)
        : driver_(driver), lock_(driver.mutex), function_(function), line_(function) {}
    GuardedCall(const GuardedCall&) = delete;
    GuardedCall& operator=(const GuardedCall&) = delete;

    // The call's log line, for its arguments.
    LogLine& line() { return line_; }
    // The lock the call holds, for a call that waits on a condition of the driver.
    std::unique_lock<std::mutex>& lock() { return lock_; }

    // Counts the call against the fault switches. An injected failure (a negative status) replaces the
    // work: poison fills the call's outputs and the status is returned. An injected warning (zero or above)
    // lets the work run and replaces only a status that lets a caller go on, never the work's own failure.
    // Work that throws gives the driver's exception status. The line is logged with the status returned.
    //
    // While the driver replays a recording, the call is answered from the next recorded call instead:
    // fields(replay::Match&) names its inputs and outputs, and recorded_as the function it is recorded as
    // (null: its own). A call that does not match its record makes the replay stop: poison fills the outputs
    // and the driver refuses this call and every later one, but for the call that gives a status's text, which
    // does its work (a stopped replay's text, whatever the status). The fault switches play no part in a
    // replay.
    template <class Work, class Poison, class Fields>
    ViStatus run(Work&& work, Poison&& poison, Fields&& fields, const char* recorded_as = nullptr) {
        if (driver_.replay && !driver_.refusal) return replayed(work, poison, fields, recorded_as);
        std::optional<ViStatus> injected =
            driver_.refuses(function_) ? driver_.refusal : driver_.faults.on_call(function_);
        ViStatus status;
        if (injected && *injected < 0) {
            poison();
            status = *injected;
        } else {
            status = barrier(driver_.exception_status, work);
            if (injected && status >= 0) status = *injected;
        }
        driver_.log.add(line_.str(), status);
        return status;
    }

    // A call that a recording cannot answer: under a replay it never matches a recorded call.
    template <class Work, class Poison>
    ViStatus run(Work&& work, Poison&& poison) {
        return run(work, poison, [](replay::Match& match) { match.refuse("a call that the replay does not answer"); });
    }

    template <class Work>
    ViStatus run(Work&& work) {
        return run(work, [] {});
    }

private:
    template <class Work, class Poison, class Fields>
    ViStatus replayed(Work& work, Poison& poison, Fields& fields, const char* recorded_as) {
        replay::Outcome outcome =
            driver_.replay->play(recorded_as != nullptr ? recorded_as : function_, line_.str(), fields);
        ViStatus status = outcome.status;
        if (!outcome.played) {
            line_.text("diverged", outcome.failure.c_str());
            driver_.replay->stop(outcome.failure);
            driver_.refuse_replay(outcome.failure);
            if (driver_.refuses(function_)) {
                poison();
                status = driver_.refusal.value_or(driver_.exception_status);
            } else {
                // A bridge asks for the text of a failure it had: the text says why the replay stopped.
                status = barrier(driver_.exception_status, work);
            }
        }
        driver_.log.add(line_.str(), status);
        return status;
    }

    DriverCore& driver_;
    std::unique_lock<std::mutex> lock_;
    const char* function_;
    LogLine line_;
};

// The whole of one driver call: instance() gives the driver's state (made at the first call, which may
// throw as well), body(state, call) describes the call into call.line() and runs it with call.run().
template <class State, class Body>
ViStatus driver_call(State& (*instance)(), ViStatus exception_status, const char* function, Body&& body) noexcept {
    return barrier(exception_status, [&]() -> ViStatus {
        State& state = instance();
        GuardedCall call(state, function);
        return body(state, call);
    });
}

// The whole of one control call: action(state) under the driver's lock, or failure when anything throws.
template <class Result, class State, class Action>
Result control_call(State& (*instance)(), Result failure, Action&& action) noexcept {
    return barrier(failure, [&]() -> Result {
        State& state = instance();
        std::lock_guard<std::mutex> lock(state.mutex);
        return action(state);
    });
}

}  // namespace simcore
