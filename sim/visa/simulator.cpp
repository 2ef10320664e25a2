#include "simulator.h"

#include <cstring>

namespace visasim {
namespace {

const char* const kFunctions[] = {"viOpenDefaultRM", "viFindRsrc", "viOpen",         "viClose",
                                  "viStatusDesc",    "viClear",    "viSetAttribute", "viFlush",
                                  "viPrintf",        "viQueryf",   "viScanf"};

}  // namespace

Simulator& Simulator::instance() {
    static Simulator simulator;
    return simulator;
}

Simulator::Simulator() { reset(); }

void Simulator::reset() {
    sessions.close_all();
    bus.detach_all();
    faults_.clear();
    overrides_.clear();
    calls.clear();
    commands.clear();
    timeout_ms = VISASIM_DEFAULT_TIMEOUT_MS;
    std::string resource;
    attach("TDS2012", "C010001", resource);
    attach("MSO7104", "MY47000001", resource);
}

int Simulator::attach(const std::string& model, const std::string& serial, std::string& resource) {
    std::shared_ptr<Instrument> device;
    UsbBus::AttachResult result = bus.attach(model, serial, resource, device);
    if (result != UsbBus::attached) return result;
    device->set_policy([this](const Instrument& d, const std::string& query, std::vector<std::uint8_t>& bytes) {
        return policy(d, query, bytes);
    });
    device->set_log([this](const std::string& message, const std::vector<std::uint8_t>& reply) {
        commands.push_back({message, reply});
    });
    return 0;
}

bool Simulator::fail_call(const std::string& function, ViStatus status, int nth) {
    if (nth < 0) return false;
    for (const char* name : kFunctions) {
        if (function == name) {
            faults_.push_back({function, status, nth, 0});
            return true;
        }
    }
    return false;
}

bool Simulator::fault(const char* function, ViStatus& status) {
    bool fired = false;
    for (auto it = faults_.begin(); it != faults_.end();) {
        if (it->function != function) {
            ++it;
            continue;
        }
        ++it->calls;
        if (!fired && (it->nth == 0 || it->calls == it->nth)) {
            fired = true;
            status = it->status;
            if (it->nth != 0) {
                it = faults_.erase(it);
                continue;
            }
        } else if (it->nth != 0 && it->calls >= it->nth) {
            // Its turn came while an earlier fault fired: it is spent all the same.
            it = faults_.erase(it);
            continue;
        }
        ++it;
    }
    return fired;
}

void Simulator::override_reply(const std::string& command, std::vector<std::uint8_t> bytes, bool never) {
    overrides_.push_back({command, std::move(bytes), never});
}

ReplyAction Simulator::policy(const Instrument& device, const std::string& query, std::vector<std::uint8_t>& bytes) {
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        std::string canonical;
        if (!device.canonical_query(it->command, canonical) || canonical != query) continue;
        bool never = it->never;
        bytes = std::move(it->bytes);
        overrides_.erase(it);
        return never ? ReplyAction::withhold : ReplyAction::replace;
    }
    return ReplyAction::own;
}

}  // namespace visasim
