// The simulated VISA replaying a recording that the recording VISA made in front of it: the oscilloscope
// bridges' dialogues with both instruments, with a fault of the simulator's, give back every status, handle,
// text and byte as recorded, the read targets of the formatted I/O filled from the record (through the
// va_list forms as well); a call that differs fails from there on, saying where and what was expected.
#include <float.h>
#include <math.h>
#include <stdarg.h>

#include <string>

#include "../../drivers/visa.h"
#include "../../sim/visa/vicalls.h"
#include "../../sim/visa/visasim.h"
#include "recorded_session.h"

namespace {

using replaytest::RecordedSessionTest;
using replaytest::Transcript;

// The resource name that the sessions open the MSO7104 by directly, where the TDS2012 is opened by
// what viFindRsrc returns. The recorded inputs of the viOpen cases further down are built from it,
// and one of those cases spells it out again with its last letter in lower case, so the two change
// together.
const char mso7104[] = "USB0::0x0957::0x175D::MY47000001::INSTR";

// The functions that the bridges call, from the library that a test calls; the formatted I/O either as the
// bridges call it or, in the linked driver, through the va_list forms.
struct Visa {
    // Each pointer takes its type from the declaration in the header, so signature and calling
    // convention follow it. linked_visa and loaded_visa fill these fields by position. The
    // wrappers below show that printf and scanf have the same type, so exchanging those two would
    // still compile and send reads to the write function.
    decltype(&viOpenDefaultRM) open_default_rm;
    decltype(&viFindRsrc) find_rsrc;
    decltype(&viOpen) open;
    decltype(&viClose) close;
    decltype(&viStatusDesc) status_desc;
    decltype(&viClear) clear;
    decltype(&viSetAttribute) set_attribute;
    decltype(&viFlush) flush;
    decltype(&viPrintf) printf;
    decltype(&viScanf) scanf;
    decltype(&viQueryf) queryf;
};

// Has the variadic signature of the printf field, so it can stand in for viPrintf there, and hands
// its arguments on as a va_list. The list is started after format, the last named parameter, and
// ended once the call has returned, before the status goes back.
ViStatus DRIVER_CDECL v_printf(ViSession vi, const ViChar* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = viVPrintf(vi, format, args);
    va_end(args);
    return status;
}

ViStatus DRIVER_CDECL v_scanf(ViSession vi, const ViChar* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = viVScanf(vi, format, args);
    va_end(args);
    return status;
}

// Both formats are named parameters, so the list has to start after read_format: the arguments
// that follow are the targets of the read. Started after write_format, it would not match the
// parameter list.
ViStatus DRIVER_CDECL v_queryf(ViSession vi, const ViChar* write_format, const ViChar* read_format, ...) {
    va_list args;
    va_start(args, read_format);
    ViStatus status = viVQueryf(vi, write_format, read_format, args);
    va_end(args);
    return status;
}

// The functions of the library linked into the test process, which is where a replay is run. With
// va_list_forms only the three formatted I/O calls are exchanged, so the same session can be
// compared with the same recording through either form.
Visa linked_visa(bool va_list_forms = false) {
    Visa visa{&viOpenDefaultRM, &viFindRsrc, &viOpen,   &viClose,  &viStatusDesc, &viClear,
              &viSetAttribute,  &viFlush,    &viPrintf, &viScanf,  &viQueryf};
    if (va_list_forms) {
        visa.printf = &v_printf;
        visa.scanf = &v_scanf;
        visa.queryf = &v_queryf;
    }
    return visa;
}

// Looks up by name every function that a session calls. A name that is missing gives a null
// pointer besides the failed expectation; calling it in the recording child would end the child by
// a signal, and record then returns an empty transcript, which the tests assert against.
Visa loaded_visa(void* library) {
    using replaytest::symbol;
    return Visa{symbol<decltype(&viOpenDefaultRM)>(library, "viOpenDefaultRM"),
                symbol<decltype(&viFindRsrc)>(library, "viFindRsrc"),
                symbol<decltype(&viOpen)>(library, "viOpen"),
                symbol<decltype(&viClose)>(library, "viClose"),
                symbol<decltype(&viStatusDesc)>(library, "viStatusDesc"),
                symbol<decltype(&viClear)>(library, "viClear"),
                symbol<decltype(&viSetAttribute)>(library, "viSetAttribute"),
                symbol<decltype(&viFlush)>(library, "viFlush"),
                symbol<decltype(&viPrintf)>(library, "viPrintf"),
                symbol<decltype(&viScanf)>(library, "viScanf"),
                symbol<decltype(&viQueryf)>(library, "viQueryf")};
}

// What a replayed session may do otherwise than the recorded one. The defaults are the session as
// recorded, and the divergence cases fill the fields by position: {2, 101, false} changes nothing
// but the channel.
struct Variant {
    int channel = 1;
    // Goes in as the room for the block. The array in session has 101 bytes, so a value may be
    // smaller but must not be larger; 50 is less than the 100 bytes that the recording holds,
    // which makes the replay refuse the read.
    ViInt32 block_room = 101;  // the waveform block's buffer
    bool one_call_more = false;
};

// The TDS2012 bridge's dialogue up to the first points of its curve, a query that the simulator fails, then
// the MSO7104 bridge's up to its waveform block; the transcript of what each call gave.
std::string session(const Visa& visa, const Variant& variant = Variant()) {
    Transcript out;
    ViSession rm = 0, vi = 0, mso = 0;
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[256];
    // The whole buffer goes into the transcript, with the bytes behind the terminator. Without a
    // known filling those bytes would be whatever the stack held, and the transcripts of the
    // recording child and of the replay could not be compared.
    memset(desc, '?', sizeof desc);
    out.call("viOpenDefaultRM", visa.open_default_rm(&rm)).number("rm", rm).end();
    out.call("viFindRsrc", visa.find_rsrc(rm, "USB?*INSTR", &list, &count, desc))
        .number("list", list)
        .number("count", count)
        .bytes("desc", desc, sizeof desc)
        .end();
    // The name opened is the one just found, not a constant. A replay compares the name with the
    // recorded one, so a desc that came back wrong would also show up as a divergence at this
    // call.
    out.call("viOpen", visa.open(rm, desc, 0, 0, &vi)).number("vi", vi).end();
    // Writes the status of a call and, when it is negative, asks for its text as well, always on
    // the first instrument's session. That question is a driver call of its own: it takes a line
    // in the recording and counts in the call numbers. Zero and positive statuses, warnings among
    // them, ask for nothing.
    auto described = [&](const char* function, ViStatus status) {
        out.call(function, status).end();
        if (status >= 0) return;
        char text[256];
        memset(text, '?', sizeof text);
        out.call("viStatusDesc", visa.status_desc(vi, status, text)).bytes("text", text, sizeof text).end();
    };
    char idn[256];
    memset(idn, '?', sizeof idn);
    described("viQueryf", visa.queryf(vi, "*IDN?\n", "%t", idn));
    out.call("idn", 0).bytes("idn", idn, sizeof idn).end();
    described("viPrintf", visa.printf(vi, "HEADER OFF\n"));
    described("viSetAttribute", visa.set_attribute(vi, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE));
    described("viSetAttribute", visa.set_attribute(vi, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE));
    // A value that no record length would have: if the query left its target alone, the transcript
    // would show -2147483648 in the numbers line. The NAN of the two reals below serves the same
    // end.
    ViInt32 samples = INT32_MIN;
    described("viQueryf", visa.queryf(vi, "HORIZONTAL:RECORDLENGTH?\n", "%ld", &samples));
    char command[64];
    snprintf(command, sizeof command, "DATA:SOURCE CH%d\n", variant.channel);
    described("viPrintf", visa.printf(vi, command));
    described("viFlush", visa.flush(vi, VI_WRITE_BUF | VI_READ_BUF_DISCARD));
    float yoffset = NAN, ymult = NAN;
    described("viQueryf", visa.queryf(vi, "WFMPRE:YOFF?\n", "%f", &yoffset));
    described("viQueryf", visa.queryf(vi, "WFMPRE:YMULT?\n", "%f", &ymult));
    out.call("numbers", 0).number("samples", samples).real("yoffset", yoffset).real("ymult", ymult).end();
    described("viPrintf", visa.printf(vi, "CURVE?\n"));
    described("viFlush", visa.flush(vi, VI_WRITE_BUF | VI_READ_BUF_DISCARD));
    char curve[12];
    memset(curve, 0, sizeof curve);
    // One viScanf for each byte, so the twelve bytes make twelve records, each of which has to be
    // matched and answered in turn by the replay.
    for (char& c : curve) described("viScanf", visa.scanf(vi, "%c", &c));
    out.call("curve", 0).bytes("curve", curve, sizeof curve).end();
    described("viFlush", visa.flush(vi, VI_WRITE_BUF | VI_READ_BUF_DISCARD));
    // The fifth viQueryf of the session, after the identity, the record length, the offset and the
    // multiplier. record_session has the simulator fail exactly this one, so a query added or
    // removed above means changing the count there. What idn holds afterwards is not written to
    // the transcript.
    described("viQueryf", visa.queryf(vi, "*IDN?\n", "%t", idn));

    out.call("viOpen", visa.open(rm, mso7104, 0, 0, &mso)).number("mso", mso).end();
    described("viClear", visa.clear(mso));
    for (const char* message : {"*RST\n", ":WAVEFORM:SOURCE CHAN1\n", ":WAVEFORM:POINTS 100\n",
                                ":WAVEFORM:FORMAT BYTE\n", "DIGITIZE CHAN1\n"}) {
        described("viPrintf", visa.printf(mso, message));
    }
    double preamble[10];
    // The ten targets go into the transcript as bytes, so an element that the read did not fill
    // stands out as a NAN instead of passing for a plausible number.
    for (double& value : preamble) value = NAN;
    described("viQueryf", visa.queryf(mso, ":WAVEFORM:PREAMBLE?\n", "%,10lf\n", preamble));
    out.call("preamble", 0).bytes("preamble", preamble, sizeof preamble).end();
    described("viPrintf", visa.printf(mso, ":WAVEFORM:DATA?\n"));
    unsigned char block[101];
    memset(block, 0xEE, sizeof block);
    // An input and an output at once: the room on the way in, the number of bytes on the way out.
    // With the default room of 101 and a block of 100 points it comes back as 100, and the last
    // byte of the array keeps its 0xEE.
    ViInt32 size = variant.block_room;
    described("viScanf", visa.scanf(mso, "%#b\n", &size, block));
    // This line describes the buffer, not a call, so its status is a constant 0 even when the
    // viScanf above has failed. The divergence test relies on that when it looks for "block
    // status=0 size=50" after a refused read.
    out.call("block", 0).number("size", size).bytes("block", block, sizeof block).end();
    described("viClose", visa.close(mso));
    described("viClose", visa.close(vi));
    described("viClose", visa.close(rm));
    // One call past the end of the recording, which nothing there can answer. It comes after the
    // last regular close, so all the calls before it still match their records.
    if (variant.one_call_more) described("viClose", visa.close(rm));
    return out.str();
}

// A caller that plants a pattern in every buffer it gives the library: the MSO7104's identity, its
// waveform block in a buffer with room for twice its points, and then the same reads failing, with the
// text asked for each failure failing too. The transcript: what each call gave, the whole buffers of the
// calls that succeeded (what lies beyond the driver's bytes among them), the status of those that failed,
// whose targets hold nothing defined.
std::string planted_session(const Visa& visa) {
    using replaytest::plant_secret;
    Transcript out;
    ViSession rm = 0, mso = 0;
    out.call("viOpenDefaultRM", visa.open_default_rm(&rm)).number("rm", rm).end();
    out.call("viOpen", visa.open(rm, mso7104, 0, 0, &mso)).number("mso", mso).end();
    // The same calls twice: the first round succeeds, and the test arranges for the reads of the
    // second to fail. The code does not know which round fails but goes by each status, so it can
    // run unchanged in front of the recorder and under the replay.
    for (int attempt = 0; attempt < 2; ++attempt) {
        char idn[256];
        plant_secret(idn, sizeof idn);
        ViStatus status = visa.queryf(mso, "*IDN?\n", "%t", idn);
        out.call("viQueryf", status);
        // After a failure the contents of the target are undefined, so they stay out of the
        // transcript. After a success the whole buffer goes in, including the planted bytes that
        // the library left alone.
        if (status >= 0) out.bytes("idn", idn, sizeof idn);
        out.end();
        if (status < 0) {
            char text[256];
            plant_secret(text, sizeof text);
            ViStatus described = visa.status_desc(mso, status, text);
            out.call("viStatusDesc", described);
            if (described >= 0) out.bytes("text", text, sizeof text);
            out.end();
        }
        for (const char* message : {":WAVEFORM:SOURCE CHAN1\n", ":WAVEFORM:POINTS 100\n", ":WAVEFORM:FORMAT BYTE\n",
                                    "DIGITIZE CHAN1\n"}) {
            out.call("viPrintf", visa.printf(mso, message)).end();
        }
        double preamble[10];
        plant_secret(preamble, sizeof preamble);
        status = visa.queryf(mso, ":WAVEFORM:PREAMBLE?\n", "%,10lf\n", preamble);
        out.call("viQueryf", status);
        if (status >= 0) out.bytes("preamble", preamble, sizeof preamble);
        out.end();
        out.call("viPrintf", visa.printf(mso, ":WAVEFORM:DATA?\n")).end();
        unsigned char block[200];
        plant_secret(block, sizeof block);
        // The room offered is 200 bytes for a block of 100, so a recorder that copied the room and
        // not the count would carry 100 planted bytes into the recording.
        ViInt32 size = sizeof block;
        status = visa.scanf(mso, "%#b\n", &size, block);
        // The size is written whatever the status, unlike the block: it was set before the call,
        // so it has a defined value after a failure too. The test expects it still to be 200 then.
        out.call("viScanf", status).number("size", size);
        if (status >= 0) out.bytes("block", block, sizeof block);
        out.end();
        out.call("viFlush", visa.flush(mso, VI_READ_BUF_DISCARD)).end();
    }
    out.call("viClose", visa.close(mso)).end();
    out.call("viClose", visa.close(rm)).end();
    return out.str();
}

// The MSO7104's preamble, as the simulator is told to send it, read into each kind of real target: reals that
// take 17 significant digits to come back as the same double (or that a careless reader turns into another
// one), a negative zero and the smallest subnormal among them.
const char doubles_reply[] = "0.30000000000000004,0.33333333333333331,2.2250738585072009e-308,-0,"
                             "1.7976931348623157e+308,4.9406564584124654e-324\n";
// The second value is the largest subnormal double with its sign turned, so the long double path
// has to keep both the sign and the last digit.
const char long_doubles_reply[] = "0.66666666666666663,-2.2250738585072009e-308\n";
// A tenth has no exact binary form, and its float and double values differ. The test compares the
// bytes of the float.
const char float_reply[] = "0.1\n";

// The transcript holds the targets' bytes.
std::string reals_session(const Visa& visa) {
    Transcript out;
    ViSession rm = 0, mso = 0;
    out.call("viOpenDefaultRM", visa.open_default_rm(&rm)).end();
    out.call("viOpen", visa.open(rm, mso7104, 0, 0, &mso)).end();
    double doubles[6];
    // Any byte that the read does not write stays 0xEE, so a target filled in part would differ
    // from the expected bytes of the six doubles.
    memset(doubles, 0xEE, sizeof doubles);
    out.call("viQueryf", visa.queryf(mso, ":WAVEFORM:PREAMBLE?\n", "%,6lf\n", doubles))
        .bytes("doubles", doubles, sizeof doubles)
        .end();
    long double long_doubles[2];
    memset(long_doubles, 0xEE, sizeof long_doubles);
    out.call("viQueryf", visa.queryf(mso, ":WAVEFORM:PREAMBLE?\n", "%,2Lf\n", long_doubles));
    // Long doubles are written as numbers, not as bytes, since on common platforms the type has
    // padding bytes without a defined value. The cast rounds to double: 0.66666666666666663 read
    // as a long double lies beside the double nearest to two thirds, and becomes that double here.
    for (long double value : long_doubles) out.real("long_double", static_cast<double>(value));
    out.end();
    float single = 0;
    // The float is asked for and read in two calls, where the doubles came through viQueryf, so
    // the reals of a separate viScanf are covered too. This is the third time that the same query
    // is sent, and it gets the third of the replies set up by the test.
    out.call("viPrintf", visa.printf(mso, ":WAVEFORM:PREAMBLE?\n")).end();
    out.call("viScanf", visa.scanf(mso, "%f", &single)).bytes("float", &single, sizeof single).end();
    out.call("viClose", visa.close(mso)).end();
    out.call("viClose", visa.close(rm)).end();
    return out.str();
}

class VisaReplay : public RecordedSessionTest {
protected:
    // The order matters: the base class first unsets the replay variables and removes the files,
    // so the reset that follows runs with no recording named in the environment, and the next test
    // of this process starts without one.
    void TearDown() override {
        RecordedSessionTest::TearDown();
        visasim_reset();
    }

