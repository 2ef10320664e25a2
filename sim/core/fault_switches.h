// Fault switches: make a named driver function return a chosen status on every call or on one call.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../../drivers/vitypes.h"

namespace simcore {

class FaultSwitches {
public:
    // The driver functions that can be made to fail, by their exported names; they must outlive the switches
    // (string literals, as a driver lists them).
    explicit FaultSwitches(std::vector<const char*> functions) : functions_(std::move(functions)) {}

    bool knows(const char* function) const;

    // nth 0: every call from now; nth >= 1: the nth call of function from now. A one-shot fault takes
    // precedence over an every-call fault of the same function, and replaces one set before for the same
    // call; an every-call fault replaces the one before. False for an unknown function or a negative nth,
    // with nothing changed.
    bool fail(const char* function, ViStatus status, int32_t nth);
    // Every nth call of function from now (the nth, the 2nth, ...) returns status; a one-shot fault for the
    // same call takes precedence. Replaces an earlier rule of this kind. False for an unknown function or
    // an nth below 1, with nothing changed.
    bool fail_every(const char* function, ViStatus status, int32_t nth);
    void clear() { switches_.clear(); }

    // Counts a call of function and tells the status it must return, if any.
    std::optional<ViStatus> on_call(const char* function);

private:
    struct Switch {
        uint64_t calls = 0;
        std::optional<ViStatus> always;
        // The one-shot faults by the function's call count at which each fires: found and replaced in
        // logarithmic time, so that a bench file's long list of them loads in time linear in its length.
        std::map<uint64_t, ViStatus> once;
        uint64_t every = 0;  // the period of a repeated fault, 0 for none
        uint64_t every_from = 0;  // the call count when it was set
        ViStatus every_status = 0;
    };
    std::vector<const char*> functions_;
    // Found by the function's name as the driver passes it, without a copy.
    std::map<std::string, Switch, std::less<>> switches_;
};

}  // namespace simcore
