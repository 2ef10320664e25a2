// Without a bench file the driver builds its default bench, which is DEFAULT_BENCH_FILE as the build
// embedded it: the same digitizers at the same resources, with the same data and the same first samples
// as with INSTRUMENT_BENCH naming that file. A test build embeds another file and runs this again.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../core/bench.h"
#include "../models.h"
#include "sim_fixture.h"

namespace {

// Each digitizer the file lists: its data, channels and the FNV-1a digest of its first read.
std::vector<std::string> described(const std::vector<simcore::bench::Digitizer>& digitizers) {
    std::vector<std::string> lines;
    ViInt32 count = -1;
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
    lines.push_back("count " + std::to_string(count));
    for (const simcore::bench::Digitizer& digitizer : digitizers) {
        ViSession handle = 0;
        EXPECT_EQ(AcqrsD1_InitWithOptions(digitizer.resource.c_str(), 0, 0, "", &handle), AQSIM_SUCCESS);
        ViChar name[256] = "";
        ViInt32 serial = 0, bus = 0, slot = 0, channels = 0;
        EXPECT_EQ(AcqrsD1_getInstrumentData(handle, name, &serial, &bus, &slot), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_getNbrChannels(handle, &channels), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_configMemory(handle, 500, 1), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
        if (AcqrsD1_waitForEndOfAcquisition(handle, 10) != AQSIM_SUCCESS) AcqrsD1_forceTrig(handle);
        const aqsim::ModelInfo* model = aqsim::find_model(digitizer.model.c_str());
        if (model == nullptr) {
            ADD_FAILURE() << digitizer.model << " is no model of the table";
            continue;
        }
        const int bytes_per_value = model->bytes_per_value();
        AqReadParameters request{};
        request.dataType = model->data_type;
        request.readMode = 1;
        request.nbrSegments = 1;
        request.nbrSamplesInSeg = 500;
        request.segmentOffset = 500;
        request.dataArraySize = bytes_per_value * (500 + 64) * 2;
        request.segDescArraySize = sizeof(AqSegmentDescriptor);
        std::vector<unsigned char> raw(static_cast<size_t>(request.dataArraySize));
        AqDataDescriptor desc{};
        AqSegmentDescriptor segment{};
        EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, raw.data(), &desc, &segment), AQSIM_SUCCESS);
        uint64_t hash = 0xCBF29CE484222325ull;
        for (size_t i = 0; i < static_cast<size_t>(500 * bytes_per_value); ++i) {
            hash = (hash ^ raw[i]) * 0x100000001B3ull;
        }
        char line[400];
        snprintf(line, sizeof line, "%s %s %d %d %d %d %016llx", digitizer.resource.c_str(), name, serial, bus, slot,
                 channels, static_cast<unsigned long long>(hash));
        lines.push_back(line);
    }
    return lines;
}

TEST(DefaultBench, WithoutABenchFileTheDriverBuildsTheFileItEmbedded) {
    simcore::bench::Loaded file = simcore::bench::load_file(DEFAULT_BENCH_FILE);
    ASSERT_TRUE(file.bench && file.bench->digitizers) << file.error;
    EXPECT_EQ(simcore::bench::default_bench().bench->digitizers->size(), file.bench->digitizers->size());

    unsetenv("INSTRUMENT_BENCH");
    aqsim_reset();
    std::vector<std::string> without = described(*file.bench->digitizers);
    setenv("INSTRUMENT_BENCH", DEFAULT_BENCH_FILE, 1);
    aqsim_reset();
    std::vector<std::string> with = described(*file.bench->digitizers);
    unsetenv("INSTRUMENT_BENCH");
    aqsim_reset();

    EXPECT_EQ(without, with);
    EXPECT_EQ(without.front(), "count " + std::to_string(file.bench->digitizers->size()));
}

}  // namespace
