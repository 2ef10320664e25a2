// The state of the simulated VISA library as a whole: bus, sessions, faults, reply overrides and logs,
// guarded by one mutex that every VISA call and every control call holds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sessions.h"
#include "usb_bus.h"

namespace visasim {

class Simulator {
public:
    static Simulator& instance();

    std::mutex mutex;
    // Signalled whenever an instrument may have queued a response.
    std::condition_variable output_ready;

    UsbBus bus;
    SessionTable sessions;
    ViUInt32 timeout_ms = VISASIM_DEFAULT_TIMEOUT_MS;
    // Texts that viStatusDesc gives instead of its own, by status.
    std::map<ViStatus, std::string> status_texts;

    struct CallRecord {
        std::string line;
        ViStatus status;
    };
    struct CommandRecord {
        std::string message;
        std::vector<std::uint8_t> reply;
    };
    std::vector<CallRecord> calls;
    std::vector<CommandRecord> commands;

    // All below: the caller holds mutex.
    void reset();
    // The models attached at load and by reset, from VISASIM_INSTRUMENTS (default: TDS2012, MSO7104).
    static std::vector<std::string> attached_at_start();
    int attach(const std::string& model, const std::string& serial, std::string& resource);
    bool fail_call(const std::string& function, ViStatus status, int nth);
    void clear_faults() { faults_.clear(); }
    // Counts a call of function; true with the status to return when a fault fires.
    bool fault(const char* function, ViStatus& status);
    void override_reply(const std::string& command, std::vector<std::uint8_t> bytes, bool never);

private:
    Simulator();
    ReplyAction policy(const Instrument& device, const std::string& query, std::vector<std::uint8_t>& bytes);

    struct Fault {
        std::string function;
        ViStatus status;
        int nth;
        int calls;
    };
    struct Override {
        std::string command;
        std::vector<std::uint8_t> bytes;
        bool never;
    };
    std::vector<Fault> faults_;
    std::vector<Override> overrides_;
};

}  // namespace visasim
