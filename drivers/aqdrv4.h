// The Acqiris digitizer driver AqDrv4, as the digitizer bridges call it.
// Library: libAqDrv4.so (Linux), AqDrv4_x64.dll (64-bit Windows), AqDrv4.dll (32-bit Windows, __stdcall,
// decorated names _Name@N).
#pragma once

#include <stddef.h>

#include "linkage.h"
#include "vitypes.h"

// What the driver returns when a wait for the end of an acquisition times out.
#define ACQIRIS_ERROR_ACQ_TIMEOUT ((ViStatus)0xBFFA4900)

// The read request, filled by the caller of AcqrsD1_readData. The DP210's driver declares the same 64 bytes
// with padding at 36 to 39 and a double reserved1 at 40: zeroed, both declarations are the same bytes.
typedef struct AqReadParameters {
    // Sets the element size of the caller's raw array: 1000 raw values need a dataArraySize of
    // 1000 with type 0, but 2000 with type 1.
    ViInt32 dataType;          // 0: signed 8-bit raw values, 1: signed 16-bit
    ViInt32 readMode;          // 1: segmented, segments one after another
    ViInt32 firstSegment;
    ViInt32 nbrSegments;
    ViInt32 firstSampleInSeg;
    ViInt32 nbrSamplesInSeg;
    // Counted in values where dataArraySize counts bytes: ten segments 1000 apart span 10,000
    // values, which are 20,000 bytes when dataType is 1.
    ViInt32 segmentOffset;     // raw values from the start of one segment to the next
    ViInt32 dataArraySize;     // bytes
    ViInt32 segDescArraySize;  // bytes
    ViInt32 flags;
    // Ends at byte 44; bytes 44 to 47 are padding that aligns reserved2. Zero the whole struct,
    // not member by member, because in the DP210's declaration those four bytes belong to
    // reserved1.
    ViInt32 reserved;
    ViReal64 reserved2;
    ViReal64 reserved3;
} AqReadParameters;

// Filled by the driver's read.
typedef struct AqDataDescriptor {
    ViInt32 returnedSamplesPerSeg;
    ViInt32 indexFirstPoint;
    ViReal64 sampTime;
    ViReal64 vGain;
    ViReal64 vOffset;
    ViInt32 returnedSegments;
    ViInt32 nbrAvgWforms;
    ViUInt32 actualTriggersInAcqLo;
    ViUInt32 actualTriggersInAcqHi;
    ViUInt32 actualDataSize;
    ViInt32 reserved2;
    ViReal64 reserved3;
} AqDataDescriptor;

// One per segment, filled by the driver's read.
typedef struct AqSegmentDescriptor {
    ViReal64 horPos;
    // The stamp comes in two 32-bit halves. Widen the high one to 64 bits before shifting it left
    // by 32, since that shift is undefined on a 32-bit value: high 1 and low 5 give 4294967301.
    ViUInt32 timeStampLo;
    ViUInt32 timeStampHi;
} AqSegmentDescriptor;

// Caller and driver share these structs as raw bytes, so a changed member or packing must stop the
// build here instead of shifting fields at run time. A target that aligns doubles in a struct to 4
// bytes, as 32-bit x86 Linux does, fails too: reserved2 would sit at 44 and the size would be 60.
static_assert(sizeof(AqReadParameters) == 64, "AqReadParameters is 64 bytes");
static_assert(offsetof(AqReadParameters, dataType) == 0, "");
static_assert(offsetof(AqReadParameters, readMode) == 4, "");
static_assert(offsetof(AqReadParameters, firstSegment) == 8, "");
static_assert(offsetof(AqReadParameters, nbrSegments) == 12, "");
static_assert(offsetof(AqReadParameters, firstSampleInSeg) == 16, "");
static_assert(offsetof(AqReadParameters, nbrSamplesInSeg) == 20, "");
static_assert(offsetof(AqReadParameters, segmentOffset) == 24, "");
static_assert(offsetof(AqReadParameters, dataArraySize) == 28, "");
static_assert(offsetof(AqReadParameters, segDescArraySize) == 32, "");
static_assert(offsetof(AqReadParameters, flags) == 36, "");
static_assert(offsetof(AqReadParameters, reserved) == 40, "");
static_assert(offsetof(AqReadParameters, reserved2) == 48, "");
static_assert(offsetof(AqReadParameters, reserved3) == 56, "");

