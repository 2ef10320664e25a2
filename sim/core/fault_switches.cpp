/*
 * Decides whether a counted call of a driver function must return a chosen status. The rules are
 * placed relative to the function's call count, which on_call() raises before it looks for one.
 * Counting begins with the first rule set for that function.
 */
#include "fault_switches.h"

#include <string.h>

namespace simcore {

bool FaultSwitches::knows(const char* function) const {
    if (function == nullptr) return false;
    for (const char* name : functions_) {
        if (strcmp(name, function) == 0) return true;
    }
    return false;
}

bool FaultSwitches::fail(const char* function, ViStatus status, int32_t nth) {
    if (!knows(function) || nth < 0) return false;
    Switch& entry = switches_[function];
    if (nth == 0) {
        entry.always = status;
        return true;
    }
    // With 5 calls counted, nth 2 fires at call 7.
    entry.once[entry.calls + static_cast<uint64_t>(nth)] = status;
    return true;
}

bool FaultSwitches::fail_every(const char* function, ViStatus status, int32_t nth) {
    if (!knows(function) || nth < 1) return false;
    Switch& entry = switches_[function];
    entry.every = static_cast<uint64_t>(nth);
    entry.every_from = entry.calls;
    entry.every_status = status;
    return true;
}

std::optional<ViStatus> FaultSwitches::on_call(const char* function) {
    auto found = switches_.find(function);
    if (found == switches_.end()) return std::nullopt;
    Switch& entry = found->second;
    ++entry.calls;
    auto shot = entry.once.find(entry.calls);
    if (shot != entry.once.end()) {
        ViStatus status = shot->second;
        entry.once.erase(shot);
        return status;
    }
    // Set at call 5 with period 3, this fires at calls 8, 11 and so on; a one-shot fault in
    // between does not shift them.
    if (entry.every != 0 && (entry.calls - entry.every_from) % entry.every == 0) return entry.every_status;
    return entry.always;
}

}  // namespace simcore
