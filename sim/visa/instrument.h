// A virtual instrument on the simulated USB bus: receives program messages, answers them with response
// messages in its output queue, and runs each program message unit through its table of commands. The
// IEEE 488.2 common commands (*IDN?, *RST, *CLS, *ESR?, *ESE, *SRE, *STB?, *OPC, *WAI) and the error/event queue are the same for
// every instrument and live here; an instrument adds its own commands and says how it words its errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "event_queue.h"
#include "inputs.h"
#include "models.h"

namespace visasim {

// One program message unit as parsed.
struct Unit {
    bool query = false;
    std::vector<int> suffixes;            // one per '#' node; -1 when the unit gave none
    std::string canonical;                // long forms, e.g. "SELECT:CH1" (no leading colon, no '?')
    std::vector<std::string> parameters;  // the text after the header, split at commas, each trimmed
    std::string text;                     // the unit as received

    // The first parameter, or an empty text when there is none.
    std::string first() const { return parameters.empty() ? std::string() : parameters[0]; }
};

// What an instrument sends for one query unit.
struct Reply {
    std::string text;       // the value (and for headers the instrument adds them)
    bool withheld = false;  // the instrument sends nothing for this message
};

enum class ReplyAction { own, replace, withhold };

// What the test harness wants instead of the instrument's own response to a query (canonical + "?").
class Instrument;
using ReplyPolicy = std::function<ReplyAction(const Instrument&, const std::string& query, std::vector<std::uint8_t>& bytes)>;
// Told every program message that was run, with the response sent for it (empty: none).
using MessageLog = std::function<void(const std::string& message, const std::vector<std::uint8_t>& response)>;

class Instrument {
public:
    // model: its row of the model table; event_capacity: how many events the error/event queue holds.
    Instrument(const UsbModel& model, std::string resource, std::string serial, std::size_t event_capacity);
    virtual ~Instrument() = default;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    const std::string& resource() const { return resource_; }

    // Host to device: a message ends at a newline or at END.
    void receive(const std::uint8_t* data, std::size_t size, bool end);
    // Device to host: the oldest response message, END on its last byte. False when none is queued.
    bool take_response(std::vector<std::uint8_t>& bytes);
    // Device clear: pending input, the output queue and the response being worked on are dropped.
    void clear();

    // A slow instrument is still working on the message it has run: its response is held back from the
    // output queue until finish_work with the number that hold_output gave (never 0), and a device clear
    // in between drops it. Messages reach an instrument one at a time, so a sender waits while work() is
    // not 0.
    unsigned hold_output();
    unsigned work() const { return work_; }
    void finish_work(unsigned work);
    // Back to the state of power-up: the settings that *RST gives, the event queue and its register empty,
    // nothing pending.
    void power_up();

    // The IEEE 488.2 status byte: MAV (16) while a response waits in the output queue, ESB (32) while an
    // enabled bit of the standard event register is set, MSS (64) while an enabled bit of the rest is.
    int status_byte() const;
    // Whether a response message waits in the output queue.
    bool response_waiting() const { return !output_.empty(); }

    // What a VISA session tells of the instrument: its maker's and its model's names, from its row.
    std::string manufacturer_name() const { return model_.manufacturer; }
    std::string model_name() const { return model_.model_name; }

    // Connects the inputs to what inputs carries; from the next acquisition on, the records show it.
    virtual void connect(const Inputs& inputs) { (void)inputs; }

    // Runs message as if received, but answers here: no output queue, no policy, no log. False when the
    // instrument sends no response.
    bool query_direct(const std::string& message, std::vector<std::uint8_t>& response);
    // The canonical form ("CURVE?") of a query header written in any form the instrument accepts.
    bool canonical_query(const std::string& header, std::string& canonical) const;

    void set_policy(ReplyPolicy policy) { policy_ = std::move(policy); }
    void set_log(MessageLog log) { log_ = std::move(log); }

protected:
    // The errors that the common part of an instrument finds; each instrument words them its own way.
    enum class Error {
        undefined_header,   // no such header, or the query form of one that is set only
        query_only,         // the set form of a header that is query only
        illegal_parameter,  // a parameter the command cannot take
        data_out_of_range,  // a number outside the range the command takes
        query_interrupted,  // a new message came while a response was unread: the response is lost
    };