    // The session recorded in front of the simulated VISA, which fails the last *IDN? query with a text of
    // its own (the recorder forwards the formatted I/O as the caller made it, to viQueryf).
    std::string record_session() {
        // The lambda runs in the child, so the failure and the text are set in the child's copy of
        // the simulator and not in the one linked into this process. The 5 counts viQueryf calls
        // from 1. The quotation marks in the text make the recording carry them inside a quoted
        // text and give them back.
        return record(RECORDING_VISA, SIMULATED_VISA, [](void* recorder, void* driver) {
            replaytest::symbol<decltype(&visasim_fail_call)>(driver, "visasim_fail_call")("viQueryf", VI_ERROR_TMO, 5);
            replaytest::symbol<decltype(&visasim_set_status_text)>(driver, "visasim_set_status_text")(
                VI_ERROR_TMO, "no reply \"on the bench\"");
            return session(loaded_visa(recorder));
        });
    }

    // Resets the simulator twice, once with no replay named and once after the new one is set.
    // Each test or loop pass thereby begins at the first record of its file with an empty call
    // log, even when it names the same path as the pass before.
    static void start_replay(const std::string& path) {
        unsetenv("INSTRUMENT_REPLAY");
        visasim_reset();
        replay_from(path);
        visasim_reset();
    }

