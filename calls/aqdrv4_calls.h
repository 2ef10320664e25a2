// The AqDrv4 calls that the digitizer bridges make, each described once: its name, its argument bytes on
// 32-bit Windows (the N of _Name@N) and its inputs and outputs. The recording AqDrv4 writes a call's record
// from fields(), the simulated AqDrv4 its call-log line, and its replay matches the call against a record by it.
//
// fields(v, args...) names the call's fields to a visitor v, inputs first, then v.outputs() and the outputs:
//   integer(name, value[, logged]), real(name, value), text(name, text), word(name, word): an input; logged
//     is the name the call log gives it where that differs;
//   out_integer(name, T*), out_real(name, T*): an output through a pointer, which may be null;
//   out_text(name, char*, capacity): a text the driver writes into a buffer of capacity bytes;
//   out_none(name): a record the caller gave no place for (the read's data descriptor);
//   out_pieces(name, buffer, capacity, placed): bytes that the driver puts where placed(Pieces&) says, when
//     it says (false: it says nothing of where);
//   out_buffer(name, buffer, capacity, filled): bytes from the buffer's start, as many as filled(size_t&)
//     says when it says.
#pragma once

#include <stddef.h>

#include "../drivers/aqdrv4.h"
#include "recording/pieces.h"

namespace calls {
namespace aqdrv4 {

// The bytes of one raw sample of a read's dataType; 0 for a type that the bridges do not read.
inline size_t sample_bytes(ViInt32 dataType) {
    return dataType == 0 ? 1 : dataType == 1 ? 2 : 0;
}

// Where a successful read reports that it put its raw samples, in bytes of its buffer: returnedSamplesPerSeg
// samples in each of returnedSegments segments, which lie segmentOffset samples apart, the first at sample
// indexFirstPoint. The recorder writes them and the replay gives them back by this one rule. False when the
// read says nothing of where they are (a sample type of unknown width, a negative count or place).
inline bool raw_pieces(const AqReadParameters& request, const AqDataDescriptor& descriptor, Pieces& filled) {
    size_t width = sample_bytes(request.dataType);
    if (width == 0 || descriptor.indexFirstPoint < 0 || descriptor.returnedSamplesPerSeg < 0 ||
        descriptor.returnedSegments < 0 || request.segmentOffset < 0) {
        return false;
    }
    // Each product is below 2^32: it fits a 32-bit size too.
    filled.first = static_cast<size_t>(descriptor.indexFirstPoint) * width;
    filled.length = static_cast<size_t>(descriptor.returnedSamplesPerSeg) * width;
    filled.stride = static_cast<size_t>(request.segmentOffset) * width;
    filled.count = static_cast<size_t>(descriptor.returnedSegments);
    return true;
}

// A buffer size of the request in bytes, 0 for none or a negative one.
inline size_t buffer_size(const AqReadParameters* request, ViInt32 AqReadParameters::*size) {
    return request == nullptr || request->*size < 0 ? 0 : static_cast<size_t>(request->*size);
}

template <class V>
void request_fields(V& v, const AqReadParameters* request) {
    if (request == nullptr) {
        v.word("request", "null");
        return;
    }
    v.integer("dataType", request->dataType);
    v.integer("readMode", request->readMode);
    v.integer("firstSegment", request->firstSegment);
    v.integer("nbrSegments", request->nbrSegments);
    v.integer("firstSampleInSeg", request->firstSampleInSeg);
    v.integer("nbrSamplesInSeg", request->nbrSamplesInSeg);
    v.integer("segmentOffset", request->segmentOffset);
    v.integer("dataArraySize", request->dataArraySize);
    v.integer("segDescArraySize", request->segDescArraySize);
    v.integer("flags", request->flags);
    v.integer("reserved", request->reserved);
    v.real("reserved2", request->reserved2);
    v.real("reserved3", request->reserved3);
}

template <class V>
void descriptor_fields(V& v, AqDataDescriptor* descriptor) {
    if (descriptor == nullptr) {
        v.out_none("dataDesc");
        return;
    }
    v.out_integer("returnedSamplesPerSeg", &descriptor->returnedSamplesPerSeg);
    v.out_integer("indexFirstPoint", &descriptor->indexFirstPoint);
    v.out_real("sampTime", &descriptor->sampTime);
    v.out_real("vGain", &descriptor->vGain);
    v.out_real("vOffset", &descriptor->vOffset);
    v.out_integer("returnedSegments", &descriptor->returnedSegments);
    v.out_integer("nbrAvgWforms", &descriptor->nbrAvgWforms);
    v.out_integer("actualTriggersInAcqLo", &descriptor->actualTriggersInAcqLo);
    v.out_integer("actualTriggersInAcqHi", &descriptor->actualTriggersInAcqHi);
    v.out_integer("actualDataSize", &descriptor->actualDataSize);
    v.out_integer("reserved2", &descriptor->reserved2);
    v.out_real("reserved3", &descriptor->reserved3);
}


struct getNbrPhysicalInstruments {
    static constexpr const char* name = "AcqrsD1_getNbrPhysicalInstruments";
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViInt32* count) {
        v.outputs();
        v.out_integer("count", count);
    }
};

struct InitWithOptions {
    static constexpr const char* name = "AcqrsD1_InitWithOptions";
    static constexpr int bytes = 20;
    template <class V>
    static void fields(V& v, const ViChar* resourceName, ViBoolean idQuery, ViBoolean reset,
                       const ViChar* options, ViSession* instrument) {
        v.text("resourceName", resourceName);
        v.integer("idQuery", idQuery);
        v.integer("reset", reset);
        v.text("options", options);
        v.outputs();
        v.out_integer("instrument", instrument);
    }
};

struct getInstrumentData {
    static constexpr const char* name = "AcqrsD1_getInstrumentData";
    static constexpr int bytes = 20;
    template <class V>
    static void fields(V& v, ViSession instrument, ViChar* instrument_name, ViInt32* serial, ViInt32* bus,
                       ViInt32* slot) {
        v.integer("instrument", instrument);
        v.outputs();
        v.out_text("name", instrument_name, 256);
        v.out_integer("serial", serial);
        v.out_integer("bus", bus);
        v.out_integer("slot", slot);
    }
};

struct getNbrChannels {
    static constexpr const char* name = "AcqrsD1_getNbrChannels";
    static constexpr int bytes = 8;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32* channels) {
        v.integer("instrument", instrument);
        v.outputs();
        v.out_integer("channels", channels);
    }
};

