/*
 * Holds the fault switches of the driver functions: a status for every call, or for one later
 * call. fail sets them, on_call counts a call and returns the status due, and clear drops them
 * with their counts.
 */
#include "faults.h"

#include <string.h>

#include <algorithm>

namespace aqsim {
namespace {

const char* const kDriverFunctions[] = {
    "AcqrsD1_getNbrPhysicalInstruments", "AcqrsD1_InitWithOptions", "AcqrsD1_getInstrumentData",
    "AcqrsD1_getNbrChannels",            "AcqrsD1_errorMessage",    "AcqrsD1_calibrate",
    "AcqrsD1_configMemory",              "AcqrsD1_configHorizontal", "AcqrsD1_configVertical",
    "AcqrsD1_configTrigClass",           "AcqrsD1_configTrigSource", "AcqrsD1_acquire",
    "AcqrsD1_waitForEndOfAcquisition",   "AcqrsD1_forceTrig",       "AcqrsD1_stopAcquisition",
    "AcqrsD1_getInstrumentInfo",         "AcqrsD1_getMemory",       "AcqrsD1_readData",
    "AcqrsD1_closeAll",
};

}  // namespace

bool is_driver_function(const char* name) {
    if (name == nullptr) return false;
    for (const char* function : kDriverFunctions) {
        if (strcmp(function, name) == 0) return true;
    }
    return false;
}

bool Faults::fail(const char* function, ViStatus status, int32_t nth) {
    // Refused before the lookup below, which would add an entry for the name.
    if (!is_driver_function(function) || nth < 0) return false;
    Switch& entry = switches_[function];
    if (nth == 0) {
        entry.always = status;
        return true;
    }
    // Counted from now: with 5 calls counted, nth 3 picks call 8.
    uint64_t call = entry.calls + static_cast<uint64_t>(nth);
    // A later one-shot for the same call replaces the earlier one.
    entry.once.erase(std::remove_if(entry.once.begin(), entry.once.end(),
                                    [call](const OneShot& shot) { return shot.call == call; }),
                     entry.once.end());
    entry.once.push_back(OneShot{call, status});
    return true;
}

void Faults::clear() { switches_.clear(); }

std::optional<ViStatus> Faults::on_call(const char* function) {
    auto found = switches_.find(function);
    // Calls are counted only once the function has an entry.
    if (found == switches_.end()) return std::nullopt;
    Switch& entry = found->second;
    ++entry.calls;
    // A one-shot goes before the lasting status. Erasing it invalidates shot, so the loop must end
    // there.
    for (auto shot = entry.once.begin(); shot != entry.once.end(); ++shot) {
        if (shot->call == entry.calls) {
            ViStatus status = shot->status;
            entry.once.erase(shot);
            return status;
        }
    }
    return entry.always;
}

}  // namespace aqsim
