// The simulated VISA built from a bench file: the USB instruments in listing order, their identification,
// replies, latency and faults, and a refused bench refusing the resource manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../drivers/visa.h"
#include "../../core/tests/refusal_told.h"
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
        {"clipping-tds2012.toml", {"1", tds_resource}},
        {"clipping-mso7104.toml", {"1", mso_resource}},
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
        std::string refusal;
    } cases[] = {
        {"[[usb]]\nmodel = \"MSO7104\"\n[[usb]]\nmodel = \"MSO7104\"\nserial = \"MY47000001\"\n",
         "visasim_bench_test.toml:5: usb[2].serial: a MSO7104 with serial number MY47000001 is already on the bench: "
         "the two would have one resource name"},
        {"[[visa.fault]]\nfunction = \"viFrobnicate\"\nstatus = -1\n",
         "visasim_bench_test.toml:2: visa.fault[1].function: \"viFrobnicate\"" + simtest::not_failing_visa},
        {"[latency]\nreply_ms = 1.5\n", "visasim_bench_test.toml:2: latency.reply_ms: must be a whole number"},
        // A digitizer's fault is the other driver's to check, a key out of place refuses both.
        {"[[digitizer]]\nmodel = \"DC440\"\nresource = \"R\"\ncolour = 1\n",
         "visasim_bench_test.toml:4: digitizer[1].colour: is not a key of this table"},
    };
    for (const Case& c : cases) {
        use_text(c.text);
        // Cut, as every text of the library, to its 256-byte buffer.
        EXPECT_EQ(refusal(), c.refusal.substr(0, 255));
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

// The refusal on stderr: one line naming the file, the line and the key, the same text that viStatusDesc gives,
// told once however often the library starts again from the file. Each case has a file of its own name, since
// a message is told once in a process.
TEST_F(VisaBench, ARefusalIsOneLineOnStderrNamingTheFileTheLineAndTheKey) {
    // A name so long that the driver's status text, cut at 255 bytes, loses the key: stderr has it all.
    const std::string long_name = "visasim_stderr_" + std::string(200, 'l') + ".toml";
    const simtest::RefusalCase cases[] = {
        {"visasim_stderr_syntax.toml", "[[usb]]\nmodel = \"TDS2012\n", "visasim_stderr_syntax.toml:2: "},
        {"visasim_stderr_key.toml", "[[usb]]\nmodel = \"TDS2012\"\ncolour = \"red\"\n",
         "visasim_stderr_key.toml:3: usb[1].colour: is not a key of this table"},
        {"visasim_stderr_type.toml", "[[usb]]\nmodel = \"TDS2012\"\n[latency]\nreply_ms = \"slow\"\n",
         "visasim_stderr_type.toml:4: latency.reply_ms: must be a whole number"},
        {"visasim_stderr_resource.toml", "[[usb]]\nmodel = \"MSO7104\"\n[[usb]]\nmodel = \"mso7104\"\n",
         "visasim_stderr_resource.toml:3: usb[2].serial: a MSO7104 with serial number MY47000001 is already on the "
         "bench: the two would have one resource name"},
        {long_name, "[[usb]]\nmodel = \"TDS2012\"\ncolour = \"red\"\n",
         long_name + ":3: usb[1].colour: is not a key of this table"},
        // What the file says is escaped: a newline of TOML's escapes prints no line of its own.
        {"visasim_stderr_escaped_model.toml", "[[usb]]\nmodel = \"TDS\\n2012\"\n",
         "visasim_stderr_escaped_model.toml:2: usb[1].model: \"TDS\\x0a2012\" is not a USB instrument model (TDS2012, "
         "MSO7104)"},
        // The library's own refusal of the file names it as the loader does, escaped.
        {"visasim_stderr_\x1b[1m.toml", "[[visa.fault]]\nfunction = \"viGetDefaultContext\"\nstatus = -1\n",
         "visasim_stderr_\\x1b[1m.toml:2: visa.fault[1].function: \"viGetDefaultContext\"" + simtest::not_failing_visa},
    };
    for (const simtest::RefusalCase& c : cases) {
        std::string line = simtest::refusal_told(c.file, c.text, c.line, [&] { use(c.file); });
        EXPECT_EQ(refusal(), line.substr(0, 255));
        // Started again from the same file: refused again, told no more.
        EXPECT_EQ(simtest::told_again(visasim_reset), "") << c.file;
        EXPECT_EQ(refusal(), line.substr(0, 255));
    }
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

// A slow reply against the session's own I/O timeout (VI_ATTR_TMO_VALUE), whatever the library's default
// for new sessions: within it the reply comes after its delay; later, the read fails after the session's
// timeout without waiting for the reply.
TEST_F(VisaBench, ASlowReplyComesWithinTheSessionsTimeoutOrTheReadTimesOut) {
    struct Case {
        ViUInt32 reply_ms;
        ViUInt32 default_ms;  // the timeout a new session starts with (visasim_set_timeout)
        ViUInt32 session_ms;  // then set on the session
        ViStatus status;
        int at_least_ms;
        int below_ms;
    } cases[] = {
        {300, 2000, 100, VI_ERROR_TMO, 100, 300},        // past the session's timeout, within the default
        {3000, 2000, 100, VI_ERROR_TMO, 100, 1000},      // past both: the read waits the session's timeout only
        {150, 50, 1000, VI_SUCCESS, 150, 1000},          // within the session's timeout, past the default
        {100, 2000, 1000, VI_SUCCESS, 100, 1000},
        {100, 2000, VI_TMO_INFINITE, VI_SUCCESS, 100, 1000},
        {100, 2000, VI_TMO_IMMEDIATE, VI_ERROR_TMO, 0, 100},
    };
    for (const Case& c : cases) {
        use_text("[[usb]]\nmodel = \"TDS2012\"\n[latency]\nreply_ms = " + std::to_string(c.reply_ms) + "\n");
        visasim_set_timeout(c.default_ms);
        ViSession vi = open(tds_resource);
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, c.session_ms), VI_SUCCESS);
        char text[256] = "";
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%t", text), c.status) << c.reply_ms << " ms against " << c.session_ms;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(elapsed.count(), c.at_least_ms) << c.reply_ms << " ms against " << c.session_ms;
        EXPECT_LT(elapsed.count(), c.below_ms) << c.reply_ms << " ms against " << c.session_ms;
        if (c.status == VI_SUCCESS) {
            EXPECT_EQ(std::string(text).rfind("TEKTRONIX,TDS 2012,", 0), 0u) << text;
        }
    }
}

