// The fields of AcqrsD1_readData's request as a recording holds them: the recording AqDrv4 writes them, the
// simulated AqDrv4 logs them alike and, replaying a recording, compares them; and where a read's raw
// samples lie in its buffer. Fields has integer(name, value),
// real(name, value) and word(name, value), each returning itself.
#pragma once

#include "../drivers/aqdrv4.h"
#include "pieces.h"

namespace record {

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

template <class Fields>
void request_fields(Fields& fields, const AqReadParameters* request) {
    if (request == nullptr) {
        fields.word("request", "null");
        return;
    }
    fields.integer("dataType", request->dataType)
        .integer("readMode", request->readMode)
        .integer("firstSegment", request->firstSegment)
        .integer("nbrSegments", request->nbrSegments)
        .integer("firstSampleInSeg", request->firstSampleInSeg)
        .integer("nbrSamplesInSeg", request->nbrSamplesInSeg)
        .integer("segmentOffset", request->segmentOffset)
        .integer("dataArraySize", request->dataArraySize)
        .integer("segDescArraySize", request->segDescArraySize)
        .integer("flags", request->flags)
        .integer("reserved", request->reserved)
        .real("reserved2", request->reserved2)
        .real("reserved3", request->reserved3);
}

}  // namespace record
