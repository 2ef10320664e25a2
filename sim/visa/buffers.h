// The formatted-I/O buffers of one session: the read buffer that the scanner takes replies out of, and the
// write buffer that the formatter's text goes through to the device, in its operation mode. No device or
// session knowledge here: the write buffer hands what it sends to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "formatting.h"
#include "visasim.h"

namespace visasim {

// The write buffer sends on its own once it holds this many bytes (VI_FLUSH_WHEN_FULL), unless viSetBuf
// gives it another size.
constexpr std::size_t write_buffer_size = 4096;

// Bytes received from the device: one response message at a time, END on its last byte.
struct ReadBuffer {
    std::vector<std::uint8_t> data;
    std::size_t pos = 0;
    bool end = false;  // the last byte of data carries END

    bool exhausted() const { return pos >= data.size(); }
    void discard() {
        data.clear();
        pos = 0;
        end = false;
    }
};

// Puts the next response message into an exhausted buffer, waiting as long as the session's timeout;
// VI_ERROR_TMO when none comes.
using Refill = std::function<ViStatus(ReadBuffer&)>;

// How a basic-I/O read ends besides at its count.
struct ReadRules {
    std::uint8_t termchar = 0x0A;
    bool termchar_enabled = false;  // a read ends after the termination character
    bool suppress_end = false;      // a read goes on past END
};

// Reads up to count bytes out of buffer (refilled through refill when it runs dry) into out, done the
// number stored on every path. VI_SUCCESS after a byte with END, VI_SUCCESS_TERM_CHAR after the
// termination character, VI_SUCCESS_MAX_CNT after count bytes with more to come; the refill's failure.
ViStatus read_bytes(ReadBuffer& buffer, const Refill& refill, const ReadRules& rules, std::uint8_t* out,
                    std::size_t count, std::size_t& done);

// Sends bytes to the device; end marks the end of a message.
using Sink = std::function<ViStatus(const std::uint8_t* data, std::size_t size, bool end)>;

// The write buffer and its operation mode.
class WriteBuffer {
public:
    // Appends a formatted text, sending as the mode requires: at every END and whenever the buffer is
    // full (VI_FLUSH_WHEN_FULL), and besides at the end of the call (VI_FLUSH_ON_ACCESS).
    ViStatus write(const FormattedText& text, int mode, const Sink& sink);
    // Sends what is buffered, with END on its last byte (nothing when empty).
    ViStatus flush(const Sink& sink);
    void discard() { pending_.clear(); }
    std::size_t size() const { return pending_.size(); }
    void set_capacity(std::size_t capacity) { capacity_ = capacity == 0 ? 1 : capacity; }
    std::size_t capacity() const { return capacity_; }

private:
    ViStatus send(bool end, const Sink& sink);
    std::vector<std::uint8_t> pending_;
    std::size_t capacity_ = write_buffer_size;
};

}  // namespace visasim
