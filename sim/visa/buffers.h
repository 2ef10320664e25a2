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

// The write buffer sends on its own once it holds this many bytes (VI_FLUSH_WHEN_FULL).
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

private:
    ViStatus send(bool end, const Sink& sink);
    std::vector<std::uint8_t> pending_;
};

}  // namespace visasim