struct errorMessage {
    static constexpr const char* name = "AcqrsD1_errorMessage";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViSession instrument, ViStatus error, ViChar* message) {
        v.integer("instrument", instrument);
        v.integer("error", error, "status");
        v.outputs();
        v.out_text("message", message, 256);
    }
};

// The calls that take the instrument alone.
struct calibrate {
    static constexpr const char* name = "AcqrsD1_calibrate";
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession instrument) {
        v.integer("instrument", instrument);
        v.outputs();
    }
};
struct acquire {
    static constexpr const char* name = "AcqrsD1_acquire";
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession instrument) {
        calibrate::fields(v, instrument);
    }
};
struct forceTrig {
    static constexpr const char* name = "AcqrsD1_forceTrig";
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession instrument) {
        calibrate::fields(v, instrument);
    }
};
struct stopAcquisition {
    static constexpr const char* name = "AcqrsD1_stopAcquisition";
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession instrument) {
        calibrate::fields(v, instrument);
    }
};

struct configMemory {
    static constexpr const char* name = "AcqrsD1_configMemory";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32 samples, ViInt32 segments) {
        v.integer("instrument", instrument);
        v.integer("samples", samples);
        v.integer("segments", segments);
        v.outputs();
    }
};

struct configHorizontal {
    static constexpr const char* name = "AcqrsD1_configHorizontal";
    static constexpr int bytes = 20;
    template <class V>
    static void fields(V& v, ViSession instrument, ViReal64 samplingInterval, ViReal64 delayTime) {
        v.integer("instrument", instrument);
        v.real("samplingInterval", samplingInterval);
        v.real("delayTime", delayTime);
        v.outputs();
    }
};

struct configVertical {
    static constexpr const char* name = "AcqrsD1_configVertical";
    static constexpr int bytes = 32;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32 channel, ViReal64 fullScale, ViReal64 offset,
                       ViInt32 coupling, ViInt32 bandwidth) {
        v.integer("instrument", instrument);
        v.integer("channel", channel);
        v.real("fullScale", fullScale);
        v.real("offset", offset);
        v.integer("coupling", coupling);
        v.integer("bandwidth", bandwidth);
        v.outputs();
    }
};

struct configTrigClass {
    static constexpr const char* name = "AcqrsD1_configTrigClass";
    static constexpr int bytes = 36;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32 trigClass, ViInt32 sourcePattern,
                       ViInt32 validatePattern, ViInt32 holdType, ViReal64 holdValue1, ViReal64 holdValue2) {
        v.integer("instrument", instrument);
        v.integer("trigClass", trigClass);
        v.integer("sourcePattern", sourcePattern);
        v.integer("validatePattern", validatePattern);
        v.integer("holdType", holdType);
        v.real("holdValue1", holdValue1);
        v.real("holdValue2", holdValue2);
        v.outputs();
    }
};

