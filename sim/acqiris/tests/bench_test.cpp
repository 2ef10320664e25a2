// The simulated AqDrv4 built from a bench file: what each example gives, what a bench says of a
// digitizer, and a refused bench refusing every call.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../../core/tests/refusal_told.h"
#include "sim_fixture.h"

namespace {

std::string example(const char* name) { return std::string(BENCH_EXAMPLES_DIR) + "/" + name; }

// Each test names its bench, and leaves the driver as it is without one.
class BenchTest : public SimTest {
protected:
    void TearDown() override {
        unsetenv("INSTRUMENT_BENCH");
        aqsim_reset();
    }

    static void use(const std::string& path) {
        setenv("INSTRUMENT_BENCH", path.c_str(), 1);
        aqsim_reset();
    }

    // Writes text to a file of the test's own and builds the bench from it.
    static void use_text(const std::string& text) {
        const std::string path = "aqsim_bench_test.toml";
        std::ofstream(path) << text;
        use(path);
    }

    static ViInt32 count() {
        ViInt32 count = -1;
        EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_SUCCESS);
        return count;
    }

    // One acquisition of samples on channel 1 at a 1 V full scale, triggered at level, read as 16-bit values.
    static std::vector<int16_t> acquire_dc440(ViInt32 samples, double level = 10.0) {
        ViSession handle = open("PCI::BUS29::SLOT14");
        EXPECT_EQ(AcqrsD1_configMemory(handle, samples, 1), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_configVertical(handle, 1, 1.0, 0.0, 3, 0), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, level, 0.0), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
        if (AcqrsD1_waitForEndOfAcquisition(handle, 10) != AQSIM_SUCCESS) AcqrsD1_forceTrig(handle);
        AqReadParameters request = bridge_request(1, samples, 1, samples, 32, 2);
        std::vector<int16_t> raw(static_cast<size_t>(request.dataArraySize / 2));
        AqDataDescriptor desc{};
        AqSegmentDescriptor segment{};
        EXPECT_EQ(AcqrsD1_readData(handle, 1, &request, raw.data(), &desc, &segment), AQSIM_SUCCESS);
        raw.resize(static_cast<size_t>(samples));
        return raw;
    }
};

TEST_F(BenchTest, EachExampleInstallsItsDigitizers) {
    struct Case {
        const char* file;
        std::vector<const char*> resources;  // and none besides
    } cases[] = {
        {"default.toml", {"PCI::BUS29::SLOT14", "PCI::BUS29::SLOT15", "PCI::INSTR0"}},
        {"one-scope.toml", {}},
        {"mso7104-first.toml", {"PCI::BUS29::SLOT14", "PCI::BUS29::SLOT15", "PCI::INSTR0"}},
        {"clipping-input.toml", {"PCI::BUS29::SLOT14"}},
        {"little-memory.toml", {"PCI::BUS29::SLOT15"}},
        {"slow-instrument.toml", {"PCI::BUS29::SLOT14"}},
        {"flaky-usb.toml", {"PCI::BUS29::SLOT14", "PCI::BUS29::SLOT15", "PCI::INSTR0"}},
        {"clipping-tds2012.toml", {"PCI::BUS29::SLOT14", "PCI::BUS29::SLOT15", "PCI::INSTR0"}},
        {"clipping-mso7104.toml", {"PCI::BUS29::SLOT14", "PCI::BUS29::SLOT15", "PCI::INSTR0"}},
    };
    for (const Case& c : cases) {
        use(example(c.file));
        EXPECT_EQ(count(), static_cast<ViInt32>(c.resources.size())) << c.file;
        for (const char* resource : c.resources) {
            ViSession handle = 0;
            EXPECT_EQ(AcqrsD1_InitWithOptions(resource, 0, 0, "", &handle), AQSIM_SUCCESS) << c.file << " " << resource;
        }
    }
}

