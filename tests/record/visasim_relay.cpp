// The simulated VISA library's control functions, relayed to the library that the recorder loaded.
#include "../../sim/visa/visasim.h"
#include "control_relay.h"

extern "C" {

// Each relay in this block resolves its target by name on its own first call and keeps the pointer
// in a function-local static. Later calls go straight through it, and C++11 makes concurrent first
// calls wait for one initialisation. The pointer is not looked up again, so the library it came
// from must stay loaded.
void SIM_CONTROL_CALL visasim_reset(void) {
    // decltype only takes the type of the relay's own name and calls nothing, so the pointer has
    // the signature and calling convention that the header declares. The string is what picks the
    // target: the compiler does not check it against the type, so change both together.
    static const auto real = control::find<decltype(&visasim_reset)>("visasim_reset");
    real();
}

void SIM_CONTROL_CALL visasim_detach_all(void) {
    static const auto real = control::find<decltype(&visasim_detach_all)>("visasim_detach_all");
    real();
}

int SIM_CONTROL_CALL visasim_attach(const char* model, const char* serial, char* resource, size_t size) {
    static const auto real = control::find<decltype(&visasim_attach)>("visasim_attach");
    // The caller's buffer and its size go on as they came: nothing is copied or checked here, and
    // the result is the target's own.
    return real(model, serial, resource, size);
}

int SIM_CONTROL_CALL visasim_detach(const char* resource) {
    static const auto real = control::find<decltype(&visasim_detach)>("visasim_detach");
    return real(resource);
}

int SIM_CONTROL_CALL visasim_fail_call(const char* function, ViStatus status, int nth) {
    static const auto real = control::find<decltype(&visasim_fail_call)>("visasim_fail_call");
    return real(function, status, nth);
}

void SIM_CONTROL_CALL visasim_clear_faults(void) {
    static const auto real = control::find<decltype(&visasim_clear_faults)>("visasim_clear_faults");
    real();
}

// The count travels with the bytes, so a reply may hold zero bytes; the relay does not look for a
// terminator.
int SIM_CONTROL_CALL visasim_override_reply(const char* command, const unsigned char* bytes, size_t count) {
    static const auto real = control::find<decltype(&visasim_override_reply)>("visasim_override_reply");
    return real(command, bytes, count);
}

int SIM_CONTROL_CALL visasim_never_reply(const char* command) {
    static const auto real = control::find<decltype(&visasim_never_reply)>("visasim_never_reply");
    return real(command);
}

void SIM_CONTROL_CALL visasim_set_timeout(ViUInt32 ms) {
    static const auto real = control::find<decltype(&visasim_set_timeout)>("visasim_set_timeout");
    real(ms);
}

int SIM_CONTROL_CALL visasim_query(const char* resource, const char* command, unsigned char* reply, size_t size, size_t* length) {
    static const auto real = control::find<decltype(&visasim_query)>("visasim_query");
    return real(resource, command, reply, size, length);
}

size_t SIM_CONTROL_CALL visasim_call_count(void) {
    static const auto real = control::find<decltype(&visasim_call_count)>("visasim_call_count");
    return real();
}

// The relay keeps no copy of the log between calls: an index means whatever it means to the target
// at the time of this call.
int SIM_CONTROL_CALL visasim_call(size_t index, char* line, size_t size, size_t* length, ViStatus* status) {
    static const auto real = control::find<decltype(&visasim_call)>("visasim_call");
    return real(index, line, size, length, status);
}

size_t SIM_CONTROL_CALL visasim_command_count(void) {
    static const auto real = control::find<decltype(&visasim_command_count)>("visasim_command_count");
    return real();
}

int SIM_CONTROL_CALL visasim_command(size_t index, char* text, size_t size, size_t* length) {
    static const auto real = control::find<decltype(&visasim_command)>("visasim_command");
    return real(index, text, size, length);
}

int SIM_CONTROL_CALL visasim_reply(size_t index, unsigned char* bytes, size_t size, size_t* length) {
    static const auto real = control::find<decltype(&visasim_reply)>("visasim_reply");
    return real(index, bytes, size, length);
}

void SIM_CONTROL_CALL visasim_clear_logs(void) {
    static const auto real = control::find<decltype(&visasim_clear_logs)>("visasim_clear_logs");
    real();
}

// As a parameter, text[256] is a plain char pointer: the compiler does not enforce the 256, so the
// caller must provide the room.
void SIM_CONTROL_CALL visasim_status_text(ViStatus status, char text[256]) {
    static const auto real = control::find<decltype(&visasim_status_text)>("visasim_status_text");
    real(status, text);
}

int SIM_CONTROL_CALL visasim_set_status_text(ViStatus status, const char* text) {
    static const auto real = control::find<decltype(&visasim_set_status_text)>("visasim_set_status_text");
    return real(status, text);
}

}  // extern "C"
