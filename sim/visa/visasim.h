// Control interface of the simulated VISA library: what tests and the demo use to set up the simulated
// USB bus, inject faults, shape replies and read the logs. Exported from libvisa.so beside the VISA calls.
#pragma once

#include <stddef.h>

#include "../core/control_api.h"
#include "vicalls.h"

#define VISASIM_DEFAULT_TIMEOUT_MS 2000u

#ifdef __cplusplus
extern "C" {
#endif

// Back to the load state: the default bench (sim/benches/default.toml, as the build embedded it: a
// TDS2012, serial C010001, then an MSO7104, serial MY47000001) attached, or the models VISASIM_INSTRUMENTS
// lists, all at power-up; no faults or reply overrides, logs cleared, every session closed, timeout 2000 ms.
SIM_CONTROL_API void SIM_CONTROL_CALL visasim_reset(void);
SIM_CONTROL_API void SIM_CONTROL_CALL visasim_detach_all(void);

// Attaches a new instrument (a model of the table in models.h: "TDS2012", "MSO7104"; at power-up) after
// those attached; writes its resource name, terminated, into resource. 0 on success; -1 for an unknown
// model or a serial that is empty, longer than 32 characters or holds other than letters and digits; -2
// when that resource is attached already; -3 when size cannot hold the name.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_attach(const char* model, const char* serial, char* resource, size_t size);
// Takes an instrument off the bus (its open sessions fail with VI_ERROR_CONN_LOST from then on).
// 1 when it was attached, 0 otherwise.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_detach(const char* resource);

// Makes function ("viPrintf", "viQueryf", ...) return status: on every call when nth is 0, else on the
// nth call counted from now only; several nth faults may be pending for one function. A one-shot fault
// takes precedence over an every-call fault; a later fault for the same call (or for every call) replaces
// the earlier one. A negative status: the call does nothing else. Zero or above: the call does its work and
// then returns that status, unless the work itself fails. 0 on success, -1 for an unknown function or
// nth < 0.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_fail_call(const char* function, ViStatus status, int nth);
SIM_CONTROL_API void SIM_CONTROL_CALL visasim_clear_faults(void);

// The next response to a program message that holds the query command (its header in any accepted
// form, e.g. "CURVE?", "WFMP:YOFF?", ":WAVEFORM:DATA?") is exactly these bytes, END on the last one,
// instead of the instrument's own; one-shot, several may wait. No bytes: no response at all.
// 0 on success, -1 for a null or empty command.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_override_reply(const char* command, const unsigned char* bytes, size_t count);
// The next response to a program message that holds the query command never comes.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_never_reply(const char* command);

// The I/O timeout of every session, open and future.
SIM_CONTROL_API void SIM_CONTROL_CALL visasim_set_timeout(ViUInt32 ms);

// Sends command (without newline) straight to the instrument, bypassing VISA, the logs, the overrides
// and its output queue. Copies at most size bytes of the reply, less its final newline, into reply and
// sets *length to the reply's full length. 0 with a reply, 1 when the instrument sends none, -1 for an
// unknown resource.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_query(const char* resource, const char* command, unsigned char* reply,
                                                   size_t size, size_t* length);

// The log of VISA calls: one line per call, function name then " name=value" per argument; the oldest line
// is dropped beyond 100000.
SIM_CONTROL_API size_t SIM_CONTROL_CALL visasim_call_count(void);
// Copies line index (terminated when size allows) and its status. 0, or -1 when out of range.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_call(size_t index, char* line, size_t size, size_t* length, ViStatus* status);

// The log of program messages that reached an instrument, each as received up to its newline (the
// newline not included), whole, with its ';' separators; the oldest message and its reply are dropped
// beyond 100000.
SIM_CONTROL_API size_t SIM_CONTROL_CALL visasim_command_count(void);
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_command(size_t index, char* text, size_t size, size_t* length);
// The exact bytes the instrument sent in response to message index (none: length 0).
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_reply(size_t index, unsigned char* bytes, size_t size, size_t* length);
SIM_CONTROL_API void SIM_CONTROL_CALL visasim_clear_logs(void);

// What viStatusDesc gives for status, terminated.
SIM_CONTROL_API void SIM_CONTROL_CALL visasim_status_text(ViStatus status, char text[256]);
// The text viStatusDesc gives for status from now on, with VI_SUCCESS, until reset; cut to 255 bytes.
// 0, or -1 for a null text.
SIM_CONTROL_API int SIM_CONTROL_CALL visasim_set_status_text(ViStatus status, const char* text);

#ifdef __cplusplus
}
#endif
