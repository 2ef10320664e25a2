// The state of the simulated VISA library as a whole: bus, sessions, reply overrides and the command log,
// with the lock, fault switches and call log of every simulated driver, which every VISA call and every
// control call holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../core/bench.h"
#include "../core/call_guard.h"
#include "../core/call_log.h"
#include "locks.h"
#include "sessions.h"
#include "usb_bus.h"

namespace visasim {

class Simulator : public simcore::DriverCore {
public:
    static Simulator& instance();

    // Signalled whenever what a waiting call waits for may have come: an instrument's response, a lock
    // given up, an instrument done with its work, an instrument gone.
    std::condition_variable output_ready;

    UsbBus bus;
    SessionTable sessions;
    LockTable locks;
    ViUInt32 timeout_ms = VISASIM_DEFAULT_TIMEOUT_MS;
    // Texts that viStatusDesc gives instead of its own, by status.
    std::map<ViStatus, std::string> status_texts;

    struct CommandRecord {
        std::string message;
        std::vector<std::uint8_t> reply;
    };
    // Every program message that reached an instrument with the reply it sent, bounded like the call log.
    simcore::BoundedLog<CommandRecord> commands;

    // All below: the caller holds mutex.
    // The bus of VISASIM_INSTRUMENTS, with what INSTRUMENT_BENCH adds; or, when INSTRUMENT_REPLAY names a
    // recording, an empty bus and the bridges' calls answered from the recording (INSTRUMENT_BENCH is not
    // read; a replay under way goes on, see replay::start); or every call refused when either is not valid.
    void reset();
    void refuse_replay(const std::string& why) override { refuse_bench(why); }
    int attach(const std::string& model, const std::string& serial, std::string& resource);
    void override_reply(const std::string& command, std::vector<std::uint8_t> bytes, bool never);
    // What a session sends, run by its instrument; the session's I/O timeout is what a slow instrument's
    // reply (the bench's reply_ms) must come within or not at all. lock is the caller's hold on mutex: it is
    // given up while the instrument is busy with another session's message, and while it works on this
    // one's, so that a slow instrument holds up only the sessions that wait for it.
    ViStatus send(std::unique_lock<std::mutex>& lock, const Session& session, const std::uint8_t* data,
                  std::size_t size, bool end);

private:
    Simulator();
    // Whether VISASIM_INSTRUMENTS lists the models attached at load and by reset (else the default bench's
    // USB instruments are); models in the letter case the bus knows them by, or error set to the refusal
    // of a model it does not know.
    static bool listed_at_start(std::vector<std::string>& models, std::string& error);
    // Attaches each instrument of a bench with its serial, identification and signals, after those attached.
    void attach_all(const std::vector<simcore::bench::UsbInstrument>& instruments);
    // Builds the bench of a bench file; empty, or the refusal with nothing built.
    std::string build(const simcore::bench::Bench& bench);
    void refuse_bench(const std::string& error);
    ReplyAction policy(const Instrument& device, const std::string& query, std::vector<std::uint8_t>& bytes);

    struct Override {
        std::string command;
        std::vector<std::uint8_t> bytes;
        bool never;
    };
    std::vector<Override> overrides_;
    // What the bench file says of replies: for every query, not once as an override.
    std::vector<Override> bench_replies_;
    std::map<std::string, std::string> identifications_;  // by resource name
    ViUInt32 reply_ms_ = 0;
    // The I/O timeout of the session whose message an instrument is running, while send runs it.
    ViUInt32 sender_timeout_ms_ = VISASIM_DEFAULT_TIMEOUT_MS;
    // How long the instrument takes over what send runs, summed over its queries.
    std::uint64_t work_ms_ = 0;
};

}  // namespace visasim
