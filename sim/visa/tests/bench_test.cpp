// The simulated VISA built from a bench file: the USB instruments in listing order, their identification,
// replies, latency and faults, and a refused bench refusing the resource manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../../drivers/visa.h"
#include "visasim.h"

namespace {

const char* const tds_resource = "USB0::0x0699::0x0368::C010001::INSTR";
const char* const mso_resource = "USB0::0x0957::0x175D::MY47000001::INSTR";

std::string example(const char* name) { return std::string(BENCH_EXAMPLES_DIR) + "/" + name; }

struct VisaBench : ::testing::Test {
    void TearDown() override {
        unsetenv("INSTRUMENT_BENCH");
        unsetenv("VISASIM_INSTRUMENTS");
        visasim_reset();
    }

    static void use(const std::string& path) {
        setenv("INSTRUMENT_BENCH", path.c_str(), 1);
        visasim_reset();
    }

    static void use_text(const std::string& text) {
        const std::string path = "visasim_bench_test.toml";
        std::ofstream(path) << text;
        use(path);
    }

    // What a search lists: how many instruments, then the first of them (a bridge opens that one).
    static std::vector<std::string> listed() {
        ViSession rm = 0;
        EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        std::vector<std::string> names;
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[256] = "";
        if (viFindRsrc(rm, "USB?*INSTR", &list, &count, desc) != VI_SUCCESS) return names;
        names.push_back(std::to_string(count));
        names.push_back(desc);
        return names;
    }

    static ViSession open(const char* resource) {
        ViSession rm = 0;
        ViSession vi = 0;
        EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        EXPECT_EQ(viOpen(rm, resource, 0, 0, &vi), VI_SUCCESS) << resource;
        return vi;
    }

    static std::string refusal() {
        ViSession rm = 0;
        ViStatus status = viOpenDefaultRM(&rm);
        EXPECT_LT(status, VI_SUCCESS);
        char text[256] = "";
        EXPECT_EQ(viStatusDesc(0, status, text), VI_SUCCESS);
        return text;
    }
};

TEST_F(VisaBench, EachExampleListsItsInstrumentsInOrder) {
    struct Case {
        const char* file;
        std::vector<std::string> resources;
    } cases[] = {
        {"default.toml", {"2", tds_resource}},
        {"one-scope.toml", {"1", "USB0::0x0699::0x0368::C012345::INSTR"}},
        {"mso7104-first.toml", {"2", mso_resource}},
        {"clipping-input.toml", {"2", tds_resource}},  // says nothing of the USB
        {"slow-instrument.toml", {"1", tds_resource}},
        {"flaky-usb.toml", {"1", mso_resource}},
    };
    for (const Case& c : cases) {
        use(example(c.file));
        EXPECT_EQ(listed(), c.resources) << c.file;
    }
    // A bench that says nothing of the USB leaves the choice to VISASIM_INSTRUMENTS.
    setenv("VISASIM_INSTRUMENTS", "mso7104", 1);
    use(example("little-memory.toml"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"1", mso_resource}));
}

TEST_F(VisaBench, ARefusedBenchRefusesTheResourceManagerAndItsTextSaysWhy) {
    struct Case {
        const char* text;
        const char* refusal;
    } cases[] = {
        {"[[usb]]\nmodel = \"MSO7104\"\n[[usb]]\nmodel = \"MSO7104\"\nserial = \"MY47000001\"\n",
         "visasim_bench_test.toml:5: usb[2].serial: a MSO7104 with serial number MY47000001 is already on the bench: "
         "the two would have one resource name"},
        {"[[visa.fault]]\nfunction = \"viFrobnicate\"\nstatus = -1\n",
         "visasim_bench_test.toml:1: visa.fault[1].function: \"viFrobnicate\" is not a function of this library"},
        {"[latency]\nreply_ms = 1.5\n", "visasim_bench_test.toml:2: latency.reply_ms: must be a whole number"},
        // A digitizer's fault is the other driver's to check, a key out of place refuses both.
        {"[[digitizer]]\nmodel = \"DC440\"\nresource = \"R\"\ncolour = 1\n",
         "visasim_bench_test.toml:4: digitizer[1].colour: is not a key of this table"},
    };
    for (const Case& c : cases) {
        use_text(c.text);
        EXPECT_EQ(refusal(), c.refusal);
        // No half bench either: nothing is attached.
        unsigned char reply[64];
        std::size_t length = 0;
        EXPECT_NE(visasim_query(tds_resource, "*IDN?", reply, sizeof reply, &length), 0);
        EXPECT_NE(visasim_query(mso_resource, "*IDN?", reply, sizeof reply, &length), 0);
    }
    unsetenv("INSTRUMENT_BENCH");
    visasim_reset();
    EXPECT_EQ(listed(), (std::vector<std::string>{"2", tds_resource}));
}

TEST_F(VisaBench, IdentificationRepliesAndLatencyComeFromTheBench) {
    use_text(R"(
[[usb]]
model = "TDS2012"
identification = "ACME,SCOPE 1,C010001,1.0"

[[visa.reply]]
command = "HORizontal:RECOrdlength?"
bytes = "12\n"

[latency]
reply_ms = 60
)");
    ViSession vi = open(tds_resource);
    char text[256] = "";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%t", text), VI_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    EXPECT_STREQ(text, "ACME,SCOPE 1,C010001,1.0\n");
    // The bench's reply, every time, not once.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(viQueryf(vi, "HOR:RECO?\n", "%t", text), VI_SUCCESS);
        EXPECT_STREQ(text, "12\n");
    }
}

TEST_F(VisaBench, AReplyThatNeverComesAndOneLaterThanTheTimeoutBothTimeOut) {
    struct Case {
        const char* text;
    } cases[] = {
        {"[[usb]]\nmodel = \"TDS2012\"\n[[visa.reply]]\ncommand = \"*IDN?\"\nnever = true\n"},
        {"[[usb]]\nmodel = \"TDS2012\"\n[latency]\nreply_ms = 200\n"},
    };
    for (const Case& c : cases) {
        use_text(c.text);
        visasim_set_timeout(50);
        ViSession vi = open(tds_resource);
        char text[256] = "";
        EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%t", text), VI_ERROR_TMO) << c.text;
    }
}

TEST_F(VisaBench, TheFlakyLinkFailsEveryThirdRead) {
    use(example("flaky-usb.toml"));
    ViSession vi = open(mso_resource);
    std::vector<ViStatus> statuses;
    for (int i = 0; i < 6; ++i) {
        char text[256] = "";
        viPrintf(vi, "*IDN?\n");
        statuses.push_back(viScanf(vi, "%t", text));
    }
    EXPECT_EQ(statuses, (std::vector<ViStatus>{VI_SUCCESS, VI_SUCCESS, VI_ERROR_IO, VI_SUCCESS, VI_SUCCESS,
                                               VI_ERROR_IO}));
}

}  // namespace
