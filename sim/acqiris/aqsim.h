// Control interface of the simulated AqDrv4: installs virtual digitizers, injects faults, overrides what
// the driver reports and records every driver call. Exported from libAqDrv4.so next to the driver
// functions, so that a test, the demo or a native harness in the same process steers the very driver
// that a bridge has loaded.
//
// The signal of an acquisition, per channel c (1-based), segment s and sample j within the segment
// (0-based), for acquisition number a (1 for the first AcqrsD1_acquire on a digitizer, counting up):
//   volts = 0.4 * fullScale * sin(2 * pi * (j / 100 + phase)) + noise
//   phase = fraction of (0.25 * (c - 1) + 0.6180339887 * s + 0.1 * a)
//   |noise| < 0.002 * fullScale, from a fixed-seed generator keyed by (a, c, s, j)
// quantised as raw = round((volts + offset) / gain), clamped to the raw range, gain = fullScale / 2^bits.
// The edge trigger on channel 1 fires when its level, in percent of channel 1's full scale, lies strictly
// between -40 and 40; otherwise the acquisition waits for AcqrsD1_forceTrig.
#pragma once

#include <stdint.h>

#include "../../drivers/vitypes.h"
#include "../core/control_api.h"

// Statuses the driver returns. Warnings are zero or above and come only from aqsim_fail.
#define AQSIM_SUCCESS ((ViStatus)0)
#define AQSIM_WARN_SETTING_ADJUSTED ((ViStatus)0x3FFA4001)
#define AQSIM_WARN_NOT_CALIBRATED ((ViStatus)0x3FFA4002)
#define AQSIM_ERR_INVALID_SESSION ((ViStatus)0xBFFA4001)
#define AQSIM_ERR_NOT_FOUND ((ViStatus)0xBFFA4002)
#define AQSIM_ERR_NULL_POINTER ((ViStatus)0xBFFA4003)
#define AQSIM_ERR_OUT_OF_MEMORY ((ViStatus)0xBFFA4004)
#define AQSIM_ERR_BAD_PARAMETER ((ViStatus)0xBFFA4010)
#define AQSIM_ERR_INVALID_CHANNEL ((ViStatus)0xBFFA4011)
#define AQSIM_ERR_MEMORY_LAYOUT ((ViStatus)0xBFFA4012)
#define AQSIM_ERR_UNKNOWN_ITEM ((ViStatus)0xBFFA4013)
#define AQSIM_ERR_NO_ACQUISITION ((ViStatus)0xBFFA4020)
#define AQSIM_ERR_ACQ_RUNNING ((ViStatus)0xBFFA4021)
#define AQSIM_ERR_DATA_TYPE ((ViStatus)0xBFFA4030)
#define AQSIM_ERR_READ_MODE ((ViStatus)0xBFFA4031)
#define AQSIM_ERR_READ_SEGMENTS ((ViStatus)0xBFFA4032)
#define AQSIM_ERR_READ_SAMPLES ((ViStatus)0xBFFA4033)
#define AQSIM_ERR_SEGMENT_OFFSET ((ViStatus)0xBFFA4034)
#define AQSIM_ERR_DATA_ARRAY_SIZE ((ViStatus)0xBFFA4035)
#define AQSIM_ERR_SEGDESC_ARRAY_SIZE ((ViStatus)0xBFFA4036)
#define AQSIM_ERR_ACQ_TIMEOUT ((ViStatus)0xBFFA4900)
// Every call but AcqrsD1_errorMessage, when the bench file that INSTRUMENT_BENCH names was refused; the
// text AcqrsD1_errorMessage gives for it is the refusal.
#define AQSIM_ERR_BENCH ((ViStatus)0xBFFA4040)

// What a call that aqsim_fail made fail with a negative status writes into its outputs.
#define AQSIM_POISON_INT ((ViInt32)0x7FFFFFF0)
#define AQSIM_POISON_CHAR 'X'

