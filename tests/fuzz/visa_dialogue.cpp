// The simulated VISA as the oscilloscope harnesses use it.
#include <stdlib.h>
#include <string.h>

#include "../../sim/visa/visasim.h"
#include "harness.h"

namespace fuzz {

namespace visa {

// Gives a harness one simulated instrument for the life of a Bus, along with ways to disturb and
// inspect its dialogue. The constructor resets the simulator, so overrides and faults belong after
// it. Once the bridge has run, replyTo() recovers what was sent, from which the harness computes
// its expected values.
Bus::Bus(const char* model, const char* serial) {
    setenv("VISASIM_INSTRUMENTS", "", 1);
    visasim_reset();
    char resource[64];
    require(visasim_attach(model, serial, resource, sizeof resource) == 0, "the instrument cannot be attached");
    visasim_set_timeout(0);
}

Bus::~Bus() { visasim_reset(); }

// Matches the command anywhere in the logged text and keeps the last match, so a repeated query
// yields its latest reply. Without a match the result is empty.
Bytes replyTo(const char* command) {
    Bytes reply;
    char text[512];
    for (size_t i = 0; i < visasim_command_count(); ++i) {
        size_t length = 0;
        if (visasim_command(i, text, sizeof text, &length) != 0 || strstr(text, command) == nullptr) continue;
        reply.assign(1 << 16, 0);
        size_t size = 0;
        visasim_reply(i, reply.data(), reply.size(), &size);
        require(size <= reply.size(), "a reply longer than a harness input can make");
        reply.resize(size);
    }
    return reply;
}

// Every byte value is valid input: function 8 or 9 gives index 4, viScanf, while status and nth
// wrap into range.
void injectFault(uint8_t function, uint8_t status, uint8_t nth) {
    static const char* const functions[] = {"viSetAttribute", "viQueryf", "viPrintf", "viFlush", "viScanf",
                                            "viOpenDefaultRM", "viFindRsrc", "viOpen", "viStatusDesc"};
    static const ViStatus statuses[] = {VI_ERROR_TMO, VI_ERROR_IO, VI_ERROR_CONN_LOST, VI_ERROR_INV_OBJECT,
                                        VI_ERROR_ALLOC, VI_SUCCESS_MAX_CNT, VI_WARN_UNKNOWN_STATUS,
                                        static_cast<ViStatus>(0x80000000u)};
    constexpr size_t function_count = sizeof functions / sizeof functions[0];
    if (function >= 2 * function_count) return;  // most inputs run without a fault
    visasim_fail_call(functions[function / 2], statuses[status % (sizeof statuses / sizeof statuses[0])], nth % 8);
}

void override(const char* command, const Bytes& bytes) {
    require(visasim_override_reply(command, bytes.data(), bytes.size()) == 0, "override refused", command);
}

}  // namespace visa

}  // namespace fuzz
