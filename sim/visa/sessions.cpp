/*
 * Hands out sessions under rising handles and finds, closes or updates them through one map.
 * Ownership is shared, so a session that a caller still holds outlives its removal from the table.
 */
#include "sessions.h"

namespace visasim {

std::shared_ptr<Session> SessionTable::open(Session::Kind kind, ViUInt32 owner) {
    auto session = std::make_shared<Session>();
    session->kind = kind;
    session->owner = owner;
    session->handle = next_++;
    // Skips 0 when the counter wraps, so that find(0) stays null.
    if (next_ == 0) next_ = 1;
    sessions_[session->handle] = session;
    return session;
}

std::shared_ptr<Session> SessionTable::find(ViUInt32 handle) const {
    auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second;
}

bool SessionTable::close(ViUInt32 handle, std::vector<ViUInt32>& closed) {
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return false;
    bool manager = it->second->kind == Session::Kind::resource_manager;
    sessions_.erase(it);
    closed.push_back(handle);
    if (manager) {
        for (auto child = sessions_.begin(); child != sessions_.end();) {
            if (child->second->owner == handle) {
                closed.push_back(child->first);
                // erase returns the next entry, so the loop advances by itself only when nothing
                // was removed.
                child = sessions_.erase(child);
            } else {
                ++child;
            }
        }
    }
    return true;
}

void SessionTable::set_timeout(ViUInt32 ms) {
    for (auto& entry : sessions_) entry.second->timeout_ms = ms;
}

}  // namespace visasim
