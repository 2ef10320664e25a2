// The control interface of visasim.h.
#include <cstdio>
#include <cstring>

#include "simulator.h"
#include "status.h"
#include "visasim.h"

using visasim::Simulator;

namespace {

// Runs body on the simulator under its lock; failure (for an allocation that failed) if it throws.
template <class Result = int, class Body>
Result locked(Body body, Result failure = -1) noexcept {
    // Result follows the type of failure. The two count calls pass size_t{0}, so a failure there
    // reads as an empty log, while the others report -1.
    return simcore::control_call(&Simulator::instance, failure, body);
}

// Copies size bytes at most, terminating when room is left.
void copy_out(const void* data, std::size_t length, void* out, std::size_t size) {
    // A null or zero-sized buffer is no error. Callers store the full length before they copy, so
    // a first call without a buffer can ask how much room is needed.
    if (out == nullptr || size == 0) return;
    std::size_t n = length < size ? length : size;
    if (n > 0) std::memcpy(out, data, n);
    // An exact fit gets no terminator: 4 bytes into a size of 4 fill it, while a size of 5 takes a
    // zero at index 4. Readers must therefore go by the reported length.
    if (length < size) static_cast<char*>(out)[length] = '\0';
}

}  // namespace

extern "C" {

void SIM_CONTROL_CALL visasim_reset(void) {
    locked([](Simulator& sim) {
        sim.reset();
        // Wakes the threads waiting on output_ready, so that they look again at a state that has
        // just changed under them.
        sim.output_ready.notify_all();
        return 0;
    });
}

void SIM_CONTROL_CALL visasim_detach_all(void) {
    locked([](Simulator& sim) {
        sim.bus.detach_all();
        sim.output_ready.notify_all();
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_attach(const char* model, const char* serial, char* resource, size_t size) {
    if (model == nullptr || serial == nullptr || resource == nullptr) return -1;
    return locked([&](Simulator& sim) {
        std::string name;
        // The name is checked for room before the instrument goes on the bus.
        std::string probe = std::string("USB0::0x0000::0x0000::") + serial + "::INSTR";
        // Just the length of the probe counts, plus one for the terminator. A serial of 4
        // characters gives 22 + 4 + 7 = 33, so size must be at least 34. Checking first means that
        // a refusal leaves nothing attached.
        if (probe.size() + 1 > size) return -3;
        int result = sim.attach(model, serial, name);
        if (result != 0) return result;
        // The terminator is copied as part of the data, so the name ends in a zero even when it
        // fills the buffer exactly.
        copy_out(name.c_str(), name.size() + 1, resource, size);
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_detach(const char* resource) {
    // Null counts as a name that is not attached, hence 0 and not an error.
    if (resource == nullptr) return 0;
    return locked([&](Simulator& sim) {
        bool detached = sim.bus.detach(resource);
        sim.output_ready.notify_all();
        return detached ? 1 : 0;
    });
}

int SIM_CONTROL_CALL visasim_fail_call(const char* function, ViStatus status, int nth) {
    if (function == nullptr) return -1;
    return locked([&](Simulator& sim) { return sim.faults.fail(function, status, nth) ? 0 : -1; });
}

void SIM_CONTROL_CALL visasim_clear_faults(void) {
    locked([](Simulator& sim) {
        sim.faults.clear();
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_override_reply(const char* command, const unsigned char* bytes, size_t count) {
    // Null bytes are accepted with a count of 0, which sets an empty reply. That differs from no
    // reply at all, which visasim_never_reply sets.
    if (command == nullptr || *command == '\0' || (bytes == nullptr && count > 0)) return -1;
    return locked([&](Simulator& sim) {
        // The vector copies the bytes, so the caller may release its own after the call.
        sim.override_reply(command, std::vector<std::uint8_t>(bytes, bytes + count), false);
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_never_reply(const char* command) {
    if (command == nullptr || *command == '\0') return -1;
    return locked([&](Simulator& sim) {
        sim.override_reply(command, {}, true);
        return 0;
    });
}

void SIM_CONTROL_CALL visasim_set_timeout(ViUInt32 ms) {
    locked([&](Simulator& sim) {
        sim.timeout_ms = ms;
        sim.sessions.set_timeout(ms);
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_query(const char* resource, const char* command, unsigned char* reply, size_t size,
                                   size_t* length) {
    if (resource == nullptr || command == nullptr) return -1;
    return locked([&](Simulator& sim) {
        auto device = sim.bus.find(resource);
        if (!device) return -1;
        std::vector<std::uint8_t> response;
        // A command without an answer gives 1, apart from the -1 for an unknown resource. The
        // length becomes 0 and reply is left untouched.
        if (!device->query_direct(command, response)) {
            if (length != nullptr) *length = 0;
            return 1;
        }
        // One trailing newline is dropped as the end of the message: "1.5\n" is reported with
        // length 3.
        if (!response.empty() && response.back() == '\n') response.pop_back();
        // This is the full length even when size is smaller, so a caller can tell that its copy
        // was cut.
        if (length != nullptr) *length = response.size();
        copy_out(response.data(), response.size(), reply, size);
        return 0;
    });
}

size_t SIM_CONTROL_CALL visasim_call_count(void) {
    return locked([](Simulator& sim) { return sim.log.count(); }, size_t{0});
}

int SIM_CONTROL_CALL visasim_call(size_t index, char* line, size_t size, size_t* length, ViStatus* status) {
    return locked([&](Simulator& sim) {
        // The entry belongs to the log, so its pointer must not outlive the lock. That is why the
        // line is copied out inside the body.
        const simcore::CallLog::Entry* entry = sim.log.entry(index);
        if (entry == nullptr) return -1;
        if (length != nullptr) *length = entry->line.size();
        if (status != nullptr) *status = entry->status;
        copy_out(entry->line.data(), entry->line.size(), line, size);
        return 0;
    });
}

size_t SIM_CONTROL_CALL visasim_command_count(void) {
    return locked([](Simulator& sim) { return sim.commands.count(); }, size_t{0});
}

int SIM_CONTROL_CALL visasim_command(size_t index, char* text, size_t size, size_t* length) {
    return locked([&](Simulator& sim) {
        const Simulator::CommandRecord* record = sim.commands.entry(index);
        if (record == nullptr) return -1;
        // A message may hold zero bytes, so its end is known from this length and not from a
        // terminator.
        if (length != nullptr) *length = record->message.size();
        copy_out(record->message.data(), record->message.size(), text, size);
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_reply(size_t index, unsigned char* bytes, size_t size, size_t* length) {
    return locked([&](Simulator& sim) {
        const Simulator::CommandRecord* record = sim.commands.entry(index);
        if (record == nullptr) return -1;
        if (length != nullptr) *length = record->reply.size();
        copy_out(record->reply.data(), record->reply.size(), bytes, size);
        return 0;
    });
}

void SIM_CONTROL_CALL visasim_clear_logs(void) {
    locked([](Simulator& sim) {
        // Both logs are emptied under one lock, so no other control call finds one cleared and the
        // other not. Indexes obtained earlier no longer hold.
        sim.log.clear();
        sim.commands.clear();
        return 0;
    });
}

void SIM_CONTROL_CALL visasim_status_text(ViStatus status, char text[256]) {
    if (text == nullptr) return;
    locked([&](Simulator& sim) {
        // A text set through visasim_set_status_text takes precedence over the built-in one. It is
        // cut to 255 characters to leave room for the terminator.
        auto custom = sim.status_texts.find(status);
        if (custom == sim.status_texts.end()) visasim::status_text(status, text);
        else std::snprintf(text, 256, "%s", custom->second.c_str());
        return 0;
    });
}

int SIM_CONTROL_CALL visasim_set_status_text(ViStatus status, const char* text) {
    if (text == nullptr) return -1;
    return locked([&](Simulator& sim) {
        // A second text for the same status replaces the first.
        sim.status_texts[status] = text;
        return 0;
    });
}

}  // extern "C"
