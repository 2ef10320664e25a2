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

// Fails for a status of -6, its text written all the same.
ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession, ViStatus status, ViChar message[256]) {
    snprintf(message, 256, "status %d: \"quoted\"\tand\ntabbed", static_cast<int>(status));
    return status == -6 ? static_cast<ViStatus>(0xBFFA4003u) : 0x3FFA4001;
}

ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession, ViInt32 channel, ViReal64, ViReal64, ViInt32, ViInt32) {
    return channel > 4 ? static_cast<ViStatus>(0xBFFA4011u) : 0;
}

// Bytes 0, 7, 14, ... in the whole raw buffer and a segment descriptor in all the room for them, whatever
// the read asks for; a data descriptor that reports nbrSamplesInSeg samples in each of nbrSegments segments
// (one when it asks for none), the first at the sample that firstSampleInSeg names: a test chooses what
// the driver reports it filled. A channel above 4 fails the read, its buffers written all the same.
ViStatus DRIVER_CALL AcqrsD1_readData(ViSession, ViInt32 channel, AqReadParameters* request, void* rawData,
                                      AqDataDescriptor* dataDesc, void* segDesc) {
    unsigned char* raw = static_cast<unsigned char*>(rawData);
    for (ViInt32 i = 0; i < request->dataArraySize; ++i) raw[i] = static_cast<unsigned char>(i * 7);
    memset(dataDesc, 0, sizeof *dataDesc);
    dataDesc->returnedSamplesPerSeg = request->nbrSamplesInSeg;
    dataDesc->indexFirstPoint = request->firstSampleInSeg;
    dataDesc->returnedSegments = request->nbrSegments > 0 ? request->nbrSegments : 1;
    dataDesc->vGain = 0.25;
    dataDesc->vOffset = -1.5;
    for (ViInt32 k = 0; k < request->segDescArraySize / static_cast<ViInt32>(sizeof(AqSegmentDescriptor)); ++k) {
        AqSegmentDescriptor segment = {0.5, static_cast<ViUInt32>(k + 1), 2};
        memcpy(static_cast<unsigned char*>(segDesc) + k * sizeof segment, &segment, sizeof segment);
    }
    return channel > 4 ? static_cast<ViStatus>(0xBFFA4011u) : 0;
}

}  // extern "C"
