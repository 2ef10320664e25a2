/* A C client of the simulated digitizer driver as installed: counts the digitizers, opens the DC440's
   resource and prints "digitizers <n> first <name> channels <n>". */
#include <stdio.h>

#include "aqdrv4.h"

int main(void) {
    ViInt32 count = 0, serial = 0, bus = 0, slot = 0, channels = 0;
    ViSession digitizer = 0;
    ViChar name[256] = {0};
    if (AcqrsD1_getNbrPhysicalInstruments(&count) != 0 ||
        AcqrsD1_InitWithOptions("PCI::BUS29::SLOT14", 0, 0, "", &digitizer) != 0 ||
        AcqrsD1_getInstrumentData(digitizer, name, &serial, &bus, &slot) != 0 ||
        AcqrsD1_getNbrChannels(digitizer, &channels) != 0) {
        fprintf(stderr, "the simulated AqDrv4 refused a call\n");
        return 1;
    }
    printf("digitizers %d first %s channels %d\n", (int)count, name, (int)channels);
    AcqrsD1_closeAll();
    return 0;
}
