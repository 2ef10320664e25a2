/*
 * Turns the requested samples and segments, then the driver's memory figures, into 32-bit sizes,
 * computed in 64 bits so that a value too large is seen before it is narrowed. plan_request must
 * succeed first: plan_buffer compares with the total it stored and relies on its check for
 * negative segments. A refusal leaves its text in the same ReadPlan and stores none of that
 * function's sizes.
 */
#include "read_plan.h"

#include <stdio.h>

namespace {

constexpr int64_t int32_max = INT32_MAX;
constexpr int64_t segment_descriptor_bytes = 16;

// Takes long long to match the %lld pairs in the formats; text too long for the field is cut off.
bool refuse(ReadPlan* plan, const char* format, long long a, long long b) {
    snprintf(plan->refusal, sizeof plan->refusal, format, a, b);
    return false;
}

}  // namespace

bool plan_request(int32_t samples, int32_t segments, ReadPlan* plan) {
    // Tested before multiplying: -2 x -3 would pass as a total of 6.
    if (samples < 0 || segments < 0)
        return refuse(plan, "invalid read of %lld samples x %lld segments: sizes must not be negative", samples,
                      segments);
    int64_t total = static_cast<int64_t>(samples) * segments;
    if (total > int32_max)
        return refuse(plan, "invalid read of %lld samples x %lld segments: more values than a Java array holds",
                      samples, segments);
    // The total does not bound this: with 0 samples it is 0 for any segment count. The last count
    // that fits is 134217727.
    int64_t seg_desc_bytes = segment_descriptor_bytes * segments;
    if (seg_desc_bytes > int32_max)
        return refuse(plan, "invalid read of %lld segments: more than the driver's segment descriptors can size (%lld)",
                      segments, int32_max / segment_descriptor_bytes);
    plan->total = static_cast<int32_t>(total);
    plan->seg_desc_bytes = static_cast<int32_t>(seg_desc_bytes);
    return true;
}

bool plan_buffer(int32_t segments, int32_t nbrSamplesNom, int32_t currentSegmentPad, int32_t bytes_per_raw,
                 ReadPlan* plan) {
    if (nbrSamplesNom < 0 || currentSegmentPad < 0)
        return refuse(plan, "the driver reported a negative memory size (%lld samples, segment pad %lld)",
                      nbrSamplesNom, currentSegmentPad);
    // Each factor is below 2^32, so the product cannot overflow 64 bits before it is checked.
    int64_t raw_values = (static_cast<int64_t>(nbrSamplesNom) + currentSegmentPad) * (static_cast<int64_t>(segments) + 1);
    // Nominal 1000, pad 24, 1 segment and 2-byte values give 1024 x 2 = 2048 raw values, 4096
    // bytes.
    if (raw_values > int32_max / bytes_per_raw)
        return refuse(plan, "the memory setting needs %lld raw values, more than the driver's 32-bit read size (%lld)",
                      raw_values, int32_max / bytes_per_raw);
    if (plan->total > raw_values)
        return refuse(plan, "samples x segments (%lld) exceeds the %lld raw values of the digitizer's memory setting",
                      plan->total, raw_values);
    plan->raw_values = static_cast<int32_t>(raw_values);
    plan->dataArraySize = static_cast<int32_t>(raw_values * bytes_per_raw);
    return true;
}
