// The fields of AcqrsD1_readData's request as a recording holds them: the recording AqDrv4 writes them, the
// simulated AqDrv4 logs them alike and, replaying a recording, compares them. Fields has integer(name, value),
// real(name, value) and word(name, value), each returning itself.
#pragma once

#include "../drivers/aqdrv4.h"

namespace record {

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
