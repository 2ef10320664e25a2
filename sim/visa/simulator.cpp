#include "simulator.h"

#include <chrono>
#include <cstdlib>

#include "../../calls/failing.h"
#include "../core/message_text.h"

namespace visasim {
namespace {

std::vector<const char*> list(const calls::Names& names) { return {names.begin(), names.end()}; }

}  // namespace

Simulator& Simulator::instance() {
    static Simulator simulator;
    return simulator;
}

Simulator::Simulator() : DriverCore(list(calls::visa::failing), VI_ERROR_ALLOC) { reset(); }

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
    refusal.reset();
    bench_replies_.clear();
    identifications_.clear();
    reply_ms_ = 0;
    std::string refused = simcore::replay::start(replay, list(calls::names_of(calls::visa::functions)));
    if (!refused.empty()) return refuse_bench(refused);
    if (replay) return;
    simcore::bench::Loaded loaded = simcore::bench::from_environment();
    if (!loaded.error.empty()) return refuse_bench(loaded.error);
    if (loaded.bench && loaded.bench->usb) {
        std::string error = build(*loaded.bench);
        if (!error.empty()) refuse_bench(error);
        return;
    }
    std::string error;
    std::vector<std::string> models;
    if (listed_at_start(models, error)) {
        if (!error.empty()) return refuse_bench(error);
        std::string resource;
        for (const std::string& model : models) attach(model, find_usb_model(model.c_str())->default_serial, resource);
    } else {
        // Without a bench file, the default bench is the whole bench; beside one, it gives the instruments.
        const simcore::bench::Loaded& defaults = simcore::bench::default_bench();
        if (!defaults.error.empty()) return refuse_bench(defaults.error);
        if (!loaded.bench) {
            error = build(*defaults.bench);
            if (!error.empty()) refuse_bench(error);
            return;
        }
        if (defaults.bench->usb) attach_all(*defaults.bench->usb);
    }
    if (loaded.bench) {
        error = build(*loaded.bench);
        if (!error.empty()) refuse_bench(error);
    }
}

std::string Simulator::build(const simcore::bench::Bench& bench) {
    for (const simcore::bench::Fault& fault : bench.visa_faults) {
        // The bench names only functions of the list (bench.cpp); the switches keep the name by pointer, the
        // list's own copy, which outlives them.
        const char* name = calls::visa::failing.find(fault.function.c_str());
        if (name == nullptr) continue;  // never: the bench was refused
        if (fault.every > 0) {
            faults.fail_every(name, fault.status, fault.every);
        } else {
            faults.fail(name, fault.status, fault.nth);
        }
    }
    if (bench.usb) {
        bus.detach_all();
        identifications_.clear();
        attach_all(*bench.usb);
    }
    for (const simcore::bench::Reply& reply : bench.visa_replies) {
        bench_replies_.push_back({reply.command, std::vector<std::uint8_t>(reply.bytes.begin(), reply.bytes.end()),
                                  reply.never});
    }
    reply_ms_ = static_cast<ViUInt32>(bench.reply_ms);
    return "";
}

void Simulator::refuse_bench(const std::string& error) {
    simcore::bench::report(error);
    bus.detach_all();
    faults.clear();
    bench_replies_.clear();
    identifications_.clear();
    reply_ms_ = 0;
    refuse(VI_ERROR_SYSTEM_ERROR, "viStatusDesc");
    status_texts[VI_ERROR_SYSTEM_ERROR] = error.substr(0, 255);
}

void Simulator::attach_all(const std::vector<simcore::bench::UsbInstrument>& instruments) {
    for (const simcore::bench::UsbInstrument& entry : instruments) {
        std::string resource;
        attach(entry.model, entry.serial, resource);
        if (entry.identification) identifications_[resource] = *entry.identification;
        if (!entry.signals.empty()) {
            if (std::shared_ptr<Instrument> device = bus.find(resource)) device->connect(Inputs(entry.signals));
        }
    }
}

