// The simulated digitizer driver's control functions, relayed to the driver that the recorder loaded.
#include "../../sim/acqiris/aqsim.h"
#include "control_relay.h"

extern "C" {

// The pattern for every relay here: the function-local static looks the driver's function up on
// the first call and keeps the pointer for later ones. decltype takes the pointer type from the
// declaration in aqsim.h, so a changed signature carries over by itself. The name in the string is
// not checked by the compiler and must match by hand.
void SIM_CONTROL_CALL aqsim_reset(void) {
    static const auto real = control::find<decltype(&aqsim_reset)>("aqsim_reset");
    real();
}

// Each relay has its own static, so a name that the driver lacks stops the process when that relay
// is first called, not at load.
void SIM_CONTROL_CALL aqsim_remove_all(void) {
    static const auto real = control::find<decltype(&aqsim_remove_all)>("aqsim_remove_all");
    real();
}

// The result goes back unchanged, so the caller has to check it as if it had called the driver
// directly.
int32_t SIM_CONTROL_CALL aqsim_install(const char* resource, const char* model) {
    static const auto real = control::find<decltype(&aqsim_install)>("aqsim_install");
    return real(resource, model);
}

int32_t SIM_CONTROL_CALL aqsim_remove(const char* resource) {
    static const auto real = control::find<decltype(&aqsim_remove)>("aqsim_remove");
    return real(resource);
}

int32_t SIM_CONTROL_CALL aqsim_set_name(const char* resource, const char* name) {
    static const auto real = control::find<decltype(&aqsim_set_name)>("aqsim_set_name");
    return real(resource, name);
}

int32_t SIM_CONTROL_CALL aqsim_fail(const char* function, ViStatus status, int32_t nth) {
    static const auto real = control::find<decltype(&aqsim_fail)>("aqsim_fail");
    return real(function, status, nth);
}

void SIM_CONTROL_CALL aqsim_clear_faults(void) {
    static const auto real = control::find<decltype(&aqsim_clear_faults)>("aqsim_clear_faults");
    real();
}

int32_t SIM_CONTROL_CALL aqsim_set_segment_pad(int32_t pad) {
    static const auto real = control::find<decltype(&aqsim_set_segment_pad)>("aqsim_set_segment_pad");
    return real(pad);
}

void SIM_CONTROL_CALL aqsim_override_memory(int32_t samples, int32_t segments) {
    static const auto real = control::find<decltype(&aqsim_override_memory)>("aqsim_override_memory");
    real(samples, segments);
}

void SIM_CONTROL_CALL aqsim_clear_memory_override(void) {
    static const auto real = control::find<decltype(&aqsim_clear_memory_override)>("aqsim_clear_memory_override");
    real();
}

// The three output pointers are handed on as they are, so the driver writes straight into the
// caller's variables.
int32_t SIM_CONTROL_CALL aqsim_reported_memory(const char* resource, int32_t* samples, int32_t* segments, int32_t* segment_pad) {
    static const auto real = control::find<decltype(&aqsim_reported_memory)>("aqsim_reported_memory");
    return real(resource, samples, segments, segment_pad);
}

void SIM_CONTROL_CALL aqsim_set_gain_offset(double gain, double offset) {
    static const auto real = control::find<decltype(&aqsim_set_gain_offset)>("aqsim_set_gain_offset");
    real(gain, offset);
}

void SIM_CONTROL_CALL aqsim_clear_gain_offset(void) {
    static const auto real = control::find<decltype(&aqsim_clear_gain_offset)>("aqsim_clear_gain_offset");
    real();
}

// Passes the caller's pointer and count without copying or checking them; values must hold at
// least count entries.
int32_t SIM_CONTROL_CALL aqsim_set_raw(const int32_t* values, int32_t count) {
    static const auto real = control::find<decltype(&aqsim_set_raw)>("aqsim_set_raw");
    return real(values, count);
}

int32_t SIM_CONTROL_CALL aqsim_log_count(void) {
    static const auto real = control::find<decltype(&aqsim_log_count)>("aqsim_log_count");
    return real();
}

// Returns the driver's own pointer without a copy, so the text stays valid only as long as the
// driver keeps it. The index is not checked here.
const char* SIM_CONTROL_CALL aqsim_log_entry(int32_t i) {
    static const auto real = control::find<decltype(&aqsim_log_entry)>("aqsim_log_entry");
    return real(i);
}

ViStatus SIM_CONTROL_CALL aqsim_log_status(int32_t i) {
    static const auto real = control::find<decltype(&aqsim_log_status)>("aqsim_log_status");
    return real(i);
}

void SIM_CONTROL_CALL aqsim_log_clear(void) {
    static const auto real = control::find<decltype(&aqsim_log_clear)>("aqsim_log_clear");
    real();
}

// An array parameter is only a pointer in C++, so the 256 is not enforced: the caller has to
// provide that much room.
void SIM_CONTROL_CALL aqsim_error_text(ViStatus status, char out[256]) {
    static const auto real = control::find<decltype(&aqsim_error_text)>("aqsim_error_text");
    real(status, out);
}

void SIM_CONTROL_CALL aqsim_set_error_text(ViStatus status, const char* text) {
    static const auto real = control::find<decltype(&aqsim_set_error_text)>("aqsim_set_error_text");
    real(status, text);
}

void SIM_CONTROL_CALL aqsim_set_plain_signal(int32_t plain) {
    static const auto real = control::find<decltype(&aqsim_set_plain_signal)>("aqsim_set_plain_signal");
    real(plain);
}

}  // extern "C"
