#include "simulator.h"

#include <cstdlib>
#include <iterator>

namespace visasim {
namespace {

// The VISA functions that can be made to fail.
const char* const functions[] = {"viOpenDefaultRM", "viFindRsrc", "viOpen",         "viClose",
                                 "viStatusDesc",    "viClear",    "viSetAttribute", "viFlush",
                                 "viPrintf",        "viQueryf",   "viScanf",
                                 "viFindNext",      "viParseRsrc", "viParseRsrcEx", "viGetAttribute",
                                 "viRead",          "viWrite",    "viBufRead",      "viBufWrite",
                                 "viReadSTB",       "viLock",     "viUnlock",       "viSetBuf",
                                 "viVPrintf",       "viVScanf",   "viVQueryf"};

}  // namespace

Simulator& Simulator::instance() {
    static Simulator simulator;
    return simulator;
}

Simulator::Simulator() : DriverCore({std::begin(functions), std::end(functions)}, VI_ERROR_ALLOC) { reset(); }

void Simulator::reset() {
    sessions.close_all();
    locks.clear();
    bus.detach_all();
    faults.clear();
    overrides_.clear();
    log.clear();
    commands.clear();
    timeout_ms = VISASIM_DEFAULT_TIMEOUT_MS;
    status_texts.clear();
    std::string resource;
    for (const std::string& model : attached_at_start()) {
        attach(model, model == "MSO7104" ? "MY47000001" : "C010001", resource);
    }
}

std::vector<std::string> Simulator::attached_at_start() {
    // The instruments on the bus at load and after reset, in listing order: VISASIM_INSTRUMENTS, a comma-
    // separated list of models ("MSO7104", "" for none), lets a machine without hardware offer just the
    // instrument its application expects, since a bridge opens the first USB instrument listed.
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const char* chosen = std::getenv("VISASIM_INSTRUMENTS");
    std::string list = chosen != nullptr ? chosen : "TDS2012,MSO7104";
    std::vector<std::string> models;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string model = list.substr(start, end - start);
        if (model == "TDS2012" || model == "MSO7104") models.push_back(model);
        start = end + 1;
    }
    return models;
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