bool Simulator::listed_at_start(std::vector<std::string>& models, std::string& error) {
    // The instruments on the bus at load and after reset, in listing order: VISASIM_INSTRUMENTS, a comma-
    // separated list of models ("MSO7104", "" for none), lets a machine without hardware offer just the
    // instrument its application expects, since a bridge opens the first USB instrument listed.
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    const char* chosen = std::getenv("VISASIM_INSTRUMENTS");
    if (chosen == nullptr) return false;
    std::string list = chosen;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        start = end + 1;
        // An empty entry (a trailing comma, or "" for an empty bus) names nothing.
        if (name.empty()) continue;
        const simcore::bench::Family& family = simcore::bench::families().usb;
        const simcore::bench::ModelFacts* model = simcore::bench::find_model(family, name);
        if (model == nullptr) {
            error = "VISASIM_INSTRUMENTS: " + simcore::quoted_excerpt(name) + " is not a USB instrument model " +
                    simcore::bench::model_list(family);
            models.clear();
            return true;
        }
        models.push_back(model->name);
    }
    return true;
}

int Simulator::attach(const std::string& model, const std::string& serial, std::string& resource) {
    std::shared_ptr<Instrument> device;
    UsbBus::AttachResult result = bus.attach(model, serial, resource, device);
    if (result != UsbBus::attached) return result;
    device->set_policy([this](const Instrument& d, const std::string& query, std::vector<std::uint8_t>& bytes) {
        return policy(d, query, bytes);
    });
    device->set_log([this](const std::string& message, const std::vector<std::uint8_t>& reply) {
        commands.add(message, reply);
    });
    return 0;
}

void Simulator::override_reply(const std::string& command, std::vector<std::uint8_t> bytes, bool never) {
    overrides_.push_back({command, std::move(bytes), never});
}

ViStatus Simulator::send(std::unique_lock<std::mutex>& lock, const Session& session, const std::uint8_t* data,
                         std::size_t size, bool end) {
    Instrument& device = *session.device;
    auto gone = [&] { return !bus.attached_now(&device); };
    output_ready.wait(lock, [&] { return device.work() == 0 || gone(); });
    if (gone()) return VI_ERROR_CONN_LOST;
    // Another session may have locked the instrument while this one waited for it.
    if (!locks.accessible(&device, session.handle)) return VI_ERROR_RSRC_LOCKED;
    sender_timeout_ms_ = session.timeout_ms;
    work_ms_ = 0;
    device.receive(data, size, end);
    output_ready.notify_all();
    if (work_ms_ == 0) return VI_SUCCESS;
    // The message has run, its effects are in place; only its response waits for the instrument's time.
    unsigned work = device.hold_output();
    auto ready = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(work_ms_));
    output_ready.wait_until(lock, ready, [&] { return device.work() != work || gone(); });
    if (gone()) return VI_ERROR_CONN_LOST;
    device.finish_work(work);
    output_ready.notify_all();
    return VI_SUCCESS;
}

ReplyAction Simulator::policy(const Instrument& device, const std::string& query, std::vector<std::uint8_t>& bytes) {
    // A slow instrument: its answer comes reply_ms_ after the query (send waits for it); later than the
    // sending session's timeout, it does not come, and the read waits that timeout for nothing.
    if (reply_ms_ > 0) {
        if (reply_ms_ > sender_timeout_ms_) return ReplyAction::withhold;
        work_ms_ += reply_ms_;
    }
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        std::string canonical;
        if (!device.canonical_query(it->command, canonical) || canonical != query) continue;
        bool never = it->never;
        bytes = std::move(it->bytes);
        overrides_.erase(it);
        return never ? ReplyAction::withhold : ReplyAction::replace;
    }
    for (const Override& reply : bench_replies_) {
        std::string canonical;
        if (!device.canonical_query(reply.command, canonical) || canonical != query) continue;
        bytes = reply.bytes;
        return reply.never ? ReplyAction::withhold : ReplyAction::replace;
    }
    auto identification = identifications_.find(device.resource());
    if (query == "*IDN?" && identification != identifications_.end()) {
        bytes.assign(identification->second.begin(), identification->second.end());
        bytes.push_back('\n');
        return ReplyAction::replace;
    }
    return ReplyAction::own;
}

}  // namespace visasim
