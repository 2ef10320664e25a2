// The simulated VISA's formatted input on its own: each directive that the bridges read with, over
// arbitrary replies split into response messages, scanned one or more times out of the same buffer as
// a read buffer that is not flushed between reads. Every target is a heap block of exactly its size, so
// that a write past it shows.
#include <stdarg.h>
#include <string.h>

#include <memory>

#include "../../sim/visa/formatted_io.h"
#include "harness.h"

namespace {

ViStatus scan(visasim::ReadBuffer& buffer, const visasim::Refill& refill, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = visasim::scan_text(format, &args, buffer, refill);
    va_end(args);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t directive = in.u8();
    int32_t capacity = in.size();
    int scans = 1 + in.u8() % 4;
    size_t message_count = 1 + in.u8() % 3;
    std::vector<fuzz::Bytes> messages;
    for (size_t i = 0; i + 1 < message_count; ++i) messages.push_back(in.chunk());
    messages.push_back(in.rest());

    size_t next = 0;
    visasim::ReadBuffer buffer;
    visasim::Refill refill = [&](visasim::ReadBuffer& into) -> ViStatus {
        if (next == messages.size()) return VI_ERROR_TMO;
        into.data = messages[next++];
        into.pos = 0;
        into.end = true;
        return VI_SUCCESS;
    };

    for (int s = 0; s < scans; ++s) {
        ViStatus status = VI_SUCCESS;
        switch (directive % 6) {
            case 0: {
                std::unique_ptr<ViInt32> value(new ViInt32(0));
                status = scan(buffer, refill, "%ld", value.get());
                break;
            }
            case 1: {
                std::unique_ptr<float> value(new float(0));
                status = scan(buffer, refill, "%f", value.get());
                break;
            }
            case 2: {
                std::unique_ptr<char> value(new char(0));
                status = scan(buffer, refill, "%c", value.get());
                break;
            }
            case 3: {
                std::unique_ptr<double[]> values(new double[10]());
                status = scan(buffer, refill, "%,10lf\n", values.get());
                break;
            }
            case 4: {
                // The capacity as the caller gives it, and a buffer of exactly that many bytes.
                size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
                if (room > 1 << 16) room = 1 << 16;
                ViInt32 count = capacity > 0 ? static_cast<ViInt32>(room) : capacity;
                std::unique_ptr<uint8_t[]> bytes(new uint8_t[room > 0 ? room : 1]);
                bool fresh = s == 0 && messages.size() == 1;
                status = scan(buffer, refill, "%#b\n", &count, bytes.get());
                fuzz::require(count >= 0 && static_cast<size_t>(count) <= room, "a block count beyond the capacity",
                              std::to_string(count) + " into " + std::to_string(room));
                if (status == VI_SUCCESS_MAX_CNT) fuzz::require(static_cast<size_t>(count) == room, "full, but not filled");
                fuzz::Bytes stored;
                if (fresh && status >= 0) {
                    fuzz::require(fuzz::referenceBlock(messages[0], room, &stored), "a block read from what is no block");
                    fuzz::require(stored.size() == static_cast<size_t>(count) && (stored.empty() || memcmp(stored.data(), bytes.get(), stored.size()) == 0),
                                  "the block's bytes are not the data of the reply");
                }
                break;
            }
            default: {
                std::unique_ptr<char[]> text(new char[visasim::text_limit]);
                memset(text.get(), 0x55, visasim::text_limit);
                status = scan(buffer, refill, "%t", text.get());
                if (status >= 0) fuzz::require(memchr(text.get(), 0, visasim::text_limit) != nullptr, "%t left its text unterminated");
                break;
            }
        }
        if (status < 0) break;
    }
    return 0;
}
