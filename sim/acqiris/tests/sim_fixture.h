// What the driver-level tests share: a reset simulator, and a few helpers that run the dialogue a
// bridge runs.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../../drivers/aqdrv4.h"
#include "../aqsim.h"

// Every test starts from the state at load, and leaves nothing behind for the next.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override { aqsim_reset(); }
    void TearDown() override { aqsim_reset(); }

    static ViSession open(const char* resource) {
        ViSession handle = 0;
        EXPECT_EQ(AcqrsD1_InitWithOptions(resource, 0, 0, "", &handle), AQSIM_SUCCESS) << resource;
        return handle;
    }

    static std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < aqsim_log_count(); ++i) lines.push_back(aqsim_log_entry(i));
        return lines;
    }

    static std::string last_log_line() {
        int32_t count = aqsim_log_count();
        return count > 0 ? aqsim_log_entry(count - 1) : "";
    }

    // The request that a bridge makes for samples x segments, sized from the pad and the nominal memory.
    static AqReadParameters bridge_request(ViInt32 dataType, ViInt32 samples, ViInt32 segments,
                                           ViInt32 nominal_samples, ViInt32 pad, int bytes) {
        AqReadParameters request{};
        request.dataType = dataType;
        request.readMode = 1;
        request.firstSegment = 0;
        request.nbrSegments = segments;
        request.firstSampleInSeg = 0;
        request.nbrSamplesInSeg = samples;
        request.segmentOffset = samples;
        request.dataArraySize = (nominal_samples + pad) * (segments + 1) * bytes;
        request.segDescArraySize = segments * static_cast<ViInt32>(sizeof(AqSegmentDescriptor));
        return request;
    }
};
