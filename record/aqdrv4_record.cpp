// The recording AqDrv4: every function the digitizer bridges import, forwarded to the real driver and
// written down with its inputs, outputs (as calls/aqdrv4_calls.h describes them), status and time taken.
#include "../calls/aqdrv4_calls.h"
#include "../calls/names.h"
#include "../drivers/aqdrv4.h"
#include "record_fields.h"
#include "recording.h"

namespace {

// The call described by Call, forwarded to the real function of type Function (found once; the recorder's
// status when there is none), and its record.
template <class Call, class Function, class... Args>
ViStatus recorded(Args... args) {
#if defined(_WIN32) && !defined(_WIN64)
    // Checked only in 32-bit Windows builds: a description whose byte count differs from the sum
    // over the forwarded arguments stops the build.
    static_assert(calls::stack_bytes<Args...>() == Call::bytes, "the description's argument bytes");
#endif
    // Each instantiation has its own pointer, set once even when threads race to the first call. A
    // failed lookup is kept too: after a null, later calls of that function also return the
    // recorder's status.
    static const auto real = record::find<Function>(calls::exported_name<Call>().c_str());
    if (real == nullptr) return record::no_driver_status;
    // The driver must run before the description reads the arguments, since the outputs hold its
    // results only then. The time spent on the record also stays out of the call's time.
    const record::Forwarded call = record::forward(real, args...);
    // A nested call still hands back its status but leaves no record, so the recording holds the
    // outer call alone.
    if (call.nested) return call.status;
    record::Line line(Call::name);
    // The status goes in because texts and buffers of a failed call are written as unread.
    record::RecordFields fields(line, call.status);
    Call::fields(fields, args...);
    // The number is given here, under the file's lock, so records stand in the order in which
    // calls finish: of two overlapping calls, the one that returns first gets the lower number.
    line.finish(call);
    return call.status;
}

}  // namespace

// RECORDED(getMemory) pairs calls::aqdrv4::getMemory with the type of AcqrsD1_getMemory. The
// address stands inside decltype only, so the recorder's own function is never taken as the
// target.
#define RECORDED(function) recorded<calls::aqdrv4::function, decltype(&AcqrsD1_##function)>

extern "C" {

ViStatus DRIVER_CALL AcqrsD1_getNbrPhysicalInstruments(ViInt32* count) {
    return RECORDED(getNbrPhysicalInstruments)(count);
}

ViStatus DRIVER_CALL AcqrsD1_InitWithOptions(const ViChar* resourceName, ViBoolean idQuery, ViBoolean reset,
                                             const ViChar* options, ViSession* instrument) {
    return RECORDED(InitWithOptions)(resourceName, idQuery, reset, options, instrument);
}

// An array parameter is a pointer in C++: name counts as 4 bytes of a 32-bit call, not 256, which
// makes 20 for the five arguments.
ViStatus DRIVER_CALL AcqrsD1_getInstrumentData(ViSession instrument, ViChar name[256], ViInt32* serial,
                                               ViInt32* bus, ViInt32* slot) {
    return RECORDED(getInstrumentData)(instrument, name, serial, bus, slot);
}

ViStatus DRIVER_CALL AcqrsD1_getNbrChannels(ViSession instrument, ViInt32* channels) {
    return RECORDED(getNbrChannels)(instrument, channels);
}

// The status that the record carries is this call's own, not the error passed in to be explained.
ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession instrument, ViStatus error, ViChar message[256]) {
    return RECORDED(errorMessage)(instrument, error, message);
}

ViStatus DRIVER_CALL AcqrsD1_calibrate(ViSession instrument) { return RECORDED(calibrate)(instrument); }

ViStatus DRIVER_CALL AcqrsD1_acquire(ViSession instrument) { return RECORDED(acquire)(instrument); }

ViStatus DRIVER_CALL AcqrsD1_forceTrig(ViSession instrument) { return RECORDED(forceTrig)(instrument); }

ViStatus DRIVER_CALL AcqrsD1_stopAcquisition(ViSession instrument) { return RECORDED(stopAcquisition)(instrument); }

ViStatus DRIVER_CALL AcqrsD1_configMemory(ViSession instrument, ViInt32 samples, ViInt32 segments) {
    return RECORDED(configMemory)(instrument, samples, segments);
}

ViStatus DRIVER_CALL AcqrsD1_configHorizontal(ViSession instrument, ViReal64 samplingInterval, ViReal64 delayTime) {
    return RECORDED(configHorizontal)(instrument, samplingInterval, delayTime);
}

// Arguments go on in their declared types, as the byte count depends on them: in 32 bits, four
// integers of 4 and two reals of 8 make 32.
ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession instrument, ViInt32 channel, ViReal64 fullScale,
                                            ViReal64 offset, ViInt32 coupling, ViInt32 bandwidth) {
    return RECORDED(configVertical)(instrument, channel, fullScale, offset, coupling, bandwidth);
}

ViStatus DRIVER_CALL AcqrsD1_configTrigClass(ViSession instrument, ViInt32 trigClass, ViInt32 sourcePattern,
                                             ViInt32 validatePattern, ViInt32 holdType, ViReal64 holdValue1,
                                             ViReal64 holdValue2) {
    return RECORDED(configTrigClass)(instrument, trigClass, sourcePattern, validatePattern, holdType, holdValue1,
                                     holdValue2);
}

ViStatus DRIVER_CALL AcqrsD1_configTrigSource(ViSession instrument, ViInt32 source, ViInt32 coupling,
                                              ViInt32 slope, ViReal64 level1, ViReal64 level2) {
    return RECORDED(configTrigSource)(instrument, source, coupling, slope, level1, level2);
}

// The record is begun only after the wait returns, so its Line does not hold the file's lock while
// the driver blocks.
ViStatus DRIVER_CALL AcqrsD1_waitForEndOfAcquisition(ViSession instrument, ViInt32 timeout) {
    return RECORDED(waitForEndOfAcquisition)(instrument, timeout);
}

// The pointer has no type, so what may be read behind it depends on the item; record_perf, for
// one, passes a ViInt32 for TbSegmentPad.
ViStatus DRIVER_CALL AcqrsD1_getInstrumentInfo(ViSession instrument, const ViChar* item, void* value) {
    return RECORDED(getInstrumentInfo)(instrument, item, value);
}

ViStatus DRIVER_CALL AcqrsD1_getMemory(ViSession instrument, ViInt32* samples, ViInt32* segments) {
    return RECORDED(getMemory)(instrument, samples, segments);
}

// Of the raw buffer and the segment descriptors, what the driver reports it filled: all that a replay needs
// to give back. The data descriptor's numbers as the driver left them, whatever the status.
ViStatus DRIVER_CALL AcqrsD1_readData(ViSession instrument, ViInt32 channel, AqReadParameters* request,
                                      void* rawData, AqDataDescriptor* dataDesc, void* segDesc) {
    // Only pointers are passed on: the driver fills the caller's own buffers, and whatever the
    // description reads through request is read after the driver returned.
    return RECORDED(readData)(instrument, channel, request, rawData, dataDesc, segDesc);
}

// The recording stays open after this call, and later calls are added to the same file.
ViStatus DRIVER_CALL AcqrsD1_closeAll(void) { return RECORDED(closeAll)(); }

}  // extern "C"
