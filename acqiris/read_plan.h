// The sizes of one digitizer read, each checked before it sizes anything.
#pragma once

#include <stdint.h>

struct ReadPlan {
    int32_t total = 0;           // samples × segments: the length of the Java array
    int32_t seg_desc_bytes = 0;  // segments × 16
    int32_t raw_values = 0;      // (nbrSamplesNom + currentSegmentPad) × (segments + 1)
    int32_t dataArraySize = 0;   // raw_values × bytes per raw value
    char refusal[192] = {};      // why the read is refused, when it is
};

// Checks what Java asks for. False, with the reason in plan->refusal, when it cannot be read safely.
bool plan_request(int32_t samples, int32_t segments, ReadPlan* plan);

// Checks the raw buffer that the driver's memory setting asks for: it must fit the driver's 32-bit sizes
// and hold the samples × segments values that the conversion reads. False, with the reason, when not.
bool plan_buffer(int32_t segments, int32_t nbrSamplesNom, int32_t currentSegmentPad, int32_t bytes_per_raw,
                 ReadPlan* plan);