// This layout has no padding: two 4-byte fields precede the first double, and six fill bytes 32 to
// 55 before the last.
static_assert(sizeof(AqDataDescriptor) == 64, "AqDataDescriptor is 64 bytes");
static_assert(offsetof(AqDataDescriptor, returnedSamplesPerSeg) == 0, "");
static_assert(offsetof(AqDataDescriptor, indexFirstPoint) == 4, "");
static_assert(offsetof(AqDataDescriptor, sampTime) == 8, "");
static_assert(offsetof(AqDataDescriptor, vGain) == 16, "");
static_assert(offsetof(AqDataDescriptor, vOffset) == 24, "");
static_assert(offsetof(AqDataDescriptor, returnedSegments) == 32, "");
static_assert(offsetof(AqDataDescriptor, nbrAvgWforms) == 36, "");
static_assert(offsetof(AqDataDescriptor, actualTriggersInAcqLo) == 40, "");
static_assert(offsetof(AqDataDescriptor, actualTriggersInAcqHi) == 44, "");
static_assert(offsetof(AqDataDescriptor, actualDataSize) == 48, "");
static_assert(offsetof(AqDataDescriptor, reserved2) == 52, "");
static_assert(offsetof(AqDataDescriptor, reserved3) == 56, "");

// The size is also the stride of the caller's descriptor array: the entry at index 3 starts at
// byte 48.
static_assert(sizeof(AqSegmentDescriptor) == 16, "AqSegmentDescriptor is 16 bytes");
static_assert(offsetof(AqSegmentDescriptor, horPos) == 0, "");
static_assert(offsetof(AqSegmentDescriptor, timeStampLo) == 8, "");
static_assert(offsetof(AqSegmentDescriptor, timeStampHi) == 12, "");

#ifdef __cplusplus
extern "C" {
#endif

DRIVER_API ViStatus DRIVER_CALL AcqrsD1_getNbrPhysicalInstruments(ViInt32* count);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_InitWithOptions(const ViChar* resourceName, ViBoolean idQuery,
                                                        ViBoolean reset, const ViChar* options,
                                                        ViSession* instrument);
// The 256 is not enforced, as an array parameter is only a pointer in C and C++; the caller must
// supply a buffer that large.
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_getInstrumentData(ViSession instrument, ViChar name[256],
                                                          ViInt32* serial, ViInt32* bus, ViInt32* slot);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_getNbrChannels(ViSession instrument, ViInt32* channels);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession instrument, ViStatus status,
                                                     ViChar message[256]);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_calibrate(ViSession instrument);
// Both counts have the same type, so the compiler accepts them swapped; getMemory returns them in
// the same order.
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_configMemory(ViSession instrument, ViInt32 samples,
                                                     ViInt32 segments);
// On 32-bit Windows the parameter types are part of the linked name: 4 + 8 + 8 bytes give
// _AcqrsD1_configHorizontal@20. Changing a ViReal64 to a 4-byte type would make it @16, which no
// longer links.
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_configHorizontal(ViSession instrument, ViReal64 samplingInterval,
                                                         ViReal64 delayTime);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession instrument, ViInt32 channel,
                                                       ViReal64 fullScale, ViReal64 offset,
                                                       ViInt32 coupling, ViInt32 bandwidth);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_configTrigClass(ViSession instrument, ViInt32 trigClass,
                                                        ViInt32 sourcePattern, ViInt32 validatePattern,
                                                        ViInt32 holdType, ViReal64 holdValue1,
                                                        ViReal64 holdValue2);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_configTrigSource(ViSession instrument, ViInt32 source,
                                                         ViInt32 coupling, ViInt32 slope,
                                                         ViReal64 level1, ViReal64 level2);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_acquire(ViSession instrument);
// A timeout comes back as ACQIRIS_ERROR_ACQ_TIMEOUT, which is negative as a ViStatus. A caller
// that handles timeouts apart from other failures must compare with it before a general test for
// below zero.
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_waitForEndOfAcquisition(ViSession instrument, ViInt32 timeout);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_forceTrig(ViSession instrument);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_stopAcquisition(ViSession instrument);
// The item decides what type value must point to, and void* hides a mismatch from the compiler.
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_getInstrumentInfo(ViSession instrument, const ViChar* item,
                                                          void* value);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_getMemory(ViSession instrument, ViInt32* samples,
                                                  ViInt32* segments);
// rawData is untyped because request->dataType selects its element type. The sizes in request
// describe the caller's two arrays, so they must be updated whenever either array is reallocated.
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_readData(ViSession instrument, ViInt32 channel,
                                                 AqReadParameters* request, void* rawData,
                                                 AqDataDescriptor* dataDesc, void* segDesc);
DRIVER_API ViStatus DRIVER_CALL AcqrsD1_closeAll(void);

#ifdef __cplusplus
}
#endif
