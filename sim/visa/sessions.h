// VISA sessions: resource manager sessions, find lists and instrument sessions, under their handles.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formatted_io.h"
#include "instrument.h"

namespace visasim {

struct Session {
    enum class Kind { resource_manager, find_list, instrument };

    Kind kind = Kind::resource_manager;
    ViUInt32 handle = 0;
    ViUInt32 owner = 0;  // the resource manager session it was opened through

    // Find list: its matches, and the one that viFindNext gives next.
    std::vector<std::string> matches;
    std::size_t next_match = 1;

    // Instrument session.
    std::shared_ptr<Instrument> device;
    ReadBuffer read;
    WriteBuffer write;
    int read_mode = VI_FLUSH_ON_ACCESS;
    int write_mode = VI_FLUSH_WHEN_FULL;
    ViUInt32 timeout_ms = VISASIM_DEFAULT_TIMEOUT_MS;
    // Basic I/O: the rest of a response message that viRead has begun, and the session's I/O settings.
    ReadBuffer raw;
    ViUInt8 termchar = 0x0A;
    bool termchar_enabled = false;
    bool send_end = true;
    bool suppress_end = false;
    ViUInt16 io_protocol = VI_PROT_NORMAL;
    ViUInt32 read_buffer_size = 4096;
};

class SessionTable {
public:
    // Handles count up from 1 and are never given twice in the life of the library (a reset included),
    // so that a stale handle always fails.
    std::shared_ptr<Session> open(Session::Kind kind, ViUInt32 owner);
    // Null for 0, unknown and closed handles.
    std::shared_ptr<Session> find(ViUInt32 handle) const;
    // Closing a resource manager session closes everything opened through it; the handles closed are
    // added to closed.
    bool close(ViUInt32 handle, std::vector<ViUInt32>& closed);
    void close_all() { sessions_.clear(); }
    void set_timeout(ViUInt32 ms);

private:
    std::map<ViUInt32, std::shared_ptr<Session>> sessions_;
    ViUInt32 next_ = 1;
};

}  // namespace visasim
