/*
 * Turns a status number into readable text in two steps. A switch looks up a constant string, and
 * status_text copies it into the caller's buffer or, when the lookup gives null, formats the
 * number itself. No state is kept, so calls do not affect one another, and the return value tells
 * whether the status was recognised, not whether the status was itself a success.
 */
#include "status.h"

#include <cstdio>

namespace visasim {
namespace {

// The text of a status this library knows, or null.
const char* known_status_text(ViStatus status) {
    // Each text starts with the symbolic name of its status. A status added to the library needs a
    // case here, or callers get only its number and a warning.
    switch (status) {
    case VI_SUCCESS: return "VI_SUCCESS: Operation completed successfully.";
    case VI_SUCCESS_MAX_CNT: return "VI_SUCCESS_MAX_CNT: The number of bytes read is equal to the input count.";
    case VI_SUCCESS_EVENT_DIS:
        // Adjacent literals are joined without a separator, so the space before the closing quote
        // is what keeps the two words apart.
        return "VI_SUCCESS_EVENT_DIS: Specified event is already disabled for at least one of the specified "
               "mechanisms.";
    case VI_SUCCESS_QUEUE_EMPTY:
        return "VI_SUCCESS_QUEUE_EMPTY: Operation completed successfully, but queue was already empty.";
    case VI_SUCCESS_TERM_CHAR: return "VI_SUCCESS_TERM_CHAR: The specified termination character was read.";
    case VI_SUCCESS_NESTED_SHARED:
        return "VI_SUCCESS_NESTED_SHARED: The specified access mode was successfully acquired, and this session has "
               "nested shared locks.";
    case VI_SUCCESS_NESTED_EXCLUSIVE:
        return "VI_SUCCESS_NESTED_EXCLUSIVE: The specified access mode was successfully acquired, and this session "
               "has nested exclusive locks.";
    // Simulator::send returns this when the instrument has been locked by the time its wait for a
    // busy instrument ends.
    case VI_ERROR_RSRC_LOCKED:
        return "VI_ERROR_RSRC_LOCKED: Specified type of lock cannot be obtained, or specified operation cannot be "
               "performed, because the resource is locked.";
    case VI_ERROR_INV_RSRC_NAME: return "VI_ERROR_INV_RSRC_NAME: Invalid resource reference specified. Parsing error.";
    case VI_ERROR_INV_ACC_MODE: return "VI_ERROR_INV_ACC_MODE: Invalid access mode.";
    case VI_ERROR_ATTR_READONLY: return "VI_ERROR_ATTR_READONLY: The specified attribute is read-only.";
    case VI_ERROR_INV_LOCK_TYPE:
        return "VI_ERROR_INV_LOCK_TYPE: The specified type of lock is not supported by this resource.";
    case VI_ERROR_INV_PARAMETER:
        return "VI_ERROR_INV_PARAMETER: The value of some parameter (which parameter is not known) is invalid.";
    case VI_ERROR_SESN_NLOCKED:
        return "VI_ERROR_SESN_NLOCKED: The current session did not have any lock on the resource.";
    // This warning is itself a known status: asking for its text yields VI_SUCCESS, not the
    // warning again.
    case VI_WARN_UNKNOWN_STATUS:
        return "VI_WARN_UNKNOWN_STATUS: The status code passed to the operation could not be interpreted.";
    case VI_ERROR_INV_OBJECT: return "VI_ERROR_INV_OBJECT: The given session or object reference is invalid.";
    case VI_ERROR_INV_EXPR: return "VI_ERROR_INV_EXPR: Invalid expression specified for search.";
    case VI_ERROR_RSRC_NFOUND:
        return "VI_ERROR_RSRC_NFOUND: Insufficient location information or the requested device or resource is "
               "not present in the system.";
    case VI_ERROR_TMO: return "VI_ERROR_TMO: Timeout expired before operation completed.";
    case VI_ERROR_NSUP_ATTR:
        return "VI_ERROR_NSUP_ATTR: The specified attribute is not defined or supported by the referenced "
               "session, event, or find list.";
    case VI_ERROR_NSUP_ATTR_STATE:
        return "VI_ERROR_NSUP_ATTR_STATE: The specified state of the attribute is not valid, or is not supported "
               "as defined by the session, event, or find list.";
    case VI_ERROR_INV_MASK:
        return "VI_ERROR_INV_MASK: The specified mask does not specify a valid flush operation on read/write "
               "resource.";
    case VI_ERROR_ALLOC:
        return "VI_ERROR_ALLOC: Insufficient system resources to perform necessary memory allocation.";
    case VI_ERROR_IO: return "VI_ERROR_IO: Could not perform operation because of I/O error.";
    case VI_ERROR_INV_FMT: return "VI_ERROR_INV_FMT: A format specifier in the format string is invalid.";
    case VI_ERROR_NSUP_FMT: return "VI_ERROR_NSUP_FMT: A format specifier in the format string is not supported.";
    case VI_ERROR_NSUP_OPER:
        return "VI_ERROR_NSUP_OPER: The given session or object reference does not support this operation.";
    case VI_ERROR_USER_BUF:
        return "VI_ERROR_USER_BUF: A specified user buffer is not valid or cannot be accessed for the required "
               "size.";
    // Simulator::send returns this when the instrument leaves the bus before or during its work.
    case VI_ERROR_CONN_LOST: return "VI_ERROR_CONN_LOST: The connection for the given session has been lost.";
    // After a refused bench, Simulator::refuse_bench stores the reason for this status in
    // status_texts, which takes the place of this general text.
    case VI_ERROR_SYSTEM_ERROR: return "VI_ERROR_SYSTEM_ERROR: Unknown system error (miscellaneous error).";
    // Null, not a default text, lets status_text tell an unknown status apart and put its number
    // in the message.
    default: return nullptr;
    }
}

}  // namespace

ViStatus status_text(ViStatus status, char text[256]) {
    const char* known = known_status_text(status);
    if (known != nullptr) {
        // snprintf writes at most 255 characters and the terminator, so text must have room for
        // 256. The known text goes through "%s" so that it is never read as a format.
        std::snprintf(text, 256, "%s", known);
        return VI_SUCCESS;
    }
    // The number appears in hexadecimal and in signed decimal, since error statuses are negative:
    // -1 gives "Unknown status code 0xFFFFFFFF (-1)."
    std::snprintf(text, 256, "Unknown status code 0x%08X (%ld).", static_cast<unsigned>(status),
                  static_cast<long>(status));
    return VI_WARN_UNKNOWN_STATUS;
}

}  // namespace visasim
