#include "buffers.h"

namespace visasim {

ViStatus WriteBuffer::send(bool end, const Sink& sink) {
    ViStatus status = sink(pending_.data(), pending_.size(), end);
    pending_.clear();
    return status;
}

ViStatus WriteBuffer::write(const FormattedText& text, int mode, const Sink& sink) {
    std::size_t next_end = 0;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        pending_.push_back(static_cast<std::uint8_t>(text.text[i]));
        if (next_end < text.ends.size() && text.ends[next_end] == i + 1) {
            ++next_end;
            ViStatus status = send(true, sink);
            if (status < 0) return status;
        } else if (pending_.size() >= write_buffer_size) {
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

}  // namespace visasim
