// A stand-in for a real AqDrv4 whose functions call each other through their exported names, as a vendor
// driver's do, with outputs and statuses that tell each forwarded call apart.
#include <stdio.h>
#include <string.h>

#include "../../drivers/aqdrv4.h"

extern "C" {

ViStatus DRIVER_CALL AcqrsD1_getNbrPhysicalInstruments(ViInt32* count) {
    *count = 3;
    return 0;
}

ViStatus DRIVER_CALL AcqrsD1_getNbrChannels(ViSession instrument, ViInt32* channels) {
    *channels = static_cast<ViInt32>(instrument) * 2;
    return 0;
}

// Counts the instruments and their channels through the driver's own exported functions.
ViStatus DRIVER_CALL AcqrsD1_InitWithOptions(const ViChar* resourceName, ViBoolean, ViBoolean, const ViChar*,
                                             ViSession* instrument) {
    ViInt32 count = 0;
    ViInt32 channels = 0;
    AcqrsD1_getNbrPhysicalInstruments(&count);
    AcqrsD1_getNbrChannels(static_cast<ViSession>(count), &channels);
    *instrument = static_cast<ViSession>(100 + channels);
    return strcmp(resourceName, "PCI::INSTR0") == 0 ? 0 : static_cast<ViStatus>(0xBFFA4002u);
}

ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession, ViStatus status, ViChar message[256]) {
    snprintf(message, 256, "status %d: \"quoted\"\tand\ntabbed", static_cast<int>(status));
    return 0x3FFA4001;
}

ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession, ViInt32 channel, ViReal64, ViReal64, ViInt32, ViInt32) {
    return channel > 4 ? static_cast<ViStatus>(0xBFFA4011u) : 0;
}

// Raw values 0, 1, 2, ... in the whole buffer; one segment descriptor.
ViStatus DRIVER_CALL AcqrsD1_readData(ViSession, ViInt32, AqReadParameters* request, void* rawData,
                                      AqDataDescriptor* dataDesc, void* segDesc) {
    unsigned char* raw = static_cast<unsigned char*>(rawData);
    for (ViInt32 i = 0; i < request->dataArraySize; ++i) raw[i] = static_cast<unsigned char>(i * 7);
    memset(dataDesc, 0, sizeof *dataDesc);
    dataDesc->returnedSamplesPerSeg = request->nbrSamplesInSeg;
    dataDesc->returnedSegments = 1;
    dataDesc->vGain = 0.25;
    dataDesc->vOffset = -1.5;
    AqSegmentDescriptor segment = {0.5, 1, 2};
    memcpy(segDesc, &segment, sizeof segment);
    return 0;
}

}  // extern "C"
