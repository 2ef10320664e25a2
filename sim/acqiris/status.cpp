/*
 * Turns driver statuses into texts by way of one constant table. Both public functions look a
 * status up through the same search, so a new row makes a status known and gives it its text in
 * one step.
 */
#include "status.h"

#include <stdio.h>
#include <string.h>

namespace aqsim {
namespace {

struct StatusEntry {
    ViStatus status;
    const char* text;
};

// The search takes the first match, so each status needs a single row. A text over 255 characters
// would be cut when it is copied out.
const StatusEntry statuses[] = {
    {AQSIM_SUCCESS, "The call succeeded"},
    {AQSIM_WARN_SETTING_ADJUSTED, "Warning: a setting was adjusted to the nearest value the digitizer supports"},
    {AQSIM_WARN_NOT_CALIBRATED, "Warning: the digitizer has not been calibrated since it was opened"},
    {AQSIM_ERR_INVALID_SESSION, "The handle is not an open digitizer session"},
    {AQSIM_ERR_NOT_FOUND, "No digitizer is installed at this resource name"},
    {AQSIM_ERR_NULL_POINTER, "A required pointer argument is null"},
    {AQSIM_ERR_OUT_OF_MEMORY, "The driver could not allocate the memory it needs"},
    {AQSIM_ERR_BAD_PARAMETER, "A parameter value is outside the range the digitizer accepts"},
    {AQSIM_ERR_INVALID_CHANNEL, "The channel number is not a channel of this digitizer"},
    {AQSIM_ERR_MEMORY_LAYOUT, "The samples and segments requested do not fit the digitizer's memory"},
    {AQSIM_ERR_UNKNOWN_ITEM, "The information item is not known to this digitizer"},
    {AQSIM_ERR_NO_ACQUISITION, "The digitizer's memory holds no completed acquisition"},
    {AQSIM_ERR_ACQ_RUNNING, "The acquisition is still waiting for its trigger"},
    {AQSIM_ERR_DATA_TYPE, "The read's data type is not the raw width of this digitizer"},
    {AQSIM_ERR_READ_MODE, "The read mode is not supported"},
    {AQSIM_ERR_READ_SEGMENTS, "The segments requested lie outside the acquired memory"},
    {AQSIM_ERR_READ_SAMPLES, "The samples requested lie outside the acquired segment"},
    {AQSIM_ERR_SEGMENT_OFFSET, "The segment offset is smaller than the samples read per segment"},
    {AQSIM_ERR_DATA_ARRAY_SIZE, "The data array is smaller than the read requires"},
    {AQSIM_ERR_SEGDESC_ARRAY_SIZE, "The segment descriptor array is smaller than the read requires"},
    {AQSIM_ERR_ACQ_TIMEOUT, "The acquisition timed out before a trigger"},
    {AQSIM_ERR_BENCH, "The simulated bench was refused: its bench file is not valid"},
};

// Null means the status has no row; both callers rely on that to tell known from unknown.
const StatusEntry* find_status(ViStatus status) {
    for (const StatusEntry& entry : statuses) {
        if (entry.status == status) return &entry;
    }
    return nullptr;
}

}  // namespace

// out is a reference to an array, so sizeof gives 256 and not the size of a pointer, and a buffer
// of another size does not compile. snprintf terminates the text even when it has to cut it.
void status_text(ViStatus status, char (&out)[256]) {
    const StatusEntry* entry = find_status(status);
    if (entry != nullptr) {
        snprintf(out, sizeof out, "%s", entry->text);
    } else {
        // Going through the unsigned 32-bit type stops sign extension where long has 64 bits: -1
        // prints as 0xFFFFFFFF, not as sixteen digits.
        snprintf(out, sizeof out, "Unknown status 0x%08lX", static_cast<unsigned long>(static_cast<ViUInt32>(status)));
    }
}

// Successes and warnings count as known too, not only errors.
bool is_known_status(ViStatus status) { return find_status(status) != nullptr; }

}  // namespace aqsim
