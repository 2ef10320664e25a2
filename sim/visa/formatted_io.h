// VISA formatted I/O of one session: the printf-style formatter, the scanf-style parser, and the
// session's write and read buffers. No device or session knowledge here: the write buffer hands what it
// sends to a sink, the read buffer asks a source for more bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "visasim.h"

namespace visasim {

// The fixed bound of "%t" and "%s" targets, terminator included: the size of the bridges' buffers.
constexpr std::size_t kTextLimit = 256;

// The write buffer sends on its own once it holds this many bytes (VI_FLUSH_WHEN_FULL).
constexpr std::size_t kWriteBufferSize = 4096;

// Output of the formatter: the text, and the offsets just after each newline that the format itself
// wrote (each one ends a message: the END indicator goes with it).
struct FormattedText {
    std::string text;
    std::vector<std::size_t> ends;
};

// Formats format with the arguments in *args (consumed in order, so that a caller can go on reading
// *args after it). VI_ERROR_INV_FMT for a malformed directive, VI_ERROR_NSUP_FMT for one this library
// does not write, VI_ERROR_USER_BUF for a null "%s" argument.
ViStatus format_text(const char* format, va_list* args, FormattedText& out);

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

// Parses the buffer (refilled through refill when it runs dry) by format, storing through the targets in
// *args. Returns VI_SUCCESS, VI_SUCCESS_MAX_CNT when a block filled its whole capacity, the refill's
// failure, VI_ERROR_INV_FMT for a malformed format or an input that a directive cannot convert (a block
// header out of rule among them), VI_ERROR_NSUP_FMT for a directive this library does not read, or
// VI_ERROR_USER_BUF for a null target. When END has been read before the format is done, the rest of the
// format is not matched and its targets are left untouched.
ViStatus scan_text(const char* format, va_list* args, ReadBuffer& buffer, const Refill& refill);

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
