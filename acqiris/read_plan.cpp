#include "read_plan.h"

#include <stdio.h>

namespace {

constexpr int64_t int32Max = INT32_MAX;
constexpr int64_t segmentDescriptorBytes = 16;

bool refuse(ReadPlan* plan, const char* format, long long a, long long b) {
    snprintf(plan->refusal, sizeof plan->refusal, format, a, b);
    return false;
}

}  // namespace

bool planRequest(int32_t samples, int32_t segments, ReadPlan* plan) {
    if (samples < 0 || segments < 0)
        return refuse(plan, "invalid read of %lld samples x %lld segments: sizes must not be negative", samples,
                      segments);
    int64_t total = static_cast<int64_t>(samples) * segments;
    if (total > int32Max)
        return refuse(plan, "invalid read of %lld samples x %lld segments: more values than a Java array holds",
                      samples, segments);
    int64_t segDescBytes = segmentDescriptorBytes * segments;
    if (segDescBytes > int32Max)
        return refuse(plan, "invalid read of %lld segments: more than the driver's segment descriptors can size (%lld)",
                      segments, int32Max / segmentDescriptorBytes);
    plan->total = static_cast<int32_t>(total);
    plan->segDescBytes = static_cast<int32_t>(segDescBytes);
    return true;
}

bool planBuffer(int32_t segments, int32_t nbrSamplesNom, int32_t currentSegmentPad, int32_t bytesPerRaw,
                ReadPlan* plan) {
    if (nbrSamplesNom < 0 || currentSegmentPad < 0)
        return refuse(plan, "the driver reported a negative memory size (%lld samples, segment pad %lld)",
                      nbrSamplesNom, currentSegmentPad);
    // Each factor is below 2^32, so the product cannot overflow 64 bits before it is checked.
    int64_t rawValues = (static_cast<int64_t>(nbrSamplesNom) + currentSegmentPad) * (static_cast<int64_t>(segments) + 1);
    if (rawValues > int32Max / bytesPerRaw)
        return refuse(plan, "the memory setting needs %lld raw values, more than the driver's 32-bit read size (%lld)",
                      rawValues, int32Max / bytesPerRaw);
    if (plan->total > rawValues)
        return refuse(plan, "samples x segments (%lld) exceeds the %lld raw values of the digitizer's memory setting",
                      plan->total, rawValues);
    plan->rawValues = static_cast<int32_t>(rawValues);
    plan->dataArraySize = static_cast<int32_t>(rawValues * bytesPerRaw);
    return true;
}
