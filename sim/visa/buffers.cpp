/*
 * Moves bytes between a session's buffers and its device, which is reached through two callbacks,
 * the sink for writing and the refill for reading. Written text gathers in pending_ until a
 * message end, a full buffer or a flush sends it. Reading takes one byte at a time and refills
 * when the buffer is exhausted.
 */
#include "buffers.h"

namespace visasim {

ViStatus WriteBuffer::send(bool end, const Sink& sink) {
    // The sink may wait for a slow instrument with the library's lock given up: what the session buffers
    // in the meantime stays for the next send.
    std::vector<std::uint8_t> bytes;
    // The swap empties pending_ before the sink runs, so bytes whose sending fails are not sent
    // again.
    bytes.swap(pending_);
    return sink(bytes.data(), bytes.size(), end);
}

ViStatus WriteBuffer::write(const FormattedText& text, int mode, const Sink& sink) {
    std::size_t next_end = 0;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        pending_.push_back(static_cast<std::uint8_t>(text.text[i]));
        // An end is the count of bytes up to it: 3 fires after the byte at index 2. The ends must
        // ascend, since next_end moves on at a match.
        if (next_end < text.ends.size() && text.ends[next_end] == i + 1) {
            ++next_end;
            ViStatus status = send(true, sink);
            if (status < 0) return status;
        } else if (pending_.size() >= capacity_) {
            ViStatus status = send(false, sink);
            if (status < 0) return status;
        }
    }
    if (mode == VI_FLUSH_ON_ACCESS) return flush(sink);
    return VI_SUCCESS;
}

ViStatus WriteBuffer::flush(const Sink& sink) {
    if (pending_.empty()) return VI_SUCCESS;
    return send(true, sink);
}

ViStatus read_bytes(ReadBuffer& buffer, const Refill& refill, const ReadRules& rules, std::uint8_t* out,
                    std::size_t count, std::size_t& done) {
    done = 0;
    while (done < count) {
        if (buffer.exhausted()) {
            buffer.discard();
            ViStatus status = refill(buffer);
            // A refill that succeeds without bytes would otherwise loop forever.
            if (status >= 0 && buffer.exhausted()) status = VI_ERROR_IO;
            if (status < 0) return status;
        }
        bool end = buffer.end && buffer.pos + 1 == buffer.data.size();
        std::uint8_t c = buffer.data[buffer.pos++];
        out[done++] = c;
        // END is tested first, so a termination character carrying END gives VI_SUCCESS.
        if (end && !rules.suppress_end) return VI_SUCCESS;
        if (rules.termchar_enabled && c == rules.termchar) return VI_SUCCESS_TERM_CHAR;
    }
    return VI_SUCCESS_MAX_CNT;
}

}  // namespace visasim
