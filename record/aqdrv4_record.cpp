// The recording AqDrv4: every function the digitizer bridges import, forwarded to the real driver and
// written down with its inputs, outputs, status and time taken.
#include "../drivers/aqdrv4.h"
#include "aqdrv4_fields.h"
#include "recording.h"
#include "windows_names.h"

using record::Line;
using record::output;
using record::request_fields;
using record::text_output;

// The real function, found once; the recorder's status when there is none.
#define REAL_OR_FAIL(function, bytes)                                                                     \
    static const auto real = record::find<decltype(&function)>(RECORD_DRIVER_NAME(#function, bytes));     \
    if (real == nullptr) return record::no_driver_status

extern "C" {

ViStatus DRIVER_CALL AcqrsD1_getNbrPhysicalInstruments(ViInt32* count) {
    REAL_OR_FAIL(AcqrsD1_getNbrPhysicalInstruments, 4);
    const record::Forwarded call = record::forward(real, count);
    if (call.nested) return call.status;
    Line line("AcqrsD1_getNbrPhysicalInstruments");
    output(line.outputs(), "count", count);
    line.finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_InitWithOptions(const ViChar* resourceName, ViBoolean idQuery, ViBoolean reset,
                                             const ViChar* options, ViSession* instrument) {
    REAL_OR_FAIL(AcqrsD1_InitWithOptions, 20);
    const record::Forwarded call = record::forward(real, resourceName, idQuery, reset, options, instrument);
    if (call.nested) return call.status;
    Line line("AcqrsD1_InitWithOptions");
    line.text("resourceName", resourceName).integer("idQuery", idQuery).integer("reset", reset);
    line.text("options", options).outputs();
    output(line, "instrument", instrument);
    line.finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_getInstrumentData(ViSession instrument, ViChar name[256], ViInt32* serial,
                                               ViInt32* bus, ViInt32* slot) {
    REAL_OR_FAIL(AcqrsD1_getInstrumentData, 20);
    const record::Forwarded call = record::forward(real, instrument, name, serial, bus, slot);
    if (call.nested) return call.status;
    Line line("AcqrsD1_getInstrumentData");
    line.integer("instrument", instrument).outputs();
    text_output(line, call.status, "name", name);
    output(line, "serial", serial);
    output(line, "bus", bus);
    output(line, "slot", slot);
    line.finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_getNbrChannels(ViSession instrument, ViInt32* channels) {
    REAL_OR_FAIL(AcqrsD1_getNbrChannels, 8);
    const record::Forwarded call = record::forward(real, instrument, channels);
    if (call.nested) return call.status;
    Line line("AcqrsD1_getNbrChannels");
    output(line.integer("instrument", instrument).outputs(), "channels", channels);
    line.finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession instrument, ViStatus error, ViChar message[256]) {
    REAL_OR_FAIL(AcqrsD1_errorMessage, 12);
    const record::Forwarded call = record::forward(real, instrument, error, message);
    if (call.nested) return call.status;
    Line line("AcqrsD1_errorMessage");
    line.integer("instrument", instrument).integer("error", error).outputs();
    text_output(line, call.status, "message", message);
    line.finish(call);
    return call.status;
}

// The calls that take the instrument alone.
#define INSTRUMENT_CALL(function)                                      \
    ViStatus DRIVER_CALL function(ViSession instrument) {             \
        REAL_OR_FAIL(function, 4);                                     \
        const record::Forwarded call = record::forward(real, instrument); \
        if (!call.nested) Line(#function).integer("instrument", instrument).outputs().finish(call); \
        return call.status;                                            \
    }

INSTRUMENT_CALL(AcqrsD1_calibrate)
INSTRUMENT_CALL(AcqrsD1_acquire)
INSTRUMENT_CALL(AcqrsD1_forceTrig)
INSTRUMENT_CALL(AcqrsD1_stopAcquisition)

ViStatus DRIVER_CALL AcqrsD1_configMemory(ViSession instrument, ViInt32 samples, ViInt32 segments) {
    REAL_OR_FAIL(AcqrsD1_configMemory, 12);
    const record::Forwarded call = record::forward(real, instrument, samples, segments);
    if (call.nested) return call.status;
    Line("AcqrsD1_configMemory")
        .integer("instrument", instrument)
        .integer("samples", samples)
        .integer("segments", segments)
        .outputs()
        .finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_configHorizontal(ViSession instrument, ViReal64 samplingInterval, ViReal64 delayTime) {
    REAL_OR_FAIL(AcqrsD1_configHorizontal, 20);
    const record::Forwarded call = record::forward(real, instrument, samplingInterval, delayTime);
    if (call.nested) return call.status;
    Line("AcqrsD1_configHorizontal")
        .integer("instrument", instrument)
        .real("samplingInterval", samplingInterval)
        .real("delayTime", delayTime)
        .outputs()
        .finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession instrument, ViInt32 channel, ViReal64 fullScale,
                                            ViReal64 offset, ViInt32 coupling, ViInt32 bandwidth) {
    REAL_OR_FAIL(AcqrsD1_configVertical, 32);
    const record::Forwarded call = record::forward(real, instrument, channel, fullScale, offset, coupling, bandwidth);
    if (call.nested) return call.status;
    Line("AcqrsD1_configVertical")
        .integer("instrument", instrument)
        .integer("channel", channel)
        .real("fullScale", fullScale)
        .real("offset", offset)
        .integer("coupling", coupling)
        .integer("bandwidth", bandwidth)
        .outputs()
        .finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_configTrigClass(ViSession instrument, ViInt32 trigClass, ViInt32 sourcePattern,
                                             ViInt32 validatePattern, ViInt32 holdType, ViReal64 holdValue1,
                                             ViReal64 holdValue2) {
    REAL_OR_FAIL(AcqrsD1_configTrigClass, 36);
    const record::Forwarded call =
        record::forward(real, instrument, trigClass, sourcePattern, validatePattern, holdType, holdValue1, holdValue2);
    if (call.nested) return call.status;
    Line("AcqrsD1_configTrigClass")
        .integer("instrument", instrument)
        .integer("trigClass", trigClass)
        .integer("sourcePattern", sourcePattern)
        .integer("validatePattern", validatePattern)
        .integer("holdType", holdType)
        .real("holdValue1", holdValue1)
        .real("holdValue2", holdValue2)
        .outputs()
        .finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_configTrigSource(ViSession instrument, ViInt32 source, ViInt32 coupling,
                                              ViInt32 slope, ViReal64 level1, ViReal64 level2) {
    REAL_OR_FAIL(AcqrsD1_configTrigSource, 32);
    const record::Forwarded call = record::forward(real, instrument, source, coupling, slope, level1, level2);
    if (call.nested) return call.status;
    Line("AcqrsD1_configTrigSource")
        .integer("instrument", instrument)
        .integer("source", source)
        .integer("coupling", coupling)
        .integer("slope", slope)
        .real("level1", level1)
        .real("level2", level2)
        .outputs()
        .finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_waitForEndOfAcquisition(ViSession instrument, ViInt32 timeout) {
    REAL_OR_FAIL(AcqrsD1_waitForEndOfAcquisition, 8);
    const record::Forwarded call = record::forward(real, instrument, timeout);
    if (call.nested) return call.status;
    Line("AcqrsD1_waitForEndOfAcquisition")
        .integer("instrument", instrument)
        .integer("timeout", timeout)
        .outputs()
        .finish(call);
    return call.status;
}

// Every item the bridges ask for (TbSegmentPad, NbrADCBits) is a ViInt32.
ViStatus DRIVER_CALL AcqrsD1_getInstrumentInfo(ViSession instrument, const ViChar* item, void* value) {
    REAL_OR_FAIL(AcqrsD1_getInstrumentInfo, 12);
    const record::Forwarded call = record::forward(real, instrument, item, value);
    if (call.nested) return call.status;
    Line line("AcqrsD1_getInstrumentInfo");
    line.integer("instrument", instrument).text("item", item).outputs();
    output(line, "value", static_cast<const ViInt32*>(value));
    line.finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_getMemory(ViSession instrument, ViInt32* samples, ViInt32* segments) {
    REAL_OR_FAIL(AcqrsD1_getMemory, 12);
    const record::Forwarded call = record::forward(real, instrument, samples, segments);
    if (call.nested) return call.status;
    Line line("AcqrsD1_getMemory");
    line.integer("instrument", instrument).outputs();
    output(line, "samples", samples);
    output(line, "segments", segments);
    line.finish(call);
    return call.status;
}

namespace {

size_t byte_count(ViInt32 size) {
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// The raw samples that a successful read reports it returned (see raw_pieces), within the dataArraySize
// bytes of the buffer. Nothing else of the buffer is written: what lies beyond is the caller's memory.
// Unread when the read failed or says nothing of where it put them.
void raw_samples(Line& line, ViStatus status, const AqReadParameters* request, const void* rawData,
                 const AqDataDescriptor* descriptor) {
    if (rawData == nullptr) {
        line.word("rawData", "null");
        return;
    }
    record::Pieces filled;
    if (status < 0 || request == nullptr || descriptor == nullptr ||
        !record::raw_pieces(*request, *descriptor, filled)) {
        line.word("rawData", "unread");
        return;
    }
    line.pieces("rawData", rawData, byte_count(request->dataArraySize), filled);
}

// The segment descriptors that a successful read reports it returned: one per returned segment, as many as
// the segDescArraySize bytes hold.
void segment_descriptors(Line& line, ViStatus status, const AqReadParameters* request, const void* segDesc,
                         const AqDataDescriptor* descriptor) {
    if (segDesc == nullptr) {
        line.word("segDesc", "null");
        return;
    }
    if (status < 0 || request == nullptr || descriptor == nullptr || descriptor->returnedSegments < 0) {
        line.word("segDesc", "unread");
        return;
    }
    size_t room = byte_count(request->segDescArraySize) / sizeof(AqSegmentDescriptor);
    size_t returned = static_cast<size_t>(descriptor->returnedSegments);
    line.bytes("segDesc", segDesc, (returned < room ? returned : room) * sizeof(AqSegmentDescriptor));
}

void descriptor_fields(Line& line, const AqDataDescriptor* descriptor) {
    if (descriptor == nullptr) {
        line.word("dataDesc", "null");
        return;
    }
    line.integer("returnedSamplesPerSeg", descriptor->returnedSamplesPerSeg)
        .integer("indexFirstPoint", descriptor->indexFirstPoint)
        .real("sampTime", descriptor->sampTime)
        .real("vGain", descriptor->vGain)
        .real("vOffset", descriptor->vOffset)
        .integer("returnedSegments", descriptor->returnedSegments)
        .integer("nbrAvgWforms", descriptor->nbrAvgWforms)
        .integer("actualTriggersInAcqLo", descriptor->actualTriggersInAcqLo)
        .integer("actualTriggersInAcqHi", descriptor->actualTriggersInAcqHi)
        .integer("actualDataSize", descriptor->actualDataSize)
        .integer("reserved2", descriptor->reserved2)
        .real("reserved3", descriptor->reserved3);
}

}  // namespace

// Of the raw buffer and the segment descriptors, what the driver reports it filled: all that a replay needs
// to give back. The data descriptor's numbers as the driver left them, whatever the status.
ViStatus DRIVER_CALL AcqrsD1_readData(ViSession instrument, ViInt32 channel, AqReadParameters* request,
                                      void* rawData, AqDataDescriptor* dataDesc, void* segDesc) {
    REAL_OR_FAIL(AcqrsD1_readData, 24);
    const record::Forwarded call = record::forward(real, instrument, channel, request, rawData, dataDesc, segDesc);
    if (call.nested) return call.status;
    Line line("AcqrsD1_readData");
    line.integer("instrument", instrument).integer("channel", channel);
    request_fields(line, request);
    line.outputs();
    raw_samples(line, call.status, request, rawData, dataDesc);
    descriptor_fields(line, dataDesc);
    segment_descriptors(line, call.status, request, segDesc, dataDesc);
    line.finish(call);
    return call.status;
}

ViStatus DRIVER_CALL AcqrsD1_closeAll(void) {
    REAL_OR_FAIL(AcqrsD1_closeAll, 0);
    const record::Forwarded call = record::forward(real);
    if (call.nested) return call.status;
    Line("AcqrsD1_closeAll").outputs().finish(call);
    return call.status;
}

}  // extern "C"