// The calls that have ended, in the order they ended: each one's log line is written as it returns.
std::vector<std::string> calls_ended() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < visasim_call_count(); ++i) {
        char line[512];
        std::size_t length = 0;
        visasim_call(i, line, sizeof line, &length, nullptr);
        lines.emplace_back(line, std::min(length, sizeof line));
    }
    return lines;
}

std::vector<std::string> commands_run() {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < visasim_command_count(); ++i) {
        char text[512];
        std::size_t length = 0;
        visasim_command(i, text, sizeof text, &length);
        list.emplace_back(text, std::min(length, sizeof text));
    }
    return list;
}

// Until an instrument has run a message sent from another thread: a slow query is then waiting for its
// reply to be ready.
void wait_for_first_command() {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (visasim_command_count() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(visasim_command_count(), 1u);
}

std::string query_line(ViSession vi, const char* query) {
    return "viQueryf vi=" + std::to_string(vi) + " writeFormat=\"" + query + "\\n\" readFormat=\"%t\"";
}

std::string printf_line(ViSession vi, const char* message) {
    return "viPrintf vi=" + std::to_string(vi) + " format=\"" + message + "\\n\"";
}

// While the TDS2012 works on a slow query, only the session that waits for its reply waits: a session to
// the MSO7104 goes on at once, and so does the TDS2012's status byte, which USB gives out of band (no
// message available yet). Another session's message to the TDS2012 comes after the query, as the
// instrument takes its messages in turn; and while the waiting session holds an exclusive lock, that
// message is refused at once.
TEST_F(VisaBench, ASlowReplyHoldsUpOnlyTheSessionsThatWaitForIt) {
    struct Case {
        bool locked;  // the waiting session holds an exclusive lock on the TDS2012
        ViStatus other_status;
        bool other_after_query;
    } cases[] = {
        {false, VI_SUCCESS, true},
        {true, VI_ERROR_RSRC_LOCKED, false},
    };
    for (const Case& c : cases) {
        use_text("[latency]\nreply_ms = 2000\n");
        visasim_set_timeout(10000);
        ViSession waiting = open(tds_resource);
        ViSession other = open(tds_resource);
        ViSession mso = open(mso_resource);
        if (c.locked) {
            ASSERT_EQ(viLock(waiting, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
        }
        visasim_clear_logs();
        char text[256] = "";
        ViStatus query_status = VI_ERROR_SYSTEM_ERROR;
        std::thread query([&] { query_status = viQueryf(waiting, "*IDN?\n", "%t", text); });
        wait_for_first_command();
        EXPECT_EQ(viPrintf(mso, "*CLS\n"), VI_SUCCESS);
        ViUInt16 status_byte = 0xFFFF;
        EXPECT_EQ(viReadSTB(waiting, &status_byte), VI_SUCCESS);
        EXPECT_EQ(status_byte & 0x10, 0) << "no message available before the reply is ready";
        EXPECT_EQ(viPrintf(other, "*CLS\n"), c.other_status);
        query.join();

        EXPECT_EQ(query_status, VI_SUCCESS) << c.locked;
        EXPECT_EQ(std::string(text).rfind("TEKTRONIX,TDS 2012,", 0), 0u) << text;
        std::vector<std::string> expected = {printf_line(mso, "*CLS"), "viReadSTB vi=" + std::to_string(waiting)};
        if (c.other_after_query) {
            expected.push_back(query_line(waiting, "*IDN?"));
            expected.push_back(printf_line(other, "*CLS"));
        } else {
            expected.push_back(printf_line(other, "*CLS"));
            expected.push_back(query_line(waiting, "*IDN?"));
        }
        EXPECT_EQ(calls_ended(), expected) << c.locked;
        std::vector<std::string> run = {"*IDN?", "*CLS"};
        if (c.other_status == VI_SUCCESS) run.push_back("*CLS");
        EXPECT_EQ(commands_run(), run) << c.locked;
    }
}

// A session that waits for the instrument to take its message is refused once it gets its turn, when
// another session has locked the instrument in the meantime.
TEST_F(VisaBench, AnExclusiveLockTakenWhileASessionWaitsForItsTurnRefusesItsMessage) {
    use_text("[latency]\nreply_ms = 2000\n");
    visasim_set_timeout(10000);
    ViSession waiting = open(tds_resource);
    ViSession other = open(tds_resource);
    visasim_clear_logs();
    char text[256] = "";
    ViStatus query_status = VI_ERROR_SYSTEM_ERROR;
    ViStatus other_status = VI_SUCCESS;
    std::thread query([&] { query_status = viQueryf(waiting, "*IDN?\n", "%t", text); });
    wait_for_first_command();
    std::thread turn([&] { other_status = viPrintf(other, "*CLS\n"); });
    // Time for the message to wait for its turn; should it come later, the lock refuses it all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(viLock(waiting, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    turn.join();
    query.join();
    EXPECT_EQ(query_status, VI_SUCCESS);
    EXPECT_EQ(other_status, VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(commands_run(), (std::vector<std::string>{"*IDN?"}));
}

// What ends the instrument's work on a slow query ends the wait of the call that sent it: a device clear
// drops the reply (the read after it times out), and an instrument gone from the bus loses the connection.
TEST_F(VisaBench, AClearOrAnInstrumentGoneEndsTheWaitForASlowReply) {
    const int reply_ms = 5000;
    struct Case {
        const char* what;
        std::function<void(ViSession)> end_work;
        ViStatus write_status;
    } cases[] = {
        {"viClear", [](ViSession vi) { EXPECT_EQ(viClear(vi), VI_SUCCESS); }, VI_SUCCESS},
        {"detach", [](ViSession) { EXPECT_EQ(visasim_detach(tds_resource), 1); }, VI_ERROR_CONN_LOST},
        {"reset", [](ViSession) { visasim_reset(); }, VI_ERROR_CONN_LOST},
    };
    for (const Case& c : cases) {
        use_text("[[usb]]\nmodel = \"TDS2012\"\n[latency]\nreply_ms = " + std::to_string(reply_ms) + "\n");
        visasim_set_timeout(10000);
        ViSession vi = open(tds_resource);
        visasim_clear_logs();
        ViStatus write_status = VI_ERROR_SYSTEM_ERROR;
        auto start = std::chrono::steady_clock::now();
        std::thread write([&] { write_status = viPrintf(vi, "*IDN?\n"); });
        wait_for_first_command();
        c.end_work(vi);
        write.join();
        auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(write_status, c.write_status) << c.what;
        EXPECT_LT(waited, std::chrono::milliseconds(reply_ms / 2)) << c.what;
        if (c.write_status == VI_SUCCESS) {
            ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
            char text[256] = "";
            EXPECT_EQ(viScanf(vi, "%t", text), VI_ERROR_TMO) << c.what;
            EXPECT_EQ(viPrintf(vi, "*CLS\n"), VI_SUCCESS) << "the instrument takes messages again";
        }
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

// The bytes of a reply sent directly to the instrument, its final newline left out.
std::string ask(const char* resource, const std::string& command) {
    std::vector<unsigned char> reply(200000);
    std::size_t length = 0;
    // 0 with a reply, 1 for a command that has none.
    EXPECT_GE(visasim_query(resource, command.c_str(), reply.data(), reply.size(), &length), 0) << command;
    return std::string(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(length, reply.size())));
}

// A definite-length block's data: what follows "#<n><length>".
std::string block_data(const std::string& reply) {
    EXPECT_EQ(reply.at(0), '#') << reply.substr(0, 20);
    std::size_t digits = static_cast<std::size_t>(reply.at(1) - '0');
    return reply.substr(2 + digits);
}

std::vector<int> signed_bytes(const std::string& data) {
    std::vector<int> codes;
    for (char c : data) codes.push_back(static_cast<signed char>(c));
    return codes;
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        values.push_back(std::stod(text.substr(start, end - start)));
        start = end + 1;
    }
    return values;
}

// The TDS2012's record of a channel as signed one-byte codes.
std::vector<int> tds_curve(int channel) {
    std::string ch = std::to_string(channel);
    ask(tds_resource, "HEADER OFF;:SELECT:CH" + ch + " ON;:DATA:SOURCE CH" + ch +
                          ";:DATA:ENCDG RIBINARY;:DATA:WIDTH 1;:DATA:START 1;:DATA:STOP 2500");
    return signed_bytes(block_data(ask(tds_resource, "CURVE?")));
}

// At the TDS2012's power-up vertical settings, channel 1 reads (code - 25) x 40 mV and channel 2
// (code + 50) x 20 mV: the 8-bit codes run from -128 to 127, so channel 1 holds -6.12 V to 4.08 V.
TEST_F(VisaBench, TheTds2012ShowsABenchSignalQuantisedAndClippedAtItsCodeRange) {
    unsetenv("INSTRUMENT_BENCH");
    visasim_reset();
    std::vector<int> builtin_channel2 = tds_curve(2);
    use_text(R"(
[[usb]]
model = "TDS2012"

[[usb.channel]]
channel = 1
shape = "sine"
amplitude = 8.0      # beyond both ends of the range
frequency = 1000     # five periods over the record's 5 ms
)");
    std::vector<int> codes = tds_curve(1);
    ASSERT_EQ(codes.size(), 2500u);
    int at_top = 0;
    int at_bottom = 0;
    for (int code : codes) {
        if (code == 127) ++at_top;
        if (code == -128) ++at_bottom;
    }
    // 8 V against 4.08 V above and 6.12 V below: clipped over about a third and a sixth of each period.
    EXPECT_GT(at_top, 700);
    EXPECT_GT(at_bottom, 300);
    EXPECT_LT(at_bottom, at_top);
    // The undescribed channel keeps its built-in signal, point for point.
    EXPECT_EQ(tds_curve(2), builtin_channel2);

    // Steady levels: each quantised to the nearest 20 mV code, and clipped at either end.
    struct Case {
        double volts;
        int code;
    } cases[] = {{0.5, -25}, {0.013, -49}, {-0.011, -51}, {3.54, 127}, {20.0, 127}, {-1.56, -128}, {-20.0, -128}};
    for (const Case& c : cases) {
        use_text("[[usb]]\nmodel = \"TDS2012\"\n[[usb.channel]]\nchannel = 2\nshape = \"dc\"\namplitude = 0\noffset = " +
                 std::to_string(c.volts) + "\n");
        std::vector<int> level = tds_curve(2);
        EXPECT_EQ(level.front(), c.code) << c.volts;
        EXPECT_EQ(level.back(), c.code) << c.volts;
    }
}

// The MSO7104 at 1 V/div around 0 V (after *RST): 32 codes a division around 128, so 1 V is code 160.
TEST_F(VisaBench, TheMso7104MarksHolesAndClippedPointsInEveryFormat) {
    use_text(R"(
[[usb]]
model = "MSO7104"

[[usb.channel]]
channel = 1
shape = "square"
amplitude = 6.0      # beyond the screen's four divisions either way
frequency = 1000     # one period over the record's 1 ms
holes = [[11, 20], [1000, 1000]]

[[usb.channel]]
channel = 2
shape = "dc"
amplitude = 1.01     # between codes: shown as the nearest one
)");
    struct Case {
        const char* format;
        // Points 1, 11, 20, 21, 601, 999, 1000 as the format writes them: the square is low over the
        // record's first half, high over its second.
        std::vector<double> expected;
    } cases[] = {
        {"BYTE", {1, 0, 0, 1, 255, 255, 0}},
        {"WORD", {256, 0, 0, 256, 255 * 256, 255 * 256, 0}},
        {"ASCII", {-127 / 32.0, 9.9e37, 9.9e37, -127 / 32.0, 127 / 32.0, 127 / 32.0, 9.9e37}},
    };
    const std::size_t points[] = {1, 11, 20, 21, 601, 999, 1000};
    for (const Case& c : cases) {
        ask(mso_resource, std::string("*RST;:WAVEFORM:SOURCE CHAN1;:WAVEFORM:POINTS 1000;:WAVEFORM:FORMAT ") + c.format);
        std::string reply = ask(mso_resource, ":WAVEFORM:DATA?");
        std::vector<double> values;
        if (std::string(c.format) == "ASCII") {
            values = numbers(block_data(reply));
        } else {
            std::string data = block_data(reply);
            std::size_t width = std::string(c.format) == "WORD" ? 2 : 1;
            for (std::size_t i = 0; i + width <= data.size(); i += width) {
                unsigned value = static_cast<unsigned char>(data[i]);
                if (width == 2) value = value * 256 + static_cast<unsigned char>(data[i + 1]);
                values.push_back(value);
            }
        }
        ASSERT_EQ(values.size(), 1000u) << c.format;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(values[points[i] - 1], c.expected[i]) << c.format << " point " << points[i];
        }
    }
    // Between codes: 1.01 V is 32.32 codes above 128, shown as 160 (1 V) in each format.
    ask(mso_resource, "*RST;:CHANNEL2:DISPLAY ON;:WAVEFORM:SOURCE CHAN2;:WAVEFORM:FORMAT BYTE");
    EXPECT_EQ(static_cast<unsigned char>(block_data(ask(mso_resource, ":WAVEFORM:DATA?")).at(0)), 160);
    ask(mso_resource, ":WAVEFORM:FORMAT ASCII");
    EXPECT_DOUBLE_EQ(numbers(block_data(ask(mso_resource, ":WAVEFORM:DATA?"))).at(0), 1.0);
}

// Autoscale fits what the bench gives each channel; an undescribed channel is scaled as without a bench.
TEST_F(VisaBench, TheMso7104AutoscalesToTheBenchSignals) {
    unsetenv("INSTRUMENT_BENCH");
    visasim_reset();
    ask(mso_resource, ":AUTOSCALE");
    std::string builtin_channel3 = ask(mso_resource, ":CHANNEL3:SCALE?") + ask(mso_resource, ":CHANNEL3:OFFSET?");
    use_text(R"(
[[usb]]
model = "MSO7104"

[[usb.channel]]
channel = 1
shape = "sine"
amplitude = 2.0
offset = 1.0
frequency = 5000
noise = 0.1

[[usb.channel]]
channel = 2
shape = "dc"
amplitude = 0.0

[[usb.channel]]
channel = 4
shape = "dc"
offset = -3.0
)");
    ask(mso_resource, ":AUTOSCALE");
    struct Case {
        int channel;
        const char* scale;
        const char* offset;
        const char* displayed;
    } cases[] = {
        {1, "+1.00000000E+00", "+1.00000000E+00", "1"},  // -1.1 V to 3.1 V: 4.2 V in six divisions of 1 V
        {2, nullptr, nullptr, "0"},                      // nothing to show
        {4, "+2.00000000E-03", "-3.00000000E+00", "1"},  // a steady level, centred at the smallest scale
    };
    for (const Case& c : cases) {
        std::string channel = ":CHANNEL" + std::to_string(c.channel);
        EXPECT_EQ(ask(mso_resource, channel + ":DISPLAY?"), c.displayed) << c.channel;
        if (c.scale == nullptr) continue;
        EXPECT_EQ(ask(mso_resource, channel + ":SCALE?"), c.scale) << c.channel;
        EXPECT_EQ(ask(mso_resource, channel + ":OFFSET?"), c.offset) << c.channel;
    }
    EXPECT_EQ(ask(mso_resource, ":CHANNEL3:SCALE?") + ask(mso_resource, ":CHANNEL3:OFFSET?"), builtin_channel3);
}

}  // namespace
