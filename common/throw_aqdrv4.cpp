// throwException for the digitizer bridges: the message comes from the Acqiris driver.
#include <stdio.h>

#include "../drivers/aqdrv4.h"
#include "java_boundary.h"

void throwException(JNIEnv* env, ViStatus status) {
    char message[256];
    message[0] = '\0';
    ViStatus described = AcqrsD1_errorMessage(instrument, status, message);
    char text[256];
    boundedText(message, text);
    if (described < 0 || text[0] == '\0') {
        snprintf(text, sizeof text, "Acqiris driver status %ld (0x%08lX), for which the driver gives no description",
                 static_cast<long>(status), static_cast<unsigned long>(static_cast<ViUInt32>(status)));
    }
    throwBridgeError(env, text);
}