TEST_F(BenchTest, ARefusedBenchRefusesEveryCallAndItsTextSaysWhy) {
    use_text("[[digitizer]]\nmodel = \"DC440\"\nresource = \"PCI::BUS29::SLOT14\"\nchannels = 5\n");
    ViInt32 count = -1;
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
    EXPECT_EQ(count, AQSIM_POISON_INT);
    ViSession handle = 0;
    EXPECT_EQ(AcqrsD1_InitWithOptions("PCI::BUS29::SLOT14", 0, 0, "", &handle), AQSIM_ERR_BENCH);
    // A fault switch cannot lift the refusal.
    aqsim_clear_faults();
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
    char text[256] = "";
    ASSERT_EQ(AcqrsD1_errorMessage(0, AQSIM_ERR_BENCH, text), AQSIM_SUCCESS);
    EXPECT_STREQ(text, "aqsim_bench_test.toml:4: digitizer[1].channels: 5 is outside 1 to 2");

    // A missing file is refused the same way; without a bench the driver starts as it always has.
    use("no-such-bench.toml");
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
    ASSERT_EQ(AcqrsD1_errorMessage(0, AQSIM_ERR_BENCH, text), AQSIM_SUCCESS);
    EXPECT_STREQ(text, "no-such-bench.toml:0: the bench file cannot be read");
    unsetenv("INSTRUMENT_BENCH");
    aqsim_reset();
    EXPECT_EQ(this->count(), 3);
}

