// throwException for the oscilloscope bridges: the message comes from the VISA library, asked with the
// instrument session.
#include <stdio.h>

#include "../drivers/visa.h"
#include "java_boundary.h"

void throwException(JNIEnv* env, ViStatus status) {
    char message[256];
    message[0] = '\0';
    ViStatus described = viStatusDesc(instrument, status, message);
    char text[256];
    boundedText(message, text);
    if (described < 0 || text[0] == '\0') {
        snprintf(text, sizeof text, "VISA status %ld (0x%08lX), for which the library gives no description",
                 static_cast<long>(status), static_cast<unsigned long>(static_cast<ViUInt32>(status)));
    }
    throwBridgeError(env, text);
}
