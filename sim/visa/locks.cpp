/*
 * Keeps, per instrument, which sessions hold an exclusive or a shared lock and how deeply each is
 * nested. An instrument has an entry only while somebody holds a lock on it: lock makes the entry,
 * unlock and release erase it once the last hold goes. The queries depend on that, since state
 * reads an entry without an exclusive holder as shared. Session 0 stands for no exclusive holder,
 * so it can't be a real session's number.
 */
#include "locks.h"

namespace visasim {

LockTable::Outcome LockTable::lock(const Instrument* device, ViUInt32 session, bool exclusive,
                                   const std::string& requested, std::string& key) {
    // A new entry is blank and a blank entry always grants, so a refusal leaves no empty entry
    // behind.
    State& state = states_[device];
    if (state.exclusive != 0 && state.exclusive != session) return Outcome::busy;
    if (exclusive) {
        // The session's own shared lock doesn't stop it from going exclusive; another session's
        // does.
        for (const auto& holder : state.shared) {
            if (holder.first != session) return Outcome::busy;
        }
        ++state.exclusive_depth;
        if (state.exclusive == session) return Outcome::nested;
        state.exclusive = session;
        return Outcome::granted;
    }
    auto held = state.shared.find(session);
    if (held != state.shared.end()) {
        ++held->second;
        key = state.key;
        return Outcome::nested;
    }
    if (state.shared.empty()) {
        state.key = requested.empty() ? "visasim-lock-" + std::to_string(next_key_++) : requested;
    } else if (requested != state.key) {
        return Outcome::busy;
    }
    state.shared[session] = 1;
    key = state.key;
    return Outcome::granted;
}

bool LockTable::unlock(const Instrument* device, ViUInt32 session) {
    auto found = states_.find(device);
    if (found == states_.end()) return false;
    State& state = found->second;
    if (state.exclusive == session) {
        // Two exclusive locks take two unlocks: the depth goes 2, 1, 0, and the holder is cleared
        // only at 0.
        if (--state.exclusive_depth == 0) state.exclusive = 0;
    } else {
        auto held = state.shared.find(session);
        if (held == state.shared.end()) return false;
        if (--held->second == 0) state.shared.erase(held);
    }
    if (state.exclusive == 0 && state.shared.empty()) states_.erase(found);
    return true;
}

bool LockTable::accessible(const Instrument* device, ViUInt32 session) const {
    auto found = states_.find(device);
    if (found == states_.end()) return true;
    const State& state = found->second;
    if (state.exclusive != 0) return state.exclusive == session;
    return state.shared.empty() || state.shared.count(session) != 0;
}

ViAccessMode LockTable::state(const Instrument* device) const {
    auto found = states_.find(device);
    if (found == states_.end()) return VI_NO_LOCK;
    return found->second.exclusive != 0 ? VI_EXCLUSIVE_LOCK : VI_SHARED_LOCK;
}

void LockTable::release(ViUInt32 session) {
    for (auto it = states_.begin(); it != states_.end();) {
        State& state = it->second;
        if (state.exclusive == session) {
            state.exclusive = 0;
            state.exclusive_depth = 0;
        }
        state.shared.erase(session);
        if (state.exclusive == 0 && state.shared.empty()) it = states_.erase(it);
        else ++it;
    }
}

}  // namespace visasim