    // The text that the linked driver gives for a status, asked without an open session. After a
    // divergence this is the reason why the replay stopped. It is a call to the driver itself, so
    // a test that counts calls takes log() before it. The length is bounded in case no terminator
    // was written.
    static std::string text_of(ViStatus status) {
        char text[256];
        EXPECT_EQ(viStatusDesc(0, status, text), VI_SUCCESS);
        return std::string(text, strnlen(text, sizeof text));
    }

    // The calls that the simulator in this process has noted since its last reset, in order, each
    // as its text and its status. The calls made in a recording child went to that child's copy
    // and do not appear here.
    static std::vector<std::pair<std::string, ViStatus>> log() {
        std::vector<std::pair<std::string, ViStatus>> lines;
        for (size_t i = 0; i < visasim_call_count(); ++i) {
            char line[4096];
            size_t length = 0;
            ViStatus status = 0;
            visasim_call(i, line, sizeof line, &length, &status);
            lines.emplace_back(line, status);
        }
        return lines;
    }
};

// First makes sure that the recorded session holds what it is meant to exercise (a failed query
// with its text, a block, single characters), since an uneventful recording would replay just as
// well. Then it replays the one recording through both forms and compares the transcripts whole.
TEST_F(VisaReplay, ARecordedSessionReplaysWithTheSameStatusesHandlesTextsAndBytes) {
    std::string recorded = record_session();
    ASSERT_FALSE(recorded.empty());
    EXPECT_NE(recorded.find("viQueryf status=-1073807339"), std::string::npos) << recorded;
    const char custom[] = "no reply \"on the bench\"";
    // sizeof counts the terminator, so the hexadecimal searched for ends in 00: the text has to be
    // followed by its terminator in the buffer, not merely be contained in it.
    EXPECT_NE(recorded.find(Transcript().bytes("text", custom, sizeof custom).str()), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("block status=0 size=100 block="), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("curve status=0 curve=23"), std::string::npos) << recorded;  // a block: "#"

    for (bool va_list_forms : {false, true}) {
        SCOPED_TRACE(va_list_forms ? "va_list forms" : "variadic");
        start_replay(recording);
        EXPECT_EQ(session(linked_visa(va_list_forms)), recorded);
        auto lines = log();
        // The first line of a recording is its header and every other line is one call, hence the
        // minus one. Equal counts show that the replay noted one call for each record, with none
        // left over and none added.
        size_t calls = replaytest::lines_of(replaytest::read_file(recording)).size() - 1;
        ASSERT_EQ(lines.size(), calls);
        for (const auto& line : lines) EXPECT_EQ(line.first.find("diverged"), std::string::npos) << line.first;
    }
}

// Every real target that the recorder writes (double, long double, float) comes back from the replay as the
// same value, bit for bit, through the variadic and the va_list forms.
TEST_F(VisaReplay, EveryRecordedRealComesBackWithItsBits) {
    std::string recorded = record(RECORDING_VISA, SIMULATED_VISA, [](void* recorder, void* driver) {
        auto reply = replaytest::symbol<decltype(&visasim_override_reply)>(driver, "visasim_override_reply");
        // Three replies are set for the same query, and reals_session sends that query three
        // times. They are used up in this order, so the array has to follow the order of the
        // reads: doubles, long doubles, float. The length passed leaves out the terminator.
        for (const char* text : {doubles_reply, long_doubles_reply, float_reply}) {
            reply(":WAVEFORM:PREAMBLE?", reinterpret_cast<const unsigned char*>(text), strlen(text));
        }
        return reals_session(loaded_visa(recorder));
    });
    ASSERT_FALSE(recorded.empty());
    // The session is what it says: the targets hold the reals as the instrument sent them.
    const double doubles[6] = {0.1 + 0.2, 1.0 / 3, DBL_MIN - DBL_TRUE_MIN, -0.0, DBL_MAX, DBL_TRUE_MIN};
    EXPECT_NE(recorded.find(Transcript().bytes("doubles", doubles, sizeof doubles).str()), std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find(Transcript().real("long_double", 2.0 / 3).real("long_double", DBL_TRUE_MIN - DBL_MIN).str()),
              std::string::npos)
        << recorded;
    const float single = 0.1f;
    EXPECT_NE(recorded.find(Transcript().bytes("float", &single, sizeof single).str()), std::string::npos) << recorded;
    // Looks at the recording itself, not at what came back from it. The elements of the first
    // target are t0.0 to t0.5, each with as many digits as it takes to read the same double again,
    // and the zero keeps its minus sign.
    EXPECT_NE(replaytest::read_file(recording).find(" t0.0=0.30000000000000004 t0.1=0.33333333333333331 t0.2=2.2250738585072009e-308 t0.3=-0 t0.4=1.7976931348623157e+308 t0.5=4.9406564584124654e-324"), std::string::npos);

    for (bool va_list_forms : {false, true}) {
        SCOPED_TRACE(va_list_forms ? "va_list forms" : "variadic");
        start_replay(recording);
        EXPECT_EQ(reals_session(linked_visa(va_list_forms)), recorded);
        for (const auto& line : log()) EXPECT_EQ(line.first.find("diverged"), std::string::npos) << line.first;
    }
}

TEST_F(VisaReplay, ACallThatDiffersFromItsRecordFailsFromThereOnSayingWhereAndWhatWasExpected) {
    ASSERT_FALSE(record_session().empty());
    std::vector<std::string> recorded_lines = replaytest::lines_of(replaytest::read_file(recording));
    auto line_of = [&](const std::string& part) {
        for (size_t i = 1; i < recorded_lines.size(); ++i) {
            if (recorded_lines[i].find(part) != std::string::npos) return i + 1;
        }
        return size_t{0};
    };
    struct Case {
        const char* name;
        Variant variant;
        // Where the replay must stop. For a call that differs, this is the line of the record it
        // was held against; for a call after the end, it is the last line of the recording.
        size_t line;
        std::string text;
    } cases[] = {
        {"another channel", {2, 101, false}, line_of("format=\"DATA:SOURCE CH1"),
         "format=\"DATA:SOURCE CH2\\x0a\" where the recording has \"DATA:SOURCE CH1\\x0a\"; expected viPrintf vi=3 "
         "format=\"DATA:SOURCE CH1\\x0a\" sent=\"DATA:SOURCE CH1\\x0a\""},
        {"another size", {1, 50, false}, line_of("readFormat=\"%#b"),
         "t0 has room for 50 bytes, where the recording has 100; expected viScanf vi=4 readFormat=\"%#b\\x0a\""},
        {"a call more", {1, 101, true}, recorded_lines.size(),
         "viClose vi=1, after the last recorded call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.line, 0u);
        start_replay(recording);
        std::string replayed = session(linked_visa(), c.variant);
        std::string text = text_of(VI_ERROR_SYSTEM_ERROR);
        std::string call = std::to_string(c.variant.one_call_more ? c.line : c.line - 1);
        std::string expected = "session.rec:" + std::to_string(c.line) + ": replay diverged at call " + call;
        if (c.variant.one_call_more) {
            expected += ", after the last recorded call: viClose vi=1";
        } else {
            expected += ": " + c.text;
        }
        EXPECT_EQ(text, expected);
        auto lines = log();
        // Calls are numbered from 1 and the log is indexed from 0, so call 12 is entry 11. The
        // entry must exist before it is looked at, which the assertion below ensures.
        size_t diverged = std::stoul(call) - 1;
        ASSERT_GT(lines.size(), diverged);
        EXPECT_NE(lines[diverged].first.find(" diverged="), std::string::npos) << lines[diverged].first;
        for (size_t i = diverged; i < lines.size(); ++i) {
            // The status text can still be asked for after a divergence, since that is how a
            // caller learns the reason; it therefore succeeds where the calls around it fail.
            if (lines[i].first.rfind("viStatusDesc", 0) == 0) continue;
            EXPECT_EQ(lines[i].second, VI_ERROR_SYSTEM_ERROR) << lines[i].first;
        }
    }
    // The block that did not fit: its buffer and count as they were, not the recorded bytes.
    start_replay(recording);
    // Run again with the smaller room, this time for the sake of the transcript: size is still the
    // 50 that went in and the buffer still begins with its 0xEE filling, although the recording
    // has 100 bytes for this read.
    std::string replayed = session(linked_visa(), {1, 50, false});
    EXPECT_NE(replayed.find("block status=0 size=50 block=eeeeeeee"), std::string::npos) << replayed;
}

// Nothing of the caller's buffers reaches the recording but what the library wrote into them: a text up to
// its terminator, a block's bytes as many as it counted, and of the reads that failed none of their
// targets. The replay gives the same caller the same, bit for bit.
TEST_F(VisaReplay, ARecordingHoldsOnlyWhatTheLibraryWroteIntoTheCallersBuffers) {
    std::string recorded = record(RECORDING_VISA, SIMULATED_VISA, [](void* recorder, void* driver) {
        auto fail = replaytest::symbol<decltype(&visasim_fail_call)>(driver, "visasim_fail_call");
        // The counts follow the calls in planted_session. Each round makes two queries, so the
        // third and the fourth are the identity and the preamble of the second round; the block of
        // that round is the second viScanf; a text is asked for once, after the failed identity.
        fail("viQueryf", VI_ERROR_TMO, 3);
        fail("viQueryf", VI_ERROR_TMO, 4);
        fail("viStatusDesc", VI_ERROR_INV_OBJECT, 1);
        fail("viScanf", VI_ERROR_TMO, 2);
        return planted_session(loaded_visa(recorder));
    });
    ASSERT_FALSE(recorded.empty());
    // The session is what it says: the secret lies beyond what the library wrote, and the second reads failed.
    EXPECT_NE(replaytest::secret_in(recorded), "") << recorded.substr(0, 400);
    EXPECT_NE(recorded.find("viScanf status=0 size=100 block="), std::string::npos) << recorded;
    // The line ends right after the size, which shows that no bytes of the block followed, and the
    // size is still the room that was offered.
    EXPECT_NE(recorded.find("viScanf status=-1073807339 size=200\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("viStatusDesc status=-1073807346\n"), std::string::npos) << recorded;
    std::string text = replaytest::read_file(recording);
    // Looks for the pattern both as plain text and in hexadecimal, the two ways in which a
    // recording may hold bytes. Six bytes in a row are enough to count as found, at whichever
    // place of the pattern they start.
    EXPECT_EQ(replaytest::secret_in(text), "");
    std::vector<std::string> outputs;
    for (const std::string& line : replaytest::lines_of(text)) {
        // Keeps, for each record with a negative status, what follows the word out, with the space
        // in front of the first output: "out t0=unread" yields " t0=unread". The expected texts
        // below begin with that space for this reason.
        if (line.find(" status=-") != std::string::npos) outputs.push_back(line.substr(line.find(" out") + 4));
    }
    // In the order of the session: the identity query, the text asked for it, the preamble query
    // and the block. Only the block keeps a number, because its count was the caller's own input,
    // defined even though the read failed.
    std::vector<std::string> failed = {" t0=unread", " desc=unread", " t0.0=unread", " t0.count=200 t0=unread"};
    ASSERT_EQ(outputs.size(), failed.size());
    // Compares the beginnings only, since the preamble's record goes on with its other elements.
    // The check after the loop looks for the last of the ten, t0.9.
    for (size_t i = 0; i < failed.size(); ++i) EXPECT_EQ(outputs[i].substr(0, failed[i].size()), failed[i]);
    EXPECT_NE(outputs[2].find(" t0.9=unread"), std::string::npos) << outputs[2];

    start_replay(recording);
    EXPECT_EQ(planted_session(linked_visa()), recorded);
    for (const auto& line : log()) EXPECT_EQ(line.first.find("diverged"), std::string::npos) << line.first;
}

// A recording that stops after the failed query: the text asked for it, beyond the recording, says why the
// replay stopped.
TEST_F(VisaReplay, ATextAskedForBeyondTheRecordingSaysWhyTheReplayStopped) {
    ASSERT_FALSE(record_session().empty());
    std::vector<std::string> lines = replaytest::lines_of(replaytest::read_file(recording));
    std::string text;
    size_t last = 0;
    // Copies the recording up to and including the failed query and leaves last at the index of
    // that line. If no line matches, the loop runs to the end and last equals the number of lines,
    // which the assertion below reports.
    for (; last < lines.size(); ++last) {
        text += lines[last] + "\n";
        if (lines[last].find(" viQueryf status=-1073807339 ") != std::string::npos) break;
    }
    ASSERT_LT(last, lines.size());
    start_replay(fixture("stopped.rec", text));
    std::string replayed = session(linked_visa());
    // Both numbers are last + 1. If the failed query is at index 40, the copy has 41 lines, 40 of
    // them calls, so the next call is the 41st and the place reported is the last line, 41.
    std::string why = "stopped.rec:" + std::to_string(last + 1) + ": replay diverged at call " +
                      std::to_string(last + 1) + ", after the last recorded call: viStatusDesc vi=3 status=-1073807339";
    // The query is still answered from its record, and the question after it succeeds with the
    // reason as its text. A Transcript writes bytes with an empty name as a space, an equals sign
    // and the digits, so substr(2) leaves the digits alone.
    EXPECT_NE(replayed.find("viQueryf status=-1073807339\nviStatusDesc status=0 text=" +
                            Transcript().bytes("", why.c_str(), why.size()).str().substr(2)),
              std::string::npos)
        << replayed.substr(0, 2000);
    EXPECT_EQ(text_of(VI_ERROR_TMO), why);
}

// The targets of one read, each holding what it held before the call.
struct Targets {
    // This and the other starting values are unlike what the cases record for them, so a target
    // that was written to can be told from one that was left alone. For the block it is also the
    // room that the replay compares the recorded bytes with.
    ViInt32 count = 200;  // the block's room
    unsigned char block[200];
    char character = 'x';
    char text[256];
    ViInt32 number = -1;

    Targets() {
        memset(block, 0xAA, sizeof block);
        memset(text, 'x', sizeof text);
    }
    // A newly made Targets holds the starting values, so it serves as the reference. The fields
    // are compared one by one, as a comparison of the whole object would take in padding between
    // them, whose bytes are not defined.
    bool as_before() const {
        Targets before;
        return count == before.count && memcmp(block, before.block, sizeof block) == 0 &&
               character == before.character && memcmp(text, before.text, sizeof text) == 0 &&
               number == before.number;
    }
};

// The session number 4 and the format are the ones that the fixtures write into their record, so
// the inputs match and only the outputs decide whether the read is answered.
ViStatus read_block(Targets& t) { return viScanf(4, "%#b", &t.count, t.block); }
ViStatus read_character(Targets& t) { return viScanf(4, "%c", &t.character); }
// The format gives no size, and the replay takes the room to be 256 bytes, as the array has. A
// recorded text of 255 bytes therefore fits with its terminator, and one of 256 is refused.
ViStatus read_text(Targets& t) { return viScanf(4, "%t", t.text); }
ViStatus read_number(Targets& t) { return viScanf(4, "%d", &t.number); }

// A recorded read whose values are not what the recorder writes for the call's targets is refused as any
// other divergence is, saying why, and the targets keep what they held: a replay never gives the caller
// bytes that are not in the recording.
TEST_F(VisaReplay, ARecordedReadThatDoesNotFitItsTargetsIsRefused) {
    struct Case {
        const char* name;
        ViStatus (*read)(Targets&);
        const char* format;
        // The outputs part of the single record. A block must have as many bytes as the smaller of
        // its count and the room: a count of 300 with a room of 200 calls for 200 bytes, so 2 are
        // refused. Two hexadecimal digits make a byte, so 402 digits are 201 bytes, one more than
        // fits.
        std::string outputs;
        std::string detail;
    } cases[] = {
        {"a count beyond its bytes", read_block, "%#b", "t0.count=100 t0=hex:0102",
         "the recorded t0.count=100 disagrees with its 2 bytes (100 in a buffer of 200)"},
        {"a count short of its bytes", read_block, "%#b", "t0.count=1 t0=hex:0102",
         "the recorded t0.count=1 disagrees with its 2 bytes (1 in a buffer of 200)"},
        {"a count beyond the room, its bytes short of it", read_block, "%#b", "t0.count=300 t0=hex:0102",
         "the recorded t0.count=300 disagrees with its 2 bytes (200 in a buffer of 200)"},
        {"a read that succeeded without its bytes", read_block, "%#b", "t0.count=2 t0=unread",
         "the recorded t0.count=2 of a read that succeeded, whose bytes the recording does not have"},
        {"more bytes than the room", read_block, "%#b", "t0.count=201 t0=hex:" + std::string(402, '1'),
         "t0 has room for 200 bytes, where the recording has 201"},
        {"a character of no byte", read_character, "%c", "t0=hex:", "t0 takes 1 bytes, where the recording has 0"},
        {"a character of two bytes", read_character, "%c", "t0=hex:4142", "t0 takes 1 bytes, where the recording has 2"},
        {"a text that fills its buffer", read_text, "%t", "t0=\"" + std::string(256, 'A') + "\"",
         "t0 has room for a text of 255 bytes and its terminator, where the recording has 256"},
        {"a text beyond its buffer", read_text, "%t", "t0=\"" + std::string(300, 'A') + "\"",
         "t0 has room for a text of 255 bytes and its terminator, where the recording has 300"},
        {"a target that the read does not have", read_number, "%d", "t0=5 t1=7",
         "the recorded call has an output t1, which this call does not take"},
        {"a count that the read does not have", read_number, "%d", "t0=5 t0.count=1",
         "the recorded call has an output t0.count, which this call does not take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_replay(fixture("targets.rec", std::string("instrument-recording 1 driver=\"libvisa.so\"\n"
                                                        "1 viScanf status=0 ns=1 in vi=4 readFormat=\"") +
                                                c.format + "\" out " + c.outputs + "\n"));
        Targets targets;
        EXPECT_EQ(c.read(targets), VI_ERROR_SYSTEM_ERROR);
        EXPECT_EQ(text_of(VI_ERROR_SYSTEM_ERROR), "targets.rec:2: replay diverged at call 1: " + c.detail +
                                                      "; expected viScanf vi=4 readFormat=\"" + c.format + "\"");
        // Every target is checked, not just the one that the read was given, so a refusal that had
        // already written part of its outputs would be noticed.
        EXPECT_TRUE(targets.as_before());
    }
}

// What the recorder writes for a read fills its targets, as far as the recording holds them.
TEST_F(VisaReplay, ARecordedReadFillsItsTargets) {
    struct Case {
        const char* name;
        ViStatus (*read)(Targets&);
        const char* format;
        // The status that the record holds and the read has to return. A warning and an error are
        // among the cases: the block cut to its room is filled and reports 300 as its count, and
        // the failed read sets its count to 5 but leaves the block's bytes alone.
        ViStatus status;
        std::string outputs;
        void (*check)(const Targets&);
    } cases[] = {
        {"a block", read_block, "%#b", 0, "t0.count=2 t0=hex:0102",
         [](const Targets& t) {
             EXPECT_EQ(t.count, 2);
             EXPECT_EQ(t.block[0], 1);
             EXPECT_EQ(t.block[1], 2);
             EXPECT_EQ(t.block[2], 0xAA);
         }},
        {"a block cut to its room", read_block, "%#b", VI_SUCCESS_MAX_CNT, "t0.count=300 t0=hex:" + std::string(400, '1'),
         [](const Targets& t) {
             EXPECT_EQ(t.count, 300);
             EXPECT_EQ(t.block[199], 0x11);
         }},
        {"an empty block", read_block, "%#b", 0, "t0.count=0 t0=hex:", [](const Targets& t) { EXPECT_EQ(t.count, 0); }},
        {"a block of a read that failed", read_block, "%#b", VI_ERROR_TMO, "t0.count=5 t0=unread",
         [](const Targets& t) {
             EXPECT_EQ(t.count, 5);
             EXPECT_EQ(t.block[0], 0xAA);
         }},
        {"a character", read_character, "%c", 0, "t0=hex:41", [](const Targets& t) { EXPECT_EQ(t.character, 'A'); }},
        {"the longest text", read_text, "%t", 0, "t0=\"" + std::string(255, 'A') + "\"",
         [](const Targets& t) { EXPECT_EQ(std::string(t.text, sizeof t.text), std::string(255, 'A') + '\0'); }},
        {"an empty text", read_text, "%t", 0, "t0=\"\"", [](const Targets& t) { EXPECT_EQ(t.text[0], '\0'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_replay(fixture("targets.rec", std::string("instrument-recording 1 driver=\"libvisa.so\"\n"
                                                        "1 viScanf status=") +
                                                std::to_string(c.status) + " ns=1 in vi=4 readFormat=\"" + c.format +
                                                "\" out " + c.outputs + "\n"));
        Targets targets;
        EXPECT_EQ(c.read(targets), c.status);
        c.check(targets);
        // The read must have been answered from its record, not refused with a status that happens
        // to agree. at() throws if the call was not logged, which fails the test as well.
        EXPECT_EQ(log().at(0).first.find("diverged"), std::string::npos) << log().at(0).first;
    }
}

// A write is held against the text that its record says was sent, and against nothing else.
TEST_F(VisaReplay, AWriteIsHeldAgainstTheTextItsRecordSaysWasSent) {
    struct Case {
        const char* name;
        // What the record adds after the session and the format. The cases with a detail each
        // break one thing: the text is different, missing, or accompanied by an input that a write
        // does not have.
        std::string inputs;
        std::string detail;  // empty: the write is answered
    } cases[] = {
        {"as recorded", "sent=\"LEVEL 100%\"", ""},
        {"another text sent", "sent=\"LEVEL 100%%\"", "sent=\"LEVEL 100%\" where the recording has \"LEVEL 100%%\""},
        {"no text sent", "", "the recorded call has no input sent"},
        {"an input that the write does not have", "sent=\"LEVEL 100%\" count=3",
         "the recorded call has an input count, which this call does not take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format is recorded as the caller wrote it, with two percent signs, while the text
        // sent is the formatted one with a single sign. "LEVEL 100%%" as the text sent is
        // therefore a difference, although it looks the same as the format.
        std::string inputs = "vi=4 format=\"LEVEL 100%%\"" + (c.inputs.empty() ? "" : " " + c.inputs);
        start_replay(fixture("write.rec", "instrument-recording 1 driver=\"libvisa.so\"\n1 viPrintf status=0 ns=1 in " +
                                              inputs + " out\n"));
        ViStatus status = viPrintf(4, "LEVEL 100%%");
        if (c.detail.empty()) {
            EXPECT_EQ(status, VI_SUCCESS) << text_of(VI_ERROR_SYSTEM_ERROR);
            continue;
        }
        EXPECT_EQ(status, VI_ERROR_SYSTEM_ERROR);
        EXPECT_EQ(text_of(VI_ERROR_SYSTEM_ERROR),
                  "write.rec:2: replay diverged at call 1: " + c.detail + "; expected viPrintf " + inputs);
    }
}

// Each input that the replay compares, of each call that it answers, changed alone (a text by the case of
// one letter, a number by one bit, a place for an output taken away) diverges at it, naming the field with
// the recording's value. A write's text sent follows from its format, so it is changed in the recording.
TEST_F(VisaReplay, EachComparedInputOfEachCallDivergesWhenItDiffers) {
    const std::string find = "rm=1 expr=\"USB?*INSTR\"";
    const std::string open = std::string("rm=1 name=\"") + mso7104 + "\" mode=0 timeout=0";
    const std::string describe = "vi=3 error=-1073807339";
    const std::string attribute = "vi=3 attr=1073676333 value=3";  // VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE
    const std::string flush = "vi=3 mask=6";                        // VI_WRITE_BUF | VI_READ_BUF_DISCARD
    const std::string write = "vi=3 format=\"*RST\\x0a\" sent=\"*RST\\x0a\"";
    const std::string query = "vi=3 writeFormat=\"*IDN?\\x0a\" sent=\"*IDN?\\x0a\" readFormat=\"%t\"";
    const std::string scan = "vi=3 readFormat=\"%t\"";
    // Static because the calls in the table are plain function pointers: a lambda that captured
    // local variables could not be converted to one. All the cases share these targets.
    static ViSession session;
    static ViFindList list;
    static ViUInt32 count;
    static char text[256];
    struct Case {
        const char* function;
        std::string inputs;  // as recorded
        std::string outputs;
        ViStatus (*call)();
        std::string detail;
    } cases[] = {
        {"viOpenDefaultRM", "", "rm=1", [] { return viOpenDefaultRM(nullptr); },
         "rm has no place, where the recorded call gave one"},
        {"viFindRsrc", find, "list=2 count=1 desc=\"x\"", [] { return viFindRsrc(2, "USB?*INSTR", &list, &count, text); },
         "rm=2 where the recording has 1"},
        {"viFindRsrc", find, "list=2 count=1 desc=\"x\"", [] { return viFindRsrc(1, "USB?*INSTr", &list, &count, text); },
         "expr=\"USB?*INSTr\" where the recording has \"USB?*INSTR\""},
        {"viFindRsrc", find, "list=2 count=1 desc=\"x\"", [] { return viFindRsrc(1, nullptr, &list, &count, text); },
         "expr=null where the recording has \"USB?*INSTR\""},
        {"viFindRsrc", find, "list=2 count=1 desc=\"x\"", [] { return viFindRsrc(1, "USB?*INSTR", nullptr, &count, text); },
         "list has no place, where the recorded call gave one"},
        {"viFindRsrc", find, "list=2 count=1 desc=\"x\"", [] { return viFindRsrc(1, "USB?*INSTR", &list, nullptr, text); },
         "count has no place, where the recorded call gave one"},
        {"viFindRsrc", find, "list=2 count=1 desc=\"x\"", [] { return viFindRsrc(1, "USB?*INSTR", &list, &count, nullptr); },
         "desc has no place, where the recorded call gave one"},
        {"viOpen", open, "vi=3", [] { return viOpen(2, mso7104, VI_NULL, 0, &session); },
         "rm=2 where the recording has 1"},
        {"viOpen", open, "vi=3", [] { return viOpen(1, "USB0::0x0957::0x175D::MY47000001::INSTr", VI_NULL, 0, &session); },
         "name=\"USB0::0x0957::0x175D::MY47000001::INSTr\" where the recording has "
         "\"USB0::0x0957::0x175D::MY47000001::INSTR\""},
        {"viOpen", open, "vi=3", [] { return viOpen(1, mso7104, 1, 0, &session); }, "mode=1 where the recording has 0"},
        {"viOpen", open, "vi=3", [] { return viOpen(1, mso7104, VI_NULL, 1, &session); },
         "timeout=1 where the recording has 0"},
        {"viOpen", open, "vi=3", [] { return viOpen(1, mso7104, VI_NULL, 0, nullptr); },
         "vi has no place, where the recorded call gave one"},
        {"viClose", "vi=3", "", [] { return viClose(2); }, "vi=2 where the recording has 3"},
        {"viStatusDesc", describe, "desc=\"x\"", [] { return viStatusDesc(2, VI_ERROR_TMO, text); },
         "vi=2 where the recording has 3"},
        {"viStatusDesc", describe, "desc=\"x\"", [] { return viStatusDesc(3, VI_ERROR_TMO + 1, text); },
         "error=-1073807338 where the recording has -1073807339"},
        {"viClear", "vi=3", "", [] { return viClear(2); }, "vi=2 where the recording has 3"},
        {"viSetAttribute", attribute, "", [] { return viSetAttribute(2, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE); },
         "vi=2 where the recording has 3"},
        {"viSetAttribute", attribute, "", [] { return viSetAttribute(3, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE); },
         "attr=1073676330 where the recording has 1073676333"},
        {"viSetAttribute", attribute, "", [] { return viSetAttribute(3, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL); },
         "value=2 where the recording has 3"},
        // The value's top bit alone: kept to 32 bits, or to a signed word, it would be taken for the recorded one.
        {"viSetAttribute", attribute, "",
         [] {
             // The shift is done in the width of ViAttrState, with 63 places for eight bytes and
             // 31 for four. Read as a signed 64-bit number, the top bit and the 3 make
             // -9223372036854775808 + 3 = -9223372036854775805; in 32 bits the value printed is
             // 2147483648 + 3 = 2147483651.
             return viSetAttribute(3, VI_ATTR_WR_BUF_OPER_MODE, ViAttrState{3} | ViAttrState{1} << (8 * sizeof(ViAttrState) - 1));
         },
         sizeof(ViAttrState) > 4 ? "value=-9223372036854775805 where the recording has 3"
                                 : "value=2147483651 where the recording has 3"},
        {"viFlush", flush, "", [] { return viFlush(2, VI_WRITE_BUF | VI_READ_BUF_DISCARD); },
         "vi=2 where the recording has 3"},
        {"viFlush", flush, "", [] { return viFlush(3, VI_WRITE_BUF | VI_READ_BUF); }, "mask=3 where the recording has 6"},
        {"viPrintf", write, "", [] { return viPrintf(2, "*RST\n"); }, "vi=2 where the recording has 3"},
        {"viPrintf", write, "", [] { return viPrintf(3, "*RSt\n"); },
         "format=\"*RSt\\x0a\" where the recording has \"*RST\\x0a\""},
        {"viPrintf", "vi=3 format=\"*RST\\x0a\" sent=\"*RSt\\x0a\"", "", [] { return viPrintf(3, "*RST\n"); },
         "sent=\"*RST\\x0a\" where the recording has \"*RSt\\x0a\""},
        {"viQueryf", query, "t0=\"x\"", [] { return viQueryf(2, "*IDN?\n", "%t", text); },
         "vi=2 where the recording has 3"},
        {"viQueryf", query, "t0=\"x\"", [] { return viQueryf(3, "*IDn?\n", "%t", text); },
         "writeFormat=\"*IDn?\\x0a\" where the recording has \"*IDN?\\x0a\""},
        {"viQueryf", "vi=3 writeFormat=\"*IDN?\\x0a\" sent=\"*IDn?\\x0a\" readFormat=\"%t\"", "t0=\"x\"",
         [] { return viQueryf(3, "*IDN?\n", "%t", text); }, "sent=\"*IDN?\\x0a\" where the recording has \"*IDn?\\x0a\""},
        {"viQueryf", query, "t0=\"x\"", [] { return viQueryf(3, "*IDN?\n", "%T", text); },
         "readFormat=\"%T\" where the recording has \"%t\""},
        {"viQueryf", query, "t0=\"x\"", [] { return viQueryf(3, "*IDN?\n", "%t", nullptr); },
         "t0 has no place, where the recorded call gave one"},
        {"viScanf", scan, "t0=\"x\"", [] { return viScanf(2, "%t", text); }, "vi=2 where the recording has 3"},
        {"viScanf", scan, "t0=\"x\"", [] { return viScanf(3, "%T", text); },
         "readFormat=\"%T\" where the recording has \"%t\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + ": " + c.detail);
        // Builds the one record of the case. The space before the inputs and before the outputs is
        // added only when there are some, since viOpenDefaultRM has no inputs and several calls
        // have no outputs.
        start_replay(fixture("call.rec", "instrument-recording 1 driver=\"libvisa.so\"\n1 " + std::string(c.function) +
                                             " status=0 ns=1 in" + (c.inputs.empty() ? "" : " " + c.inputs) + " out" +
                                             (c.outputs.empty() ? "" : " " + c.outputs) + "\n"));
        std::string where = "call.rec:2: replay diverged at call 1: " + c.detail + "; expected " + c.function +
                            (c.inputs.empty() ? "" : " ") + c.inputs;
        // The buffer is shared by all the cases and the status text is read back from it below, so
        // what an earlier case left there must not be taken for an answer.
        memset(text, 'x', sizeof text);
        ViStatus status = c.call();
        if (std::string(c.function) == "viStatusDesc") {
            // The text asked for is why the replay stopped.
            EXPECT_EQ(status, VI_SUCCESS);
            EXPECT_EQ(std::string(text, strnlen(text, sizeof text)), where);
        } else {
            EXPECT_EQ(status, VI_ERROR_SYSTEM_ERROR);
        }
        auto lines = log();
        // Counted before text_of is called, which would make a call of its own.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].first.find(" diverged="), std::string::npos) << lines[0].first;
        EXPECT_EQ(text_of(VI_ERROR_SYSTEM_ERROR), where);
    }
}

// A call that the bridges never make is never answered from a recording.
TEST_F(VisaReplay, OtherCallsFailUnderAReplay) {
    // The recording is a good one that begins with viOpenDefaultRM. A call of another kind put in
    // front of it diverges at the first record, and the viOpenDefaultRM that follows, though it is
    // what was recorded, fails as well.
    ASSERT_FALSE(record_session().empty());
    start_replay(recording);
    ViSession rm = 0;
    ViUInt32 timeout = 0;
    EXPECT_EQ(viGetAttribute(rm, VI_ATTR_TMO_VALUE, &timeout), VI_ERROR_SYSTEM_ERROR);
    // rfind from position 0 checks how the text begins, leaving open what follows the name of the
    // function.
    EXPECT_EQ(text_of(VI_ERROR_SYSTEM_ERROR).rfind("session.rec:2: replay diverged at call 1: viGetAttribute", 0), 0u);
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_SYSTEM_ERROR);
}

// The file itself is turned down here, not a call that differs from its record: the very first
// call fails, and the text gives the full path, the line and the function that this driver does
// not have, without a call number or an expected call.
TEST_F(VisaReplay, ARecordingOfAnotherDriverIsRefusedNamingItsLine) {
    std::string path = fixture("digitizer.rec", "instrument-recording 1 driver=\"libAqDrv4.so\"\n"
                                                "1 AcqrsD1_closeAll status=0 ns=5 in out\n");
    start_replay(path);
    ViSession rm = 0;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(text_of(VI_ERROR_SYSTEM_ERROR), path + ":2: AcqrsD1_closeAll is not a function of this driver");
}

}  // namespace
