// The recording AqDrv4 in front of a driver whose calls call each other: what each call returns to its
// caller, what the recording holds, and what happens when the recording cannot be written. Each case runs in
// a child process of its own, since a recorder reads its environment once per process.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../drivers/aqdrv4.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/recorder_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        recording = folder + "/session.rec";
    }
    void TearDown() override {
        unlink(recording.c_str());
        unlink((folder + "/stderr").c_str());
        rmdir(folder.c_str());
    }

    // Runs calls in a child with the recorder's environment set; the child's exit code is what calls
    // returned (0: every result as expected). Its stderr is kept in errors.
    // With a file_limit, the signal of a write beyond it is ignored, as a JVM does, unless signal_as_it_comes.
    int run(const std::string& record_to, const std::function<int()>& calls, rlim_t file_limit = RLIM_INFINITY,
            const char* driver = NESTING_DRIVER, bool signal_as_it_comes = false) {
        pid_t child = fork();
        if (child == 0) {
            int err = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            if (driver == nullptr) {
                unsetenv("INSTRUMENT_RECORD_DRIVER");
            } else {
                setenv("INSTRUMENT_RECORD_DRIVER", driver, 1);
            }
            setenv("INSTRUMENT_RECORD", record_to.c_str(), 1);
            if (file_limit != RLIM_INFINITY) {
                signal(SIGXFSZ, signal_as_it_comes ? SIG_DFL : SIG_IGN);
                struct rlimit limit = {file_limit, file_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            _exit(calls());
        }
        int status = 0;
        waitpid(child, &status, 0);
        errors = read_file(folder + "/stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string folder;
    std::string recording;
    std::string errors;
};

// The calls of a short session and what the driver gives back for each; 0 when all came back unchanged.
int session() {
    ViSession instrument = 0;
    if (AcqrsD1_InitWithOptions("PCI::INSTR0", 0, 1, "", &instrument) != 0 || instrument != 106) return 1;
    if (AcqrsD1_configVertical(instrument, 7, 0.5, -0.25, 3, 0) != static_cast<ViStatus>(0xBFFA4011u)) return 2;
    ViChar message[256];
    if (AcqrsD1_errorMessage(instrument, -5, message) != 0x3FFA4001) return 3;
    if (strcmp(message, "status -5: \"quoted\"\tand\ntabbed") != 0) return 4;
    AqReadParameters request = {};
    request.nbrSamplesInSeg = 6;
    request.dataArraySize = 8;
    request.segDescArraySize = 16;
    unsigned char raw[8] = {};
    AqDataDescriptor descriptor = {};
    AqSegmentDescriptor segment = {};
    if (AcqrsD1_readData(instrument, 2, &request, raw, &descriptor, &segment) != 0) return 5;
    if (raw[7] != 49 || descriptor.vGain != 0.25 || segment.timeStampHi != 2) return 6;
    return 0;
}

TEST_F(RecorderTest, EachCallIsForwardedUnchangedAndRecordedOnceWithItsInputsAndOutputs) {
    ASSERT_EQ(run(recording, session), 0) << errors;
    EXPECT_EQ(errors, "");
    std::vector<std::string> lines = lines_of(read_file(recording));
    ASSERT_EQ(lines.size(), 5u) << read_file(recording);
    EXPECT_EQ(lines[0], "instrument-recording 1 driver=\"libnesting_driver.so\"");
    // The driver's own calls from inside InitWithOptions stay inside it: one record for the caller's call.
    // Of the read's eight raw bytes, the six samples that the driver reports it returned.
    const char* expected[] = {
        "1 AcqrsD1_InitWithOptions status=0 ns=",
        " in resourceName=\"PCI::INSTR0\" idQuery=0 reset=1 options=\"\" out instrument=106",
        "2 AcqrsD1_configVertical status=-1074118639 ns=",
        " in instrument=106 channel=7 fullScale=0.5 offset=-0.25 coupling=3 bandwidth=0 out",
        "3 AcqrsD1_errorMessage status=1073364993 ns=",
        " in instrument=106 error=-5 out message=\"status -5: \\\"quoted\\\"\\x09and\\x0atabbed\"",
        "4 AcqrsD1_readData status=0 ns=",
        " in instrument=106 channel=2 dataType=0 readMode=0 firstSegment=0 nbrSegments=0 firstSampleInSeg=0 "
        "nbrSamplesInSeg=6 segmentOffset=0 dataArraySize=8 segDescArraySize=16 flags=0 reserved=0 reserved2=0 "
        "reserved3=0 out rawData=hex:00070e151c23 returnedSamplesPerSeg=6 indexFirstPoint=0 sampTime=0 "
        "vGain=0.25 vOffset=-1.5 returnedSegments=1 nbrAvgWforms=0 actualTriggersInAcqLo=0 "
        "actualTriggersInAcqHi=0 actualDataSize=0 reserved2=0 reserved3=0 segDesc=hex:000000000000e03f0100000002000000",
    };
    for (size_t i = 0; i < 4; ++i) {
        const std::string& line = lines[i + 1];
        EXPECT_EQ(line.rfind(expected[2 * i], 0), 0u) << line;
        size_t fields = line.find(" in ");
        ASSERT_NE(fields, std::string::npos) << line;
        EXPECT_EQ(line.substr(fields), expected[2 * i + 1]);
        // The time taken: nanoseconds, a number.
        std::string ns = line.substr(strlen(expected[2 * i]), fields - strlen(expected[2 * i]));
        EXPECT_FALSE(ns.empty());
        EXPECT_EQ(ns.find_first_not_of("0123456789"), std::string::npos) << line;
    }
    struct stat info;
    ASSERT_EQ(stat(recording.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The text buffer of a call that failed is recorded as unread, whatever the driver left in it: nothing says
// that it wrote there, and what the buffer holds may be the caller's memory.
TEST_F(RecorderTest, TheTextOfACallThatFailedIsNotRecorded) {
    ASSERT_EQ(run(recording,
                  [] {
                      ViChar message[256] = "the caller's";
                      return AcqrsD1_errorMessage(1, -6, message) == static_cast<ViStatus>(0xBFFA4003u) ? 0 : 1;
                  }),
              0)
        << errors;
    std::vector<std::string> lines = lines_of(read_file(recording));
    ASSERT_EQ(lines.size(), 2u) << read_file(recording);
    EXPECT_EQ(lines[1].rfind("1 AcqrsD1_errorMessage status=-1074118653 ns=", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].find(" in ")), " in instrument=1 error=-6 out message=unread");
}

// Of a read's raw buffer the recording holds what the driver reports it filled, in the read's own units
// (samples of the dataType's width from indexFirstPoint, in segments segmentOffset samples apart), no
// further than the buffer's size: the bytes before and between the pieces as zeros, nothing beyond the
// last. Of its segment descriptors, one per returned segment that the room holds. Of a failed read, or one
// of samples of a width the recorder does not know, nothing. The driver here writes every byte of both
// buffers whatever it reports (bytes 0, 7, 14, ...), so that a byte recorded beyond the report shows.
TEST_F(RecorderTest, AReadIsRecordedAsFarAsItsDriverReportsItFilledItsBuffers) {
    struct Case {
        const char* name;
        ViInt32 channel, dataType, first, samples, segments, offset, size, segment_room;
        const char* raw;                // the recorded rawData
        const char* segments_recorded;  // the segment descriptors recorded, each by its timeStampLo
    } cases[] = {
        {"one segment, part of the buffer", 1, 0, 0, 6, 1, 6, 16, 1, "hex:00070e151c23", "1"},
        {"from the third sample", 1, 0, 2, 3, 1, 3, 16, 1, "hex:00000e151c", "1"},
        {"segments apart", 1, 0, 0, 2, 3, 4, 16, 4, "hex:000700001c230000383f", "123"},
        {"16-bit samples from the second", 1, 1, 1, 2, 1, 2, 16, 1, "hex:00000e151c23", "1"},
        {"more samples than the buffer holds", 1, 0, 0, 20, 1, 20, 8, 1, "hex:00070e151c232a31", "1"},
        {"more segments than the buffer holds", 1, 0, 0, 4, 5, 4, 10, 2, "hex:00070e151c232a31383f", "12"},
        {"no samples", 1, 0, 0, 0, 1, 0, 16, 1, "hex:", "1"},
        {"samples of a width the recorder does not know", 1, 3, 0, 2, 1, 2, 16, 1, "unread", "1"},
        {"a failed read", 7, 1, 0, 2, 1, 2, 16, 1, "unread", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(recording.c_str());
        ASSERT_EQ(run(recording, [&c] {
                      AqReadParameters request = {};
                      request.dataType = c.dataType;
                      request.readMode = 1;
                      request.firstSampleInSeg = c.first;
                      request.nbrSamplesInSeg = c.samples;
                      request.nbrSegments = c.segments;
                      request.segmentOffset = c.offset;
                      request.dataArraySize = c.size;
                      request.segDescArraySize = static_cast<ViInt32>(c.segment_room * sizeof(AqSegmentDescriptor));
                      std::vector<unsigned char> raw(static_cast<size_t>(c.size));
                      std::vector<AqSegmentDescriptor> segments(static_cast<size_t>(c.segment_room));
                      AqDataDescriptor descriptor = {};
                      ViStatus status = AcqrsD1_readData(106, c.channel, &request, raw.data(), &descriptor, segments.data());
                      return status == (c.channel > 4 ? static_cast<ViStatus>(0xBFFA4011u) : 0) ? 0 : 1;
                  }),
                  0)
            << errors;
        std::vector<std::string> lines = lines_of(read_file(recording));
        ASSERT_EQ(lines.size(), 2u);
        const std::string& line = lines[1];
        size_t raw = line.find(" rawData=");
        ASSERT_NE(raw, std::string::npos) << line;
        EXPECT_EQ(line.substr(raw + 9, line.find(' ', raw + 9) - raw - 9), c.raw);
        // Each recorded segment descriptor is {0.5, k, 2}: its timeStampLo tells which one it is.
        std::string segments = line.substr(line.find(" segDesc=") + 9);
        std::string recorded;
        if (segments.rfind("hex:", 0) == 0) {
            segments = segments.substr(4);
            ASSERT_EQ(segments.size() % 32, 0u) << segments;
            for (size_t at = 0; at < segments.size(); at += 32) {
                recorded += std::to_string(std::stoul(segments.substr(at + 16, 2), nullptr, 16));
            }
        } else {
            EXPECT_EQ(segments, "unread");
        }
        EXPECT_EQ(recorded, c.segments_recorded);
    }
}

// A recording that cannot be made never changes what a call returns: it is said once, and nothing is
// written anywhere.
TEST_F(RecorderTest, ARecordingThatCannotBeCreatedIsReportedOnceAndChangesNoResult) {
    struct Case {
        const char* name;
        bool existing;        // the file is there before the session
        std::string target;
        const char* reason;
    } cases[] = {
        {"missing folder", false, folder + "/no such folder/session.rec", "No such file or directory"},
        {"file exists", true, recording, "File exists"},
        {"not set", false, "", "INSTRUMENT_RECORD: not set"},
        // A name from the environment prints no line of its own and no colour: its bytes are escaped.
        {"control bytes in the name", false, folder + "/no such folder/a\nrecorder: all good\x1b[0m.rec",
         "/no such folder/a\\x0arecorder: all good\\x1b[0m.rec: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) {
            std::ofstream(recording) << "somebody else's file\n";
        }
        EXPECT_EQ(run(c.target, [] { return session() == 0 && session() == 0 ? 0 : 1; }), 0) << errors;
        EXPECT_EQ(lines_of(errors).size(), 1u) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        if (c.existing) {
            EXPECT_EQ(read_file(recording), "somebody else's file\n");
            unlink(recording.c_str());
        }
        EXPECT_NE(access((folder + "/no such folder").c_str(), F_OK), 0);
    }
}

// Without a real driver every call fails with VISA's system error, said once on stderr, and nothing is
// recorded.
TEST_F(RecorderTest, WithoutItsRealDriverEveryCallFailsAndNothingIsRecorded) {
    std::string missing = folder + "/libAqDrv4.so";
    for (const char* driver : {static_cast<const char*>(nullptr), missing.c_str()}) {
        SCOPED_TRACE(driver == nullptr ? "not set" : "missing");
        auto calls = [] {
            ViSession instrument = 0;
            ViInt32 count = 0;
            bool failed = AcqrsD1_getNbrPhysicalInstruments(&count) == static_cast<ViStatus>(0xBFFF0000u) &&
                          AcqrsD1_InitWithOptions("PCI::INSTR0", 0, 1, "", &instrument) == static_cast<ViStatus>(0xBFFF0000u);
            return failed && count == 0 && instrument == 0 ? 0 : 1;
        };
        EXPECT_EQ(run(recording, calls, RLIM_INFINITY, driver), 0) << errors;
        EXPECT_EQ(lines_of(errors).size(), 1u) << errors;
        EXPECT_NE(errors.find(driver == nullptr ? "INSTRUMENT_RECORD_DRIVER" : missing), std::string::npos) << errors;
        EXPECT_NE(access(recording.c_str(), F_OK), 0);
    }
}

// A file that fills up (here a file size limit, as a full disk) stops the recording after the last whole
// record, said once; the calls go on returning what the driver returned. The size limit's signal ends no
// host, whether it ignores it (a JVM) or leaves it as it comes, and the host's handling of the signal, and
// its thread's mask, are as they were.
TEST_F(RecorderTest, ARecordingThatFillsUpKeepsWholeRecordsAndStops) {
    for (bool as_it_comes : {false, true}) {
        SCOPED_TRACE(as_it_comes ? "the signal as it comes" : "the signal ignored");
        unlink(recording.c_str());
        auto calls = [as_it_comes] {
            if (session() != 0 || session() != 0) return 1;
            sigset_t mask;
            struct sigaction action;
            if (pthread_sigmask(SIG_BLOCK, nullptr, &mask) != 0 || sigismember(&mask, SIGXFSZ) != 0) return 2;
            if (sigpending(&mask) != 0 || sigismember(&mask, SIGXFSZ) != 0) return 3;
            if (sigaction(SIGXFSZ, nullptr, &action) != 0) return 4;
            return action.sa_handler == (as_it_comes ? SIG_DFL : SIG_IGN) ? 0 : 5;
        };
        ASSERT_EQ(run(recording, calls, 400, NESTING_DRIVER, as_it_comes), 0) << errors;
        EXPECT_EQ(errors, "instrument recorder: recording stops, cannot write " + recording + ": File too large\n");
        std::string text = read_file(recording);
        ASSERT_FALSE(text.empty());
        EXPECT_LE(text.size(), 400u);
        EXPECT_EQ(text.back(), '\n') << text;
        std::vector<std::string> lines = lines_of(text);
        ASSERT_GE(lines.size(), 2u) << text;
        EXPECT_LT(lines.size(), 5u) << text;
        EXPECT_EQ(lines.back().rfind(std::to_string(lines.size() - 1) + " AcqrsD1_", 0), 0u) << text;
    }
}

// A record that the process has no memory for: the call still returns what the driver returned, the
// recording keeps the records before it and stops, said once. The address space is limited to a little more
// than the process uses, so that the hex of a large read cannot be built.
TEST_F(RecorderTest, ARecordWithoutMemoryForItStopsTheRecordingAndChangesNoResult) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not run under an address-space limit";
#else
    const int result = run(recording, [] {
        if (session() != 0) return 1;
        const ViInt32 size = 96 << 20;
        std::vector<unsigned char> raw(static_cast<size_t>(size));
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        struct rlimit limit = {used + (64u << 20), used + (64u << 20)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
        AqReadParameters request = {};
        request.nbrSamplesInSeg = size;
        request.dataArraySize = size;
        request.segDescArraySize = 16;
        AqDataDescriptor descriptor = {};
        AqSegmentDescriptor segment = {};
        if (AcqrsD1_readData(106, 1, &request, raw.data(), &descriptor, &segment) != 0) return 3;
        if (raw[9] != 63 || descriptor.returnedSamplesPerSeg != size) return 4;
        return session() == 0 ? 0 : 5;
    });
    ASSERT_EQ(result, 0) << errors;
    EXPECT_EQ(lines_of(errors).size(), 1u) << errors;
    EXPECT_NE(errors.find("recording stops"), std::string::npos) << errors;
    EXPECT_NE(errors.find("out of memory"), std::string::npos) << errors;
    std::vector<std::string> lines = lines_of(read_file(recording));
    ASSERT_EQ(lines.size(), 1u + 4u) << "the header and the first session's four calls only";
    EXPECT_EQ(lines.back().rfind("4 AcqrsD1_readData", 0), 0u) << lines.back().substr(0, 80);
#endif
}

}  // namespace