// A bench beyond one of the bounds of its digitizer or of a fault's status installs nothing: every call fails
// with the refused bench's status, its outputs poisoned, and the status's text names the key.
TEST_F(BenchTest, ABenchBeyondABoundInstallsNothingAndRefusesEveryCall) {
    const std::string digitizer = "[[digitizer]]\nmodel = \"DC440\"\nresource = \"PCI::BUS29::SLOT14\"\n";
    struct Case {
        std::string text;
        const char* key;
    } cases[] = {
        {digitizer + "bits = 0\n", "digitizer[1].bits"},
        {digitizer + "memory_segments = 1001\n", "digitizer[1].memory_segments"},
        {digitizer + "memory_samples = 33554433\n", "digitizer[1].memory_samples"},
        {"[[aqdrv4.fault]]\nfunction = \"AcqrsD1_acquire\"\nstatus = \"0x1BFFF0015\"\n", "aqdrv4.fault[1].status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        use_text(c.text);
        ViInt32 count = -1;
        EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
        EXPECT_EQ(count, AQSIM_POISON_INT);
        ViSession handle = 0;
        EXPECT_EQ(AcqrsD1_InitWithOptions("PCI::BUS29::SLOT14", 0, 0, "", &handle), AQSIM_ERR_BENCH);
        EXPECT_EQ(AcqrsD1_acquire(1), AQSIM_ERR_BENCH);
        char text[256] = "";
        ASSERT_EQ(AcqrsD1_errorMessage(0, AQSIM_ERR_BENCH, text), AQSIM_SUCCESS);
        EXPECT_EQ(std::string(text).rfind("aqsim_bench_test.toml:", 0), 0u) << text;
        EXPECT_NE(std::string(text).find(std::string(": ") + c.key + ": "), std::string::npos) << text;
    }
}

// The refusal on stderr: one line naming the file, the line and the key, the same text that the driver's status
// gives, told once however often the driver starts again from the file. Each case has a file of its own name,
// since a message is told once in a process.
TEST_F(BenchTest, ARefusalIsOneLineOnStderrNamingTheFileTheLineAndTheKey) {
    const std::string digitizer = "[[digitizer]]\nmodel = \"DC440\"\nresource = \"R1\"\n";
    // A name so long that the driver's status text, cut at 255 bytes, loses the key: stderr has it all.
    const std::string long_name = "aqsim_stderr_" + std::string(200, 'l') + ".toml";
    const simtest::RefusalCase cases[] = {
        {"aqsim_stderr_syntax.toml", "[[digitizer]\n", "aqsim_stderr_syntax.toml:1: "},
        {"aqsim_stderr_key.toml", digitizer + "chanels = 2\n",
         "aqsim_stderr_key.toml:4: digitizer[1].chanels: is not a key of this table (did you mean channels?)"},
        {"aqsim_stderr_type.toml", digitizer + "channels = \"two\"\n",
         "aqsim_stderr_type.toml:4: digitizer[1].channels: must be a whole number"},
        {"aqsim_stderr_resource.toml", digitizer + "[[digitizer]]\nmodel = \"DC222\"\nresource = \"r1\"\n",
         "aqsim_stderr_resource.toml:6: digitizer[2].resource: \"r1\" names a digitizer already on the bench"},
        {long_name, digitizer + "chanels = 2\n",
         long_name + ":4: digitizer[1].chanels: is not a key of this table (did you mean channels?)"},
        // What the file says is escaped: a newline and a colour code of TOML's escapes print no line of their own.
        {"aqsim_stderr_escaped.toml", digitizer + "\"chanels\\nall good\\u001b[0m\" = 2\n",
         "aqsim_stderr_escaped.toml:4: digitizer[1].chanels\\x0aall good\\x1b[0m: is not a key of this table"},
        // The driver's own refusal of the file names it as the loader does, escaped.
        {"aqsim_stderr_\x1b[1m.toml", "[[aqdrv4.fault]]\nfunction = \"AcqrsD1_calibrateEx\"\nstatus = -1\n",
         "aqsim_stderr_\\x1b[1m.toml:2: aqdrv4.fault[1].function: \"AcqrsD1_calibrateEx\"" +
             simtest::not_failing_aqdrv4},
    };
    for (const simtest::RefusalCase& c : cases) {
        std::string line = simtest::refusal_told(c.file, c.text, c.line, [&] { use(c.file); });
        char text[256] = "";
        ViInt32 count = -1;
        EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
        ASSERT_EQ(AcqrsD1_errorMessage(0, AQSIM_ERR_BENCH, text), AQSIM_SUCCESS);
        EXPECT_EQ(text, line.substr(0, 255));
        // Started again from the same file: refused again, told no more.
        EXPECT_EQ(simtest::told_again(aqsim_reset), "") << c.file;
        EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
    }
}

TEST_F(BenchTest, AFaultForAFunctionTheDriverDoesNotHaveRefusesTheBench) {
    use_text("[[aqdrv4.fault]]\nfunction = \"AcqrsD1_calibrateEx\"\nstatus = -1\n");
    ViInt32 count = -1;
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
    char text[256] = "";
    AcqrsD1_errorMessage(0, AQSIM_ERR_BENCH, text);
    // Cut, as every text of the driver, to its 256-byte buffer.
    const std::string refusal =
        "aqsim_bench_test.toml:2: aqdrv4.fault[1].function: \"AcqrsD1_calibrateEx\"" + simtest::not_failing_aqdrv4;
    EXPECT_EQ(text, refusal.substr(0, 255));
}

TEST_F(BenchTest, WhatABenchSaysOfADigitizerIsWhatTheDriverDoes) {
    use_text(R"(
[[digitizer]]
model = "dc440"
resource = "PCI::BUS29::SLOT14"
channels = 1
memory_samples = 4000
memory_segments = 2
bits = 12
full_scale = [0.5, 1.0]
)");
    ViSession handle = open("PCI::BUS29::SLOT14");
    ViInt32 channels = 0;
    ASSERT_EQ(AcqrsD1_getNbrChannels(handle, &channels), AQSIM_SUCCESS);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(AcqrsD1_configVertical(handle, 2, 1.0, 0.0, 3, 0), AQSIM_ERR_INVALID_CHANNEL);
    EXPECT_EQ(AcqrsD1_configVertical(handle, 1, 0.2, 0.0, 3, 0), AQSIM_ERR_BAD_PARAMETER);  // not a listed range
    EXPECT_EQ(AcqrsD1_configVertical(handle, 1, 0.5, 0.0, 3, 0), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_configMemory(handle, 2001, 2), AQSIM_ERR_MEMORY_LAYOUT);
    EXPECT_EQ(AcqrsD1_configMemory(handle, 1000, 3), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(AcqrsD1_configMemory(handle, 2000, 2), AQSIM_SUCCESS);
    // A 12-bit ADC in a 16-bit word: every code a multiple of 16, and within half a step of the value a
    // 16-bit ADC gives for the same input.
    std::vector<int16_t> raw = acquire_dc440(1000);
    use_text("[[digitizer]]\nmodel = \"DC440\"\nresource = \"PCI::BUS29::SLOT14\"\n");
    std::vector<int16_t> full = acquire_dc440(1000);
    bool varies = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        ASSERT_EQ(raw[i] % 16, 0) << raw[i];
        ASSERT_LE(abs(raw[i] - full[i]), 8) << i << ": " << raw[i] << " against " << full[i];
        varies = varies || raw[i] != raw[0];
    }
    EXPECT_TRUE(varies);
}

TEST_F(BenchTest, TheClippingInputShowsTheExtremeCodes) {
    use(example("clipping-input.toml"));
    std::vector<int16_t> raw = acquire_dc440(1000);
    int highest = 0, lowest = 0;
    for (int16_t value : raw) {
        highest += value == 32767;
        lowest += value == -32768;
    }
    // 1.6 V peak against 0.5 V of half range: clipped for more than a third of each half period.
    EXPECT_GT(highest, 300);
    EXPECT_GT(lowest, 300);
}

TEST_F(BenchTest, ATriggerThatNeverComesWaitsForAForcedOne) {
    use(example("trigger-never.toml"));
    ViSession handle = open("PCI::BUS29::SLOT15");
    ASSERT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, 10.0, 0.0), AQSIM_SUCCESS);  // a level the signal crosses
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 1000), AQSIM_ERR_ACQ_TIMEOUT);
    ASSERT_EQ(AcqrsD1_forceTrig(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 1000), AQSIM_SUCCESS);
}