    // One command of an instrument's table: its header, each node written with its short form in upper
    // case and the rest of its long form in lower case ("HORizontal:RECOrdlength"), a trailing '#' taking a
    // numeric suffix ("CH#", "CHANnel#"); and the member function that runs a unit of it.
    template <class Device>
    struct Command {
        const char* header;
        void (Device::*run)(const Unit& unit, Reply& reply);
    };

    // Adds an instrument's own commands to its table, after the common commands.
    template <class Device, std::size_t N>
    void add_commands(const Command<Device> (&table)[N]) {
        Device* device = static_cast<Device*>(this);
        for (const Command<Device>& command : table) {
            auto run = command.run;
            add_command(command.header, [device, run](const Unit& unit, Reply& reply) { (device->*run)(unit, reply); });
        }
    }

    // Tektronix accepts any truncation of a keyword down to its short form; SCPI only the two forms.
    virtual bool truncation() const = 0;
    // A '#' node without digits: its value (SCPI: 1) or -1 when the suffix is required.
    virtual int default_suffix() const = 0;
    // The reply to *IDN?, from its row and serial.
    std::string identification() const { return model_.idn_before + serial_ + model_.idn_after; }
    // *RST: the settings of power-up; the event queue and its register stay as they are.
    virtual void reset() = 0;
    // The event that the instrument queues for error, found in unit.
    virtual Event event_for(Error error, const Unit& unit) const = 0;
    // An integer reply in the instrument's form (NR1).
    virtual std::string integer_reply(long value) const { return std::to_string(value); }

    void report(Error error, const Unit& unit);
    void report(int code, std::string text) { events_.report(code, std::move(text)); }
    // For a handler: true for a query; for the set form, false after reporting Error::query_only.
    bool require_query(const Unit& unit);
    // For a handler: true for the set form; for a query, false after reporting Error::undefined_header.
    bool require_set(const Unit& unit);
    EventQueue& events() { return events_; }

    // Whether word names the enumeration value written as pattern ("RIBinary"), by the keyword rules.
    bool keyword(const std::string& pattern, const std::string& word) const;

private:
    using Handler = std::function<void(const Unit& unit, Reply& reply)>;
    struct Entry {
        std::vector<std::string> patterns;  // the header's nodes
        Handler run;
    };

    void add_command(const char* header, Handler run);
    const Entry* resolve(const std::vector<std::string>& nodes, Unit& unit) const;
    const Entry* parse_header(const std::string& header, const std::vector<std::string>& path, Unit& unit,
                              std::vector<std::string>& resolved) const;
    // Runs one message; true with response filled when something is to be sent.
    bool run(const std::string& message, bool harnessed, std::vector<std::uint8_t>& response);
    void complete_message();

    void identify(const Unit& unit, Reply& reply);
    void reset_command(const Unit& unit, Reply& reply);
    void clear_status(const Unit& unit, Reply& reply);
    void event_status(const Unit& unit, Reply& reply);
    void operation_complete(const Unit& unit, Reply& reply);
    void event_enable(const Unit& unit, Reply& reply);
    void service_enable(const Unit& unit, Reply& reply);
    void status_query(const Unit& unit, Reply& reply);
    void wait_to_continue(const Unit& unit, Reply& reply);
    // *ESE and *SRE: a mask of 0 to 255; the query gives it.
    void mask_command(const Unit& unit, Reply& reply, int& mask);

    const UsbModel& model_;
    std::string resource_;
    std::string serial_;
    std::vector<Entry> commands_;
    EventQueue events_;
    int event_enable_ = 0;
    int service_enable_ = 0;
    std::string input_;
    bool input_overflow_ = false;
    std::deque<std::vector<std::uint8_t>> output_;
    std::deque<std::vector<std::uint8_t>> held_;
    unsigned work_ = 0;
    unsigned last_work_ = 0;
    ReplyPolicy policy_;
    MessageLog log_;
};

// A decimal number (NRf) as a whole parameter.
bool parse_number(const std::string& text, double& value);
std::string upper(std::string text);

}  // namespace visasim