struct configTrigSource {
    static constexpr const char* name = "AcqrsD1_configTrigSource";
    static constexpr int bytes = 32;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32 source, ViInt32 coupling, ViInt32 slope,
                       ViReal64 level1, ViReal64 level2) {
        v.integer("instrument", instrument);
        v.integer("source", source);
        v.integer("coupling", coupling);
        v.integer("slope", slope);
        v.real("level1", level1);
        v.real("level2", level2);
        v.outputs();
    }
};

struct waitForEndOfAcquisition {
    static constexpr const char* name = "AcqrsD1_waitForEndOfAcquisition";
    static constexpr int bytes = 8;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32 timeout) {
        v.integer("instrument", instrument);
        v.integer("timeout", timeout);
        v.outputs();
    }
};

// Every item the bridges ask for (TbSegmentPad, NbrADCBits) is a ViInt32.
struct getInstrumentInfo {
    static constexpr const char* name = "AcqrsD1_getInstrumentInfo";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViSession instrument, const ViChar* item, void* value) {
        v.integer("instrument", instrument);
        v.text("item", item);
        v.outputs();
        v.out_integer("value", static_cast<ViInt32*>(value));
    }
};

struct getMemory {
    static constexpr const char* name = "AcqrsD1_getMemory";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32* samples, ViInt32* segments) {
        v.integer("instrument", instrument);
        v.outputs();
        v.out_integer("samples", samples);
        v.out_integer("segments", segments);
    }
};

// Of the raw buffer, the samples that the data descriptor reports the read put there (raw_pieces), within
// the dataArraySize bytes of the buffer: what lies beyond is the caller's memory. Of the segment
// descriptors, one per returned segment, as many as the segDescArraySize bytes hold. A replay gives both
// back from the buffers' starts, the raw samples only where the recorded data descriptor says the read put
// them (recordings made before hold whole buffers, as the request sizes them).
struct readData {
    static constexpr const char* name = "AcqrsD1_readData";
    static constexpr int bytes = 24;
    template <class V>
    static void fields(V& v, ViSession instrument, ViInt32 channel, AqReadParameters* request, void* rawData,
                       AqDataDescriptor* dataDesc, void* segDesc) {
        v.integer("instrument", instrument);
        v.integer("channel", channel);
        request_fields(v, request);
        v.outputs();
        const size_t raw_size = buffer_size(request, &AqReadParameters::dataArraySize);
        const size_t descriptors_size = buffer_size(request, &AqReadParameters::segDescArraySize);
        v.out_pieces("rawData", rawData, raw_size, [=](Pieces& filled) {
            return request != nullptr && dataDesc != nullptr && raw_pieces(*request, *dataDesc, filled);
        });
        descriptor_fields(v, dataDesc);
        v.out_buffer("segDesc", segDesc, descriptors_size, [=](size_t& filled) {
            if (request == nullptr || dataDesc == nullptr || dataDesc->returnedSegments < 0) return false;
            size_t room = descriptors_size / sizeof(AqSegmentDescriptor);
            size_t returned = static_cast<size_t>(dataDesc->returnedSegments);
            filled = (returned < room ? returned : room) * sizeof(AqSegmentDescriptor);
            return true;
        });
    }
};

struct closeAll {
    static constexpr const char* name = "AcqrsD1_closeAll";
    static constexpr int bytes = 0;
    template <class V>
    static void fields(V& v) {
        v.outputs();
    }
};

// Every call, in the order of drivers/aqdrv4.h; each(Call{}) for each.
template <class Each>
void for_each_call(Each each) {
    each(getNbrPhysicalInstruments{});
    each(InitWithOptions{});
    each(getInstrumentData{});
    each(getNbrChannels{});
    each(errorMessage{});
    each(calibrate{});
    each(configMemory{});
    each(configHorizontal{});
    each(configVertical{});
    each(configTrigClass{});
    each(configTrigSource{});
    each(acquire{});
    each(waitForEndOfAcquisition{});
    each(forceTrig{});
    each(stopAcquisition{});
    each(getInstrumentInfo{});
    each(getMemory{});
    each(readData{});
    each(closeAll{});
}

// The calls' names in that order: those that a recording holds, and those that can be made to fail.
constexpr const char* const functions[] = {
    getNbrPhysicalInstruments::name, InitWithOptions::name,  getInstrumentData::name, getNbrChannels::name,
    errorMessage::name,              calibrate::name,        configMemory::name,      configHorizontal::name,
    configVertical::name,            configTrigClass::name,  configTrigSource::name,  acquire::name,
    waitForEndOfAcquisition::name,   forceTrig::name,        stopAcquisition::name,   getInstrumentInfo::name,
    getMemory::name,                 readData::name,         closeAll::name,
};

}  // namespace aqdrv4
}  // namespace calls
