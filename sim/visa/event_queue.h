// An instrument's error/event queue and its standard event status register, the register that *ESR?
// reads and *CLS clears.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace visasim {

struct Event {
    int code;
    std::string text;
};

class EventQueue {
public:
    // Bits of the standard event status register.
    static constexpr int operation_complete = 0x01;
    static constexpr int query_error = 0x04;
    static constexpr int execution_error = 0x10;
    static constexpr int command_error = 0x20;

    explicit EventQueue(std::size_t capacity) : capacity_(capacity) {}

    // Records an event. Its class, the hundreds of its code (negative in SCPI, positive in Tektronix's
    // numbering), sets its bit of the register: 1 command error, 2 execution error, 4 query error. A full
    // queue keeps the events it holds and drops the new one; its bit is set all the same.
    void report(int code, std::string text);
    // The oldest event, taken off the queue; false when the queue is empty.
    bool next(Event& event);
    // The register, cleared by the reading.
    int read_register();
    // The register, left as it is.
    int peek_register() const { return register_; }
    void set_bits(int bits) { register_ |= bits; }
    bool empty() const { return events_.empty(); }
    // The register and the queue emptied.
    void clear();

private:
    std::size_t capacity_;
    std::deque<Event> events_;
    int register_ = 0;
};

}  // namespace visasim
