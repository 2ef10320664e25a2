// The locks that sessions hold on instruments: at most one session holds an exclusive lock on an
// instrument, any number share a shared lock under its key; locks nest. An instrument that is locked
// serves only the sessions that hold a lock on it.
#pragma once

#include <map>
#include <string>

#include "visasim.h"

namespace visasim {

class Instrument;

class LockTable {
public:
    enum class Outcome { granted, nested, busy };

    // Takes a lock for session on device. For a shared lock, the key of the lock taken goes to key: the
    // requested key when the instrument is not locked yet (one of this table's own when none is asked
    // for), and a session joins a shared lock only with its key.
    Outcome lock(const Instrument* device, ViUInt32 session, bool exclusive, const std::string& requested,
                 std::string& key);
    // Gives up the innermost lock of session on device: its exclusive one first. False when it holds none.
    bool unlock(const Instrument* device, ViUInt32 session);
    // Whether session may use device: nobody else holds a lock on it, or session holds one too.
    bool accessible(const Instrument* device, ViUInt32 session) const;
    // VI_NO_LOCK, VI_EXCLUSIVE_LOCK or VI_SHARED_LOCK.
    ViAccessMode state(const Instrument* device) const;
    // Every lock of a session that was closed.
    void release(ViUInt32 session);
    void clear() { states_.clear(); }

private:
    struct State {
        ViUInt32 exclusive = 0;
        int exclusive_depth = 0;
        std::map<ViUInt32, int> shared;  // session, depth
        std::string key;
    };
    std::map<const Instrument*, State> states_;
    unsigned next_key_ = 1;
};

}  // namespace visasim
