// A virtual instrument on the simulated USB bus: receives program messages, answers them with response
// messages in its output queue, and parses IEEE 488.2 program headers against its own command table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace visasim {

// One command of an instrument's table. Each node of header is written with its short form in upper
// case and the rest of its long form in lower case ("HORizontal:RECOrdlength"); a trailing '#' takes a
// numeric suffix ("CH#", "CHANnel#").
struct CommandEntry {
    const char* header;
    int id;
};

// One program message unit as parsed.
struct Unit {
    int id = -1;
    bool query = false;
    std::vector<int> suffixes;  // one per '#' node; -1 when the unit gave none
    std::string canonical;      // long forms, e.g. "SELECT:CH1" (no leading colon, no '?')
    std::string arguments;      // the text after the header, trimmed
    std::string text;           // the unit as received
};

enum class ReplyAction { own, replace, withhold };

// What the test harness wants instead of the instrument's own response to a query (canonical + "?").
class Instrument;
using ReplyPolicy = std::function<ReplyAction(const Instrument&, const std::string& query, std::vector<std::uint8_t>& bytes)>;
// Told every program message that was run, with the response sent for it (empty: none).
using MessageLog = std::function<void(const std::string& message, const std::vector<std::uint8_t>& response)>;

class Instrument {
public:
    explicit Instrument(std::string resource) : resource_(std::move(resource)) {}
    virtual ~Instrument() = default;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    const std::string& resource() const { return resource_; }
    virtual const char* model() const = 0;

    // Host to device: a message ends at a newline or at END.
    void receive(const std::uint8_t* data, std::size_t size, bool end);
    // Device to host: the oldest response message, END on its last byte. False when none is queued.
    bool take_response(std::vector<std::uint8_t>& bytes);
    // Device clear: pending input and the output queue are dropped.
    void clear();
    // Back to the state of power-up.
    virtual void power_up() = 0;

    // Runs message as if received, but answers here: no output queue, no policy, no log. False when the
    // instrument sends no response.
    bool query_direct(const std::string& message, std::vector<std::uint8_t>& response);
    // The canonical form ("CURVE?") of a query header written in any form the instrument accepts.
    bool canonical_query(const std::string& header, std::string& canonical) const;

    void set_policy(ReplyPolicy policy) { policy_ = std::move(policy); }
    void set_log(MessageLog log) { log_ = std::move(log); }

protected:
    struct Reply {
        std::string text;       // the value (and for headers the derived class adds them)
        bool withheld = false;  // the instrument sends nothing for this message
    };

    virtual const std::vector<CommandEntry>& commands() const = 0;
    // Tektronix accepts any truncation of a keyword down to its short form; SCPI only the two forms.
    virtual bool truncation() const = 0;
    // A '#' node without digits: its value (SCPI: 1) or -1 when the suffix is required.
    virtual int default_suffix() const = 0;
    virtual void execute(const Unit& unit, Reply& reply) = 0;
    virtual void undefined_header(const Unit& unit) = 0;
    // A new message came while a response was unread: the response is lost.
    virtual void query_interrupted() = 0;

    // Whether word names the enumeration value written as pattern ("RIBinary"), by the keyword rules.
    bool keyword(const std::string& pattern, const std::string& word) const;

private:
    bool resolve(const std::vector<std::string>& nodes, Unit& unit) const;
    bool parse_header(const std::string& header, const std::vector<std::string>& path, Unit& unit,
                      std::vector<std::string>& resolved) const;
    // Runs one message; true with response filled when something is to be sent.
    bool run(const std::string& message, bool harnessed, std::vector<std::uint8_t>& response);
    void complete_message();

    std::string resource_;
    std::string input_;
    bool input_overflow_ = false;
    std::deque<std::vector<std::uint8_t>> output_;
    ReplyPolicy policy_;
    MessageLog log_;
};

// Splits a comma-separated argument list, each trimmed.
std::vector<std::string> split_arguments(const std::string& arguments);
// A decimal number (NRf) as a whole argument.
bool parse_number(const std::string& text, double& value);
std::string upper(std::string text);

}  // namespace visasim
