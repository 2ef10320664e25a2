/*
 * Keeps a bounded queue of events beside a register of class bits; report feeds both, and apart
 * from clear each is read and emptied without touching the other.
 */
#include "event_queue.h"

#include <utility>

namespace visasim {

void EventQueue::report(int code, std::string text) {
    // Integer division leaves the hundreds: -113 gives 1, a command error.
    switch ((code < 0 ? -code : code) / 100) {
    case 1: register_ |= command_error; break;
    case 2: register_ |= execution_error; break;
    case 4: register_ |= query_error; break;
    default: break;
    }
    if (events_.size() < capacity_) events_.push_back({code, std::move(text)});
}

bool EventQueue::next(Event& event) {
    if (events_.empty()) return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

int EventQueue::read_register() {
    int value = register_;
    register_ = 0;
    return value;
}

void EventQueue::clear() {
    events_.clear();
    register_ = 0;
}

}  // namespace visasim
