#include "models.h"

#include <string.h>

namespace aqsim {
namespace {

// 32 Mi samples: room for 10,000,000 samples in one segment or 100 segments of 100,000.
constexpr int64_t memory_samples = int64_t{32} * 1024 * 1024;

}  // namespace

// In the order a refusal lists them: name, raw bits, dataType, channels, segments, memory, segment pad,
// the serial numbers' base.
const ModelInfo models[] = {
    {"DC440", 16, 1, 2, 1000, memory_samples, 32, 44000},
    {"DC222", 8, 0, 2, 1000, memory_samples, 64, 22200},
    {"DP210", 8, 0, 2, 1000, memory_samples, 64, 21000},
};
const size_t model_count = sizeof models / sizeof models[0];

const ModelInfo* find_model(const char* name) {
    if (name == nullptr) return nullptr;
    for (size_t i = 0; i < model_count; ++i) {
        if (strcmp(models[i].name, name) == 0) return &models[i];
    }
    return nullptr;
}

simcore::bench::Family digitizer_family() {
    simcore::bench::Family family;
    for (size_t i = 0; i < model_count; ++i) {
        simcore::bench::ModelFacts facts;
        facts.name = models[i].name;
        facts.channels = models[i].channels;
        facts.bits = models[i].bits;
        facts.memory_samples = models[i].memory;
        facts.memory_segments = models[i].max_segments;
        family.models.push_back(facts);
    }
    return family;
}

}  // namespace aqsim