#ifdef __cplusplus
extern "C" {
#endif

// Back to the state at load: the default bench (sim/benches/default.toml, as the build embedded it: DC440
// at "PCI::BUS29::SLOT14", DC222 at "PCI::BUS29::SLOT15", DP210 at "PCI::INSTR0"), all with default
// settings; no sessions, faults, overrides or log entries; handles
// count from 1 again. When INSTRUMENT_BENCH names a bench file, the bench it describes instead (read
// anew), or none at all when it is refused (see AQSIM_ERR_BENCH).
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_reset(void);
// Removes every digitizer; their sessions become invalid.
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_remove_all(void);
// Installs a digitizer of a model of the table (models.cpp: "DC440", "DC222", "DP210") at resource,
// replacing (and invalidating the sessions of) one already there. 0, or -1 for an unknown model or an
// empty resource name.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_install(const char* resource, const char* model);
// 0, or -1 when no digitizer is installed there.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_remove(const char* resource);
// The name AcqrsD1_getInstrumentData reports; one of 256 characters or more fills the 256-byte buffer
// with no terminator. 0, or -1 when no digitizer is installed there.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_set_name(const char* resource, const char* name);

// The driver function of that name returns status on every call (nth 0) or on its nth call from now
// (nth >= 1); several nth faults may be pending for one function. A one-shot fault takes precedence over
// an every-call fault; a later fault for the same call (or for every call) replaces the earlier one. A
// negative status: the call does nothing else and fills its outputs with poison. A status >= 0: the call
// does its work and returns status, unless the work itself fails. 0, or -1 for an unknown function or a
// negative nth.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_fail(const char* function, ViStatus status, int32_t nth);
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_clear_faults(void);

// What "TbSegmentPad" reports and readData requires, for every digitizer; always 0. A negative pad is
// reported as it is, for tests of a caller that must not size a buffer from it.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_set_segment_pad(int32_t pad);
// What AcqrsD1_getMemory reports; the digitizer's real memory setting stays as it is.
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_override_memory(int32_t samples, int32_t segments);
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_clear_memory_override(void);
// What AcqrsD1_getMemory and "TbSegmentPad" report for the digitizer at resource now (its memory setting,
// or the override). 0, or -1 when no digitizer is installed there or an output is null.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_reported_memory(const char* resource, int32_t* samples,
                                                               int32_t* segments, int32_t* segment_pad);
// What readData reports as vGain and vOffset; the raw values stay quantised with the real gain.
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_set_gain_offset(double gain, double offset);
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_clear_gain_offset(void);
// After a successful read, raw values 0 .. count-1 of the buffer are these, truncated to the model's
// width and bounded by dataArraySize. Count 0 clears. 0, or -1 for a negative count or null values.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_set_raw(const int32_t* values, int32_t count);

// The call log: one line per driver call, the oldest dropped beyond 100000 lines.
SIM_CONTROL_API int32_t SIM_CONTROL_CALL aqsim_log_count(void);
// Line i, or null when there is none; valid until the log is cleared or reset, or the line is dropped.
SIM_CONTROL_API const char* SIM_CONTROL_CALL aqsim_log_entry(int32_t i);
// Status that call i returned, or 0 when there is none.
SIM_CONTROL_API ViStatus SIM_CONTROL_CALL aqsim_log_status(int32_t i);
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_log_clear(void);

// The text AcqrsD1_errorMessage gives for status, terminated.
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_error_text(ViStatus status, char out[256]);
// The text AcqrsD1_errorMessage gives for status from now on (until aqsim_reset); one of 256 characters or
// more fills the 256-byte buffer with no terminator.
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_set_error_text(ViStatus status, const char* text);
// Nonzero: every read places the raw values ((segment * 37 + sample) mod 200) - 100 instead of the signal,
// so that the driver's own share of a read is small (for benchmarks of its callers). Until aqsim_reset.
SIM_CONTROL_API void SIM_CONTROL_CALL aqsim_set_plain_signal(int32_t plain);

#ifdef __cplusplus
}
#endif
