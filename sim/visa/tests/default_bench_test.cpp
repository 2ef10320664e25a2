// Without a bench file (and without VISASIM_INSTRUMENTS) the library builds its default bench, which is
// DEFAULT_BENCH_FILE as the build embedded it: the same instruments in the same order, with the same
// identification and the same first curves as with INSTRUMENT_BENCH naming that file. A test build
// embeds another file and runs this again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../core/bench.h"
#include "../../drivers/visa.h"
#include "direct_query.h"
#include "visasim.h"

namespace {

// What a search lists, and of each instrument: its identification, maker and model attributes, and the
// digest of its first curve on channel 1 (the query either model knows, in its own words).
std::vector<std::string> described() {
    std::vector<std::string> lines;
    ViSession rm = 0;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ViFindList list = 0;
    ViUInt32 count = 0;
    char resource[256] = "";
    if (viFindRsrc(rm, "USB?*INSTR", &list, &count, resource) != VI_SUCCESS) return {"none"};
    for (ViUInt32 i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_EQ(viFindNext(list, resource), VI_SUCCESS);
        }
        ViSession vi = 0;
        EXPECT_EQ(viOpen(rm, resource, 0, 0, &vi), VI_SUCCESS);
        char maker[256] = "", model[256] = "";
        EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MANF_NAME, maker), VI_SUCCESS);
        EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MODEL_NAME, model), VI_SUCCESS);
        // Through the session, as a bridge asks: a bench's identification answers there.
        char identification[256] = "";
        EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%255t", identification), VI_SUCCESS);
        std::string curve = ask(resource, "CURVE?") + ask(resource, ":WAVEFORM:DATA?");
        lines.push_back(std::string(resource) + " " + identification + maker + " " + model + " " + digest(curve));
        viClose(vi);
    }
    viClose(list);
    viClose(rm);
    return lines;
}

TEST(DefaultBench, WithoutABenchFileTheLibraryBuildsTheFileItEmbedded) {
    simcore::bench::Loaded file = simcore::bench::load_file(DEFAULT_BENCH_FILE);
    ASSERT_TRUE(file.bench && file.bench->usb) << file.error;

    unsetenv("INSTRUMENT_BENCH");
    unsetenv("VISASIM_INSTRUMENTS");
    visasim_reset();
    std::vector<std::string> without = described();
    setenv("INSTRUMENT_BENCH", DEFAULT_BENCH_FILE, 1);
    visasim_reset();
    std::vector<std::string> with = described();
    unsetenv("INSTRUMENT_BENCH");
    visasim_reset();

    EXPECT_EQ(without, with);
    ASSERT_EQ(without.size(), file.bench->usb->size());
    for (std::size_t i = 0; i < without.size(); ++i) {
        EXPECT_NE(without[i].find("::" + (*file.bench->usb)[i].serial + "::INSTR "), std::string::npos) << without[i];
    }
}

}  // namespace