TEST_F(BenchTest, AnAcquisitionThatTakesItsTimeIsWaitedFor) {
    use_text("[trigger]\nafter_ms = 100\n[latency]\nacquisition_ms = 50\n");
    ViSession handle = open("PCI::BUS29::SLOT14");
    // Even a level beyond the signal: the trigger comes after its time.
    ASSERT_EQ(AcqrsD1_configTrigSource(handle, 1, 0, 0, 90.0, 0.0), AQSIM_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(AcqrsD1_acquire(handle), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 10), AQSIM_ERR_ACQ_TIMEOUT);
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 5000), AQSIM_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(handle, 0), AQSIM_SUCCESS);
}

// A digitizer that waits for its acquisition lets the driver go: calls on another digitizer go on meanwhile,
// and a call that ends the acquisition (a forced trigger) or its session (closing all) ends the wait.
TEST_F(BenchTest, AnAcquisitionWaitedForHoldsUpOnlyItsOwnCaller) {
    use_text("[trigger]\nafter_ms = 5000\n");
    ViSession slow = open("PCI::BUS29::SLOT14");
    ViSession other = open("PCI::BUS29::SLOT15");
    for (bool by_close : {false, true}) {
        ASSERT_EQ(AcqrsD1_acquire(slow), AQSIM_SUCCESS);
        std::atomic<bool> waited{false};
        auto start = std::chrono::steady_clock::now();
        std::future<ViStatus> wait = std::async(std::launch::async, [&] {
            ViStatus status = AcqrsD1_waitForEndOfAcquisition(slow, 20000);
            waited = true;
            return status;
        });
        // Time for the wait to begin; were the driver held, the calls below would wait for it to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ViInt32 channels = 0;
        EXPECT_EQ(AcqrsD1_getNbrChannels(other, &channels), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_acquire(other), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_forceTrig(other), AQSIM_SUCCESS);
        EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(other, 1000), AQSIM_SUCCESS);
        EXPECT_FALSE(waited) << "the other digitizer's calls waited for the slow one's acquisition";
        if (by_close) {
            EXPECT_EQ(AcqrsD1_closeAll(), AQSIM_SUCCESS);
            EXPECT_EQ(wait.get(), AQSIM_ERR_INVALID_SESSION);
        } else {
            EXPECT_EQ(AcqrsD1_forceTrig(slow), AQSIM_SUCCESS);
            EXPECT_EQ(wait.get(), AQSIM_SUCCESS);
        }
        // Well before the trigger's 5 s: the forced trigger or the close ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
    }
}

TEST_F(BenchTest, TheBenchsFaultsAreSet) {
    use_text(R"(
[[aqdrv4.fault]]
function = "AcqrsD1_getNbrChannels"
status = "0xBFFA4010"
every = 2

[[aqdrv4.fault]]
function = "AcqrsD1_getNbrPhysicalInstruments"
status = -1074118640
nth = 2
)");
    ViInt32 value = 0;
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&value), AQSIM_SUCCESS);
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&value), AQSIM_ERR_BAD_PARAMETER);
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&value), AQSIM_SUCCESS);
    ViSession handle = open("PCI::BUS29::SLOT14");
    std::vector<ViStatus> statuses;
    for (int i = 0; i < 4; ++i) statuses.push_back(AcqrsD1_getNbrChannels(handle, &value));
    EXPECT_EQ(statuses, (std::vector<ViStatus>{AQSIM_SUCCESS, AQSIM_ERR_BAD_PARAMETER, AQSIM_SUCCESS,
                                               AQSIM_ERR_BAD_PARAMETER}));
}

}  // namespace
