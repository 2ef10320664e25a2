// Fault switches: make a named driver function return a chosen status on every call or on one call.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../../drivers/vitypes.h"

namespace simcommon {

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
    void clear() { switches_.clear(); }

    // Counts a call of function and tells the status it must return, if any.
    std::optional<ViStatus> on_call(const char* function);

private:
    struct OneShot {
        uint64_t call;  // the function's call count at which it fires
        ViStatus status;
    };
    struct Switch {
        uint64_t calls = 0;
        std::optional<ViStatus> always;
        std::vector<OneShot> once;
    };
    std::vector<const char*> functions_;
    // Found by the function's name as the driver passes it, without a copy.
    std::map<std::string, Switch, std::less<>> switches_;
};

}  // namespace simcommon
