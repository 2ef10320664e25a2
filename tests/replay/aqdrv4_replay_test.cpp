// The simulated AqDrv4 replaying a recording that the recording AqDrv4 made in front of it: a digitizer
// bridge's dialogue, with faults and texts of the simulator's, gives back every status, output, sample and
// text as recorded; a call that differs from its record fails from there on with a text that says where
// and what was expected; a recording that is not valid is refused naming its line; the recorded time is
// taken when asked.
#include <float.h>
#include <math.h>

#include <chrono>
#include <string>

#include "../../drivers/aqdrv4.h"
#include "../../sim/acqiris/aqsim.h"
#include "recorded_session.h"

namespace {

using replaytest::RecordedSessionTest;
using replaytest::Transcript;

#define AQ_FUNCTIONS(X)                                                                                        \
    X(getNbrPhysicalInstruments) X(InitWithOptions) X(getInstrumentData) X(getNbrChannels) X(errorMessage)    \
    X(calibrate) X(configMemory) X(configHorizontal) X(configVertical) X(configTrigClass) X(configTrigSource) \
    X(acquire) X(waitForEndOfAcquisition) X(forceTrig) X(stopAcquisition) X(getInstrumentInfo) X(getMemory)  \
    X(readData) X(closeAll)

// The driver functions, from the library that a test calls.
struct Aq {
#define AQ_FIELD(name) decltype(&AcqrsD1_##name) name;
    AQ_FUNCTIONS(AQ_FIELD)
#undef AQ_FIELD
};

Aq linked_driver() {
    Aq aq;
#define AQ_LINKED(name) aq.name = &AcqrsD1_##name;
    AQ_FUNCTIONS(AQ_LINKED)
#undef AQ_LINKED
    return aq;
}

Aq loaded_driver(void* library) {
    Aq aq;
#define AQ_LOADED(name) aq.name = replaytest::symbol<decltype(&AcqrsD1_##name)>(library, "AcqrsD1_" #name);
    AQ_FUNCTIONS(AQ_LOADED)
#undef AQ_LOADED
    return aq;
}

// What the session does otherwise than as recorded, for the divergences.
struct Variant {
    ViInt32 read_channel = 1;
    ViInt32 samples = 400;
    ViInt32 read_room = 0;  // bytes more in the read's buffer
    bool calibrate_instead_of_acquire = false;
    bool one_call_more = false;
    void (*midway)() = nullptr;  // after the digitizer is opened
};

// A digitizer bridge's dialogue on the DC440, with the text of every failure asked for; the transcript of
// what each call gave.
std::string session(const Aq& aq, const Variant& variant = Variant()) {
    Transcript out;
    ViInt32 count = -1;
    out.call("getNbrPhysicalInstruments", aq.getNbrPhysicalInstruments(&count)).number("count", count).end();
    ViSession vi = 0;
    out.call("InitWithOptions", aq.InitWithOptions("PCI::BUS29::SLOT14", 0, 1, "", &vi)).number("vi", vi).end();
    if (variant.midway != nullptr) variant.midway();
    char name[256];
    memset(name, '?', sizeof name);
    ViInt32 serial = -1, bus = -1, slot = -1;
    out.call("getInstrumentData", aq.getInstrumentData(vi, name, &serial, &bus, &slot))
        .bytes("name", name, sizeof name)
        .number("serial", serial)
        .number("bus", bus)
        .number("slot", slot)
        .end();
    ViInt32 channels = -1;
    out.call("getNbrChannels", aq.getNbrChannels(vi, &channels)).number("channels", channels).end();
    ViInt32 bits = -1, pad = -1;
    out.call("getInstrumentInfo", aq.getInstrumentInfo(vi, "NbrADCBits", &bits)).number("bits", bits).end();
    out.call("getInstrumentInfo", aq.getInstrumentInfo(vi, "TbSegmentPad", &pad)).number("pad", pad).end();
    auto described = [&](const char* function, ViStatus status) {
        out.call(function, status).end();
        if (status == 0) return;
        char message[256];
        memset(message, '?', sizeof message);
        out.call("errorMessage", aq.errorMessage(vi, status, message)).bytes("message", message, sizeof message).end();
    };
    described("calibrate", aq.calibrate(vi));
    described("configMemory", aq.configMemory(vi, variant.samples, 1));
    described("configHorizontal", aq.configHorizontal(vi, 1e-9, 0.0));
    described("configVertical", aq.configVertical(vi, 1, 2.0, 0.1, 3, 0));
    described("configVertical", aq.configVertical(vi, 7, 2.0, 0.1, 3, 0));
    described("configTrigClass", aq.configTrigClass(vi, 0, 1, 0, 0, 0.0, 0.0));
    described("configTrigSource", aq.configTrigSource(vi, 1, 0, 0, 10.0, 0.0));
    described("configTrigSource", aq.configTrigSource(vi, 1, 0, 0, 10.0, 0.0));
    if (variant.calibrate_instead_of_acquire) {
        described("calibrate", aq.calibrate(vi));
    } else {
        described("acquire", aq.acquire(vi));
    }
    described("waitForEndOfAcquisition", aq.waitForEndOfAcquisition(vi, 1000));
    ViInt32 samples = -1, segments = -1;
    out.call("getMemory", aq.getMemory(vi, &samples, &segments)).number("samples", samples).number("segments", segments).end();

    AqReadParameters request{};
    request.dataType = 1;
    request.readMode = 1;
    request.nbrSegments = 1;
    request.nbrSamplesInSeg = variant.samples;
    request.segmentOffset = variant.samples;
    request.dataArraySize = (variant.samples + pad) * 2 * 2 + variant.read_room;
    request.segDescArraySize = sizeof(AqSegmentDescriptor);
    std::vector<unsigned char> raw(static_cast<size_t>(request.dataArraySize), 0xEE);
    AqDataDescriptor descriptor;
    memset(&descriptor, 0xEE, sizeof descriptor);
    AqSegmentDescriptor segment;
    memset(&segment, 0xEE, sizeof segment);
    ViStatus read = aq.readData(vi, variant.read_channel, &request, raw.data(), &descriptor, &segment);
    out.call("readData", read)
        .bytes("raw", raw.data(), raw.size())
        .bytes("descriptor", &descriptor, sizeof descriptor)
        .bytes("segment", &segment, sizeof segment)
        .end();
    described("stopAcquisition", aq.stopAcquisition(vi));
    described("forceTrig", aq.forceTrig(vi));
    if (variant.one_call_more) described("stopAcquisition", aq.stopAcquisition(vi));
    described("closeAll", aq.closeAll());
    return out.str();
}

// A caller that plants a pattern in every buffer it gives the driver: a read of two segments apart (a gap
// between them) in a buffer sized as the DC440 bridge sizes it, with room for more segment descriptors than
// it reads; the same read failing; an instrument name and a text, asked for with success and failing. The
// transcript: what each call gave, the whole buffers of the calls that succeeded (what lies beyond what
// the driver wrote among them), the status of those that failed, whose buffers hold nothing defined.
std::string planted_session(const Aq& aq) {
    using replaytest::plant_secret;
    Transcript out;
    ViInt32 count = -1;
    out.call("getNbrPhysicalInstruments", aq.getNbrPhysicalInstruments(&count)).number("count", count).end();
    ViSession vi = 0;
    out.call("InitWithOptions", aq.InitWithOptions("PCI::BUS29::SLOT14", 0, 1, "", &vi)).number("vi", vi).end();
    for (int attempt = 0; attempt < 2; ++attempt) {
        char name[256];
        plant_secret(name, sizeof name);
        ViInt32 serial = -1, bus = -1, slot = -1;
        ViStatus status = aq.getInstrumentData(vi, name, &serial, &bus, &slot);
        out.call("getInstrumentData", status);
        if (status >= 0) out.bytes("name", name, sizeof name).number("serial", serial);
        out.end();
        char message[256];
        plant_secret(message, sizeof message);
        status = aq.errorMessage(vi, AQSIM_ERR_BAD_PARAMETER, message);
        out.call("errorMessage", status);
        if (status >= 0) out.bytes("message", message, sizeof message);
        out.end();
    }
    const ViInt32 samples = 100, segments = 2;
    out.call("configMemory", aq.configMemory(vi, samples, segments)).end();
    out.call("configHorizontal", aq.configHorizontal(vi, 1e-9, 0.0)).end();
    out.call("configVertical", aq.configVertical(vi, 1, 2.0, 0.1, 3, 0)).end();
    ViInt32 pad = -1;
    out.call("getInstrumentInfo", aq.getInstrumentInfo(vi, "TbSegmentPad", &pad)).number("pad", pad).end();
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.call("acquire", aq.acquire(vi)).end();
        out.call("waitForEndOfAcquisition", aq.waitForEndOfAcquisition(vi, 1000)).end();
        AqReadParameters request{};
        request.dataType = 1;
        request.readMode = 1;
        request.nbrSegments = segments;
        request.nbrSamplesInSeg = samples;
        request.segmentOffset = samples + 8;
        request.dataArraySize = (samples + pad) * (segments + 1) * 2;
        request.segDescArraySize = 3 * sizeof(AqSegmentDescriptor);
        std::vector<unsigned char> raw(static_cast<size_t>(request.dataArraySize));
        plant_secret(raw.data(), raw.size());
        AqDataDescriptor descriptor{};
        AqSegmentDescriptor segment[3];
        plant_secret(segment, sizeof segment);
        ViStatus status = aq.readData(vi, 1, &request, raw.data(), &descriptor, segment);
        out.call("readData", status).number("returnedSegments", descriptor.returnedSegments);
        if (status >= 0) out.bytes("raw", raw.data(), raw.size()).bytes("segment", segment, sizeof segment);
        out.end();
    }
    out.call("closeAll", aq.closeAll()).end();
    return out.str();
}

// Reals that take 17 significant digits to come back as the same double (or that a careless reader turns
// into another one): a sum that is not 0.3, a third, the largest double and the largest subnormal, with the
// smallest subnormal and a negative zero beside them.
const double sum_of_tenths = 0.1 + 0.2;
const double third = 1.0 / 3;
const double largest_subnormal = DBL_MIN - DBL_TRUE_MIN;

// A session that gives the driver those reals in every real input it takes, and a read whose descriptor
// brings back those that the simulator was told to report; the transcript holds the descriptor's bytes.
std::string reals_session(const Aq& aq) {
    Transcript out;
    ViSession vi = 0;
    out.call("InitWithOptions", aq.InitWithOptions("PCI::BUS29::SLOT14", 0, 1, "", &vi)).number("vi", vi).end();
    out.call("configMemory", aq.configMemory(vi, 100, 1)).end();
    out.call("configHorizontal", aq.configHorizontal(vi, third * 1e-9, DBL_MAX)).end();
    out.call("configVertical", aq.configVertical(vi, 1, sum_of_tenths, -0.0, 3, 0)).end();
    out.call("configTrigClass", aq.configTrigClass(vi, 0, 1, 0, 0, largest_subnormal, DBL_TRUE_MIN)).end();
    out.call("configTrigSource", aq.configTrigSource(vi, 1, 0, 0, -third, -DBL_MAX)).end();
    out.call("acquire", aq.acquire(vi)).end();
    out.call("waitForEndOfAcquisition", aq.waitForEndOfAcquisition(vi, 1000)).end();
    ViInt32 pad = 0;
    out.call("getInstrumentInfo", aq.getInstrumentInfo(vi, "TbSegmentPad", &pad)).number("pad", pad).end();
    AqReadParameters request{};
    request.dataType = 1;
    request.readMode = 1;
    request.nbrSegments = 1;
    request.nbrSamplesInSeg = 100;
    request.segmentOffset = 100;
    request.dataArraySize = (100 + pad) * 2 * 2;
    request.segDescArraySize = sizeof(AqSegmentDescriptor);
    request.reserved2 = -0.0;
    request.reserved3 = sum_of_tenths;
    std::vector<unsigned char> raw(static_cast<size_t>(request.dataArraySize), 0);
    AqDataDescriptor descriptor;
    memset(&descriptor, 0xEE, sizeof descriptor);
    AqSegmentDescriptor segment{};
    ViStatus read = aq.readData(vi, 1, &request, raw.data(), &descriptor, &segment);
    out.call("readData", read)
        .real("sampTime", descriptor.sampTime)
        .real("vGain", descriptor.vGain)
        .real("vOffset", descriptor.vOffset)
        .real("reserved3", descriptor.reserved3)
        .bytes("descriptor", &descriptor, sizeof descriptor)
        .end();
    out.call("closeAll", aq.closeAll()).end();
    return out.str();
}

class AqDrv4Replay : public RecordedSessionTest {
protected:
    void TearDown() override {
        RecordedSessionTest::TearDown();
        aqsim_reset();
    }

    // The session recorded in front of the simulated driver, which fails the first configTrigSource with a
    // text of its own and warns on calibrate; the transcript of what it gave.
    std::string record_session() {
        return record(RECORDING_AQDRV4, SIMULATED_AQDRV4, [](void* recorder, void* driver) {
            using Fail = decltype(&aqsim_fail);
            using Text = decltype(&aqsim_set_error_text);
            replaytest::symbol<Fail>(driver, "aqsim_fail")("AcqrsD1_configTrigSource", AQSIM_ERR_BAD_PARAMETER, 1);
            replaytest::symbol<Fail>(driver, "aqsim_fail")("AcqrsD1_calibrate", AQSIM_WARN_NOT_CALIBRATED, 1);
            replaytest::symbol<Text>(driver, "aqsim_set_error_text")(AQSIM_ERR_BAD_PARAMETER,
                                                                     "level 10 refused \"on the bench\"");
            return session(loaded_driver(recorder));
        });
    }

    // The simulated driver linked into this test, replaying the test's recording.
    // (A reset alone goes on with a replay of the same file: the replay is dropped first.)
    static void start_replay(const std::string& path, const char* timing = nullptr) {
        unsetenv("INSTRUMENT_REPLAY");
        aqsim_reset();
        replay_from(path, timing);
        aqsim_reset();
    }

    static std::string message_of(ViStatus status) {
        char message[256];
        EXPECT_EQ(AcqrsD1_errorMessage(1, status, message), AQSIM_SUCCESS);
        return std::string(message, strnlen(message, sizeof message));
    }

    static std::vector<std::string> log() {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < aqsim_log_count(); ++i) lines.push_back(aqsim_log_entry(i));
        return lines;
    }
};

TEST_F(AqDrv4Replay, ARecordedSessionReplaysWithTheSameStatusesOutputsSamplesAndTexts) {
    std::string recorded = record_session();
    ASSERT_FALSE(recorded.empty());
    // The recorded session is not a trivial one: the faults, the custom text and the samples are in it.
    EXPECT_NE(recorded.find("configTrigSource status=-1074118640"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("calibrate status=1073364994"), std::string::npos) << recorded;
    Transcript custom;
    const char text[] = "level 10 refused \"on the bench\"";
    custom.bytes("message", text, sizeof text);
    EXPECT_NE(recorded.find(custom.str()), std::string::npos) << recorded;
    std::string read = recorded.substr(recorded.find("readData status="));
    EXPECT_EQ(read.rfind("readData status=0 raw=", 0), 0u) << read.substr(0, 80);
    EXPECT_NE(read.substr(0, 200).find_first_not_of("e", 22), std::string::npos) << read.substr(0, 200);

    start_replay(recording);
    EXPECT_EQ(session(linked_driver()), recorded);
    // The replaying driver logs each call as it logs its own, with the recorded status.
    std::vector<std::string> lines = log();
    std::vector<std::string> recorded_lines = replaytest::lines_of(replaytest::read_file(recording));
    ASSERT_EQ(lines.size() + 1, recorded_lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string function = recorded_lines[i + 1].substr(recorded_lines[i + 1].find(' ') + 1);
        function = function.substr(0, function.find(' '));
        EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), function) << i;
        EXPECT_EQ(lines[i].find("diverged"), std::string::npos) << lines[i];
        std::string status = " status=" + std::to_string(aqsim_log_status(static_cast<int32_t>(i))) + " ";
        EXPECT_NE(recorded_lines[i + 1].find(status), std::string::npos) << recorded_lines[i + 1];
    }
}

// Every real that the recorder writes, an input of a call or an output of a read, comes back from the
// replay as the same double, bit for bit: the inputs match their records (a last bit off would diverge) and
// the read's descriptor is given the bytes that the driver gave.
TEST_F(AqDrv4Replay, EveryRecordedRealComesBackWithItsBits) {
    // Each of them, written with fewer digits, reads back as another double.
    for (double value : {sum_of_tenths, third * 1e-9, third, largest_subnormal, DBL_MAX, 2.0 / 3}) {
        char fewer[40];
        snprintf(fewer, sizeof fewer, "%.15g", value);
        EXPECT_NE(strtod(fewer, nullptr), value) << fewer;
    }
    std::string recorded = record(RECORDING_AQDRV4, SIMULATED_AQDRV4, [](void* recorder, void* driver) {
        replaytest::symbol<decltype(&aqsim_set_gain_offset)>(driver, "aqsim_set_gain_offset")(2.0 / 3, largest_subnormal);
        return reals_session(loaded_driver(recorder));
    });
    ASSERT_FALSE(recorded.empty());
    // The session is what it says: every call succeeded, and the read reported the reals it was told to.
    for (const std::string& line : replaytest::lines_of(recorded)) {
        EXPECT_NE(line.find(" status=0"), std::string::npos) << line;
    }
    Transcript reported;
    reported.real("sampTime", third * 1e-9).real("vGain", 2.0 / 3).real("vOffset", largest_subnormal);
    EXPECT_NE(recorded.find(reported.str()), std::string::npos) << recorded;
    std::string text = replaytest::read_file(recording);
    for (const char* written : {"samplingInterval=3.3333333333333332e-10 delayTime=1.7976931348623157e+308",
                                "fullScale=0.30000000000000004 offset=-0",
                                "holdValue1=2.2250738585072009e-308 holdValue2=4.9406564584124654e-324",
                                "level1=-0.33333333333333331 level2=-1.7976931348623157e+308",
                                "reserved2=-0 reserved3=0.30000000000000004",
                                "vGain=0.66666666666666663 vOffset=2.2250738585072009e-308"}) {
        EXPECT_NE(text.find(written), std::string::npos) << written;
    }

    start_replay(recording);
    EXPECT_EQ(reals_session(linked_driver()), recorded);
    for (const std::string& line : log()) EXPECT_EQ(line.find("diverged"), std::string::npos) << line;
}

// Every input that a call is held against: the call made with that one input changed (a real by its last bit or
// its sign) diverges at it, saying what it was given and what the recording has.
TEST_F(AqDrv4Replay, EachComparedInputOfEachCallDivergesWhenItDiffers) {
    const std::string init = "resourceName=\"PCI::INSTR0\" idQuery=0 reset=1 options=\"\"";
    const std::string memory = "instrument=1 samples=400 segments=1";
    const std::string horizontal = "instrument=1 samplingInterval=1e-09 delayTime=0";
    const std::string vertical = "instrument=1 channel=1 fullScale=2 offset=0.10000000000000001 coupling=3 bandwidth=0";
    const std::string trig_class =
        "instrument=1 trigClass=0 sourcePattern=1 validatePattern=0 holdType=0 holdValue1=0 holdValue2=0";
    const std::string trig_source = "instrument=1 source=1 coupling=0 slope=0 level1=10 level2=0";
    const std::string read = "instrument=1 channel=1 dataType=1 readMode=1 firstSegment=0 nbrSegments=1 "
                             "firstSampleInSeg=0 nbrSamplesInSeg=4 segmentOffset=4 dataArraySize=8 "
                             "segDescArraySize=16 flags=0 reserved=0 reserved2=0 reserved3=0";
    // The read as recorded, then with one field changed.
    struct Read {
        AqReadParameters request{};
        unsigned char raw[16] = {};
        AqDataDescriptor descriptor{};
        AqSegmentDescriptor segment{};
        Read() {
            request.dataType = 1;
            request.readMode = 1;
            request.nbrSegments = 1;
            request.nbrSamplesInSeg = 4;
            request.segmentOffset = 4;
            request.dataArraySize = 8;
            request.segDescArraySize = 16;
        }
        ViStatus operator()(ViInt32 channel = 1) {
            return AcqrsD1_readData(1, channel, &request, raw, &descriptor, &segment);
        }
    };
    static ViSession vi;
    static ViInt32 number;
    static char text[256];
    struct Case {
        const char* function;
        std::string inputs;
        ViStatus (*call)();
        const char* detail;
    } cases[] = {
        {"InitWithOptions", init, [] { return AcqrsD1_InitWithOptions("PCI::INSTR1", 0, 1, "", &vi); },
         "resourceName=\"PCI::INSTR1\" where the recording has \"PCI::INSTR0\""},
        // A text is compared byte for byte: one letter's case differs.
        {"InitWithOptions", init, [] { return AcqrsD1_InitWithOptions("PCI::instr0", 0, 1, "", &vi); },
         "resourceName=\"PCI::instr0\" where the recording has \"PCI::INSTR0\""},
        {"InitWithOptions", init, [] { return AcqrsD1_InitWithOptions("PCI::INSTR0", 1, 1, "", &vi); },
         "idQuery=1 where the recording has 0"},
        {"InitWithOptions", init, [] { return AcqrsD1_InitWithOptions("PCI::INSTR0", 0, 0, "", &vi); },
         "reset=0 where the recording has 1"},
        {"InitWithOptions", init, [] { return AcqrsD1_InitWithOptions("PCI::INSTR0", 0, 1, nullptr, &vi); },
         "options=null where the recording has \"\""},
        {"getInstrumentData", "instrument=1", [] { return AcqrsD1_getInstrumentData(2, text, &number, &number, &number); },
         "instrument=2 where the recording has 1"},
        {"getNbrChannels", "instrument=1", [] { return AcqrsD1_getNbrChannels(2, &number); },
         "instrument=2 where the recording has 1"},
        {"errorMessage", "instrument=1 error=-1074118640", [] { return AcqrsD1_errorMessage(2, -1074118640, text); },
         "instrument=2 where the recording has 1"},
        {"errorMessage", "instrument=1 error=-1074118640", [] { return AcqrsD1_errorMessage(1, -1074118639, text); },
         "error=-1074118639 where the recording has -1074118640"},
        {"calibrate", "instrument=1", [] { return AcqrsD1_calibrate(2); }, "instrument=2 where the recording has 1"},
        {"acquire", "instrument=1", [] { return AcqrsD1_acquire(2); }, "instrument=2 where the recording has 1"},
        {"forceTrig", "instrument=1", [] { return AcqrsD1_forceTrig(2); }, "instrument=2 where the recording has 1"},
        {"stopAcquisition", "instrument=1", [] { return AcqrsD1_stopAcquisition(2); },
         "instrument=2 where the recording has 1"},
        {"configMemory", memory, [] { return AcqrsD1_configMemory(2, 400, 1); }, "instrument=2 where the recording has 1"},
        {"configMemory", memory, [] { return AcqrsD1_configMemory(1, 401, 1); }, "samples=401 where the recording has 400"},
        {"configMemory", memory, [] { return AcqrsD1_configMemory(1, 400, 2); }, "segments=2 where the recording has 1"},
        {"configHorizontal", horizontal, [] { return AcqrsD1_configHorizontal(2, 1e-9, 0.0); },
         "instrument=2 where the recording has 1"},
        {"configHorizontal", horizontal, [] { return AcqrsD1_configHorizontal(1, nextafter(1e-9, 1.0), 0.0); },
         "samplingInterval=1.0000000000000003e-09 where the recording has 1e-09"},
        {"configHorizontal", horizontal, [] { return AcqrsD1_configHorizontal(1, 1e-9, -0.0); },
         "delayTime=-0 where the recording has 0"},
        {"configVertical", vertical, [] { return AcqrsD1_configVertical(2, 1, 2.0, 0.1, 3, 0); },
         "instrument=2 where the recording has 1"},
        {"configVertical", vertical, [] { return AcqrsD1_configVertical(1, 2, 2.0, 0.1, 3, 0); },
         "channel=2 where the recording has 1"},
        {"configVertical", vertical, [] { return AcqrsD1_configVertical(1, 1, nextafter(2.0, 3.0), 0.1, 3, 0); },
         "fullScale=2.0000000000000004 where the recording has 2"},
        {"configVertical", vertical, [] { return AcqrsD1_configVertical(1, 1, 2.0, -0.1, 3, 0); },
         "offset=-0.10000000000000001 where the recording has 0.10000000000000001"},
        {"configVertical", vertical, [] { return AcqrsD1_configVertical(1, 1, 2.0, 0.1, 4, 0); },
         "coupling=4 where the recording has 3"},
        {"configVertical", vertical, [] { return AcqrsD1_configVertical(1, 1, 2.0, 0.1, 3, 1); },
         "bandwidth=1 where the recording has 0"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(2, 0, 1, 0, 0, 0.0, 0.0); },
         "instrument=2 where the recording has 1"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(1, 1, 1, 0, 0, 0.0, 0.0); },
         "trigClass=1 where the recording has 0"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(1, 0, 2, 0, 0, 0.0, 0.0); },
         "sourcePattern=2 where the recording has 1"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(1, 0, 1, 1, 0, 0.0, 0.0); },
         "validatePattern=1 where the recording has 0"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(1, 0, 1, 0, 1, 0.0, 0.0); },
         "holdType=1 where the recording has 0"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(1, 0, 1, 0, 0, -0.0, 0.0); },
         "holdValue1=-0 where the recording has 0"},
        {"configTrigClass", trig_class, [] { return AcqrsD1_configTrigClass(1, 0, 1, 0, 0, 0.0, 5e-324); },
         "holdValue2=4.9406564584124654e-324 where the recording has 0"},
        {"configTrigSource", trig_source, [] { return AcqrsD1_configTrigSource(2, 1, 0, 0, 10.0, 0.0); },
         "instrument=2 where the recording has 1"},
        {"configTrigSource", trig_source, [] { return AcqrsD1_configTrigSource(1, 2, 0, 0, 10.0, 0.0); },
         "source=2 where the recording has 1"},
        {"configTrigSource", trig_source, [] { return AcqrsD1_configTrigSource(1, 1, 1, 0, 10.0, 0.0); },
         "coupling=1 where the recording has 0"},
        {"configTrigSource", trig_source, [] { return AcqrsD1_configTrigSource(1, 1, 0, 1, 10.0, 0.0); },
         "slope=1 where the recording has 0"},
        {"configTrigSource", trig_source, [] { return AcqrsD1_configTrigSource(1, 1, 0, 0, nextafter(10.0, 11.0), 0.0); },
         "level1=10.000000000000002 where the recording has 10"},
        {"configTrigSource", trig_source, [] { return AcqrsD1_configTrigSource(1, 1, 0, 0, 10.0, -0.0); },
         "level2=-0 where the recording has 0"},
        {"waitForEndOfAcquisition", "instrument=1 timeout=1000", [] { return AcqrsD1_waitForEndOfAcquisition(2, 1000); },
         "instrument=2 where the recording has 1"},
        {"waitForEndOfAcquisition", "instrument=1 timeout=1000", [] { return AcqrsD1_waitForEndOfAcquisition(1, 999); },
         "timeout=999 where the recording has 1000"},
        {"getInstrumentInfo", "instrument=1 item=\"NbrADCBits\"",
         [] { return AcqrsD1_getInstrumentInfo(2, "NbrADCBits", &number); }, "instrument=2 where the recording has 1"},
        {"getInstrumentInfo", "instrument=1 item=\"NbrADCBits\"",
         [] { return AcqrsD1_getInstrumentInfo(1, "TbSegmentPad", &number); },
         "item=\"TbSegmentPad\" where the recording has \"NbrADCBits\""},
        {"getMemory", "instrument=1", [] { return AcqrsD1_getMemory(2, &number, &number); },
         "instrument=2 where the recording has 1"},
        {"readData", read, [] {
             Read r;
             return AcqrsD1_readData(2, 1, &r.request, r.raw, &r.descriptor, &r.segment);
         },
         "instrument=2 where the recording has 1"},
        {"readData", read, [] { return Read()(2); }, "channel=2 where the recording has 1"},
#define CHANGED_REQUEST(field, value, detail)  \
    {"readData", read, [] {                    \
         Read r;                               \
         r.request.field = value;              \
         return r();                           \
     },                                        \
     detail}
        CHANGED_REQUEST(dataType, 0, "dataType=0 where the recording has 1"),
        CHANGED_REQUEST(readMode, 0, "readMode=0 where the recording has 1"),
        CHANGED_REQUEST(firstSegment, 1, "firstSegment=1 where the recording has 0"),
        CHANGED_REQUEST(nbrSegments, 2, "nbrSegments=2 where the recording has 1"),
        CHANGED_REQUEST(firstSampleInSeg, 1, "firstSampleInSeg=1 where the recording has 0"),
        CHANGED_REQUEST(nbrSamplesInSeg, 3, "nbrSamplesInSeg=3 where the recording has 4"),
        CHANGED_REQUEST(segmentOffset, 5, "segmentOffset=5 where the recording has 4"),
        CHANGED_REQUEST(dataArraySize, 16, "dataArraySize=16 where the recording has 8"),
        CHANGED_REQUEST(segDescArraySize, 0, "segDescArraySize=0 where the recording has 16"),
        CHANGED_REQUEST(flags, 1, "flags=1 where the recording has 0"),
        CHANGED_REQUEST(reserved, 1, "reserved=1 where the recording has 0"),
        CHANGED_REQUEST(reserved2, -0.0, "reserved2=-0 where the recording has 0"),
        CHANGED_REQUEST(reserved3, 5e-324, "reserved3=4.9406564584124654e-324 where the recording has 0"),
#undef CHANGED_REQUEST
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        std::string expected = std::string("AcqrsD1_") + c.function + " " + c.inputs;
        start_replay(fixture("call.rec", std::string("instrument-recording 1 driver=\"libAqDrv4.so\"\n1 AcqrsD1_") +
                                             c.function + " status=0 ns=1 in " + c.inputs + " out\n"));
        // A long expected call is cut where a status text ends.
        std::string where = std::string("call.rec:2: replay diverged at call 1: ") + c.detail + "; expected " + expected;
        if (where.size() > 255) where = where.substr(0, 252) + "...";
        if (std::string(c.function) == "errorMessage") {
            // The text asked for is why the replay stopped, the text of any failure from there on.
            EXPECT_EQ(c.call(), AQSIM_SUCCESS);
            EXPECT_EQ(std::string(text), where);
        } else {
            EXPECT_EQ(c.call(), AQSIM_ERR_BENCH);
        }
        EXPECT_EQ(message_of(AQSIM_ERR_BENCH), where);
    }
}

// Every divergence fails its call with the refused bench's status, says where in its text, and refuses
// every later call; the call's outputs get the driver's poison, never the recorded data.
TEST_F(AqDrv4Replay, ACallThatDiffersFromItsRecordFailsFromThereOnSayingWhereAndWhatWasExpected) {
    ASSERT_FALSE(record_session().empty());
    std::vector<std::string> recorded_lines = replaytest::lines_of(replaytest::read_file(recording));
    auto line_of = [&](const char* function, int nth) {
        for (size_t i = 1; i < recorded_lines.size(); ++i) {
            if (recorded_lines[i].find(std::string(" ") + function + " ") != std::string::npos && --nth == 0) return i + 1;
        }
        return size_t{0};
    };
    size_t read_line = line_of("AcqrsD1_readData", 1);
    size_t acquire_line = line_of("AcqrsD1_acquire", 1);
    size_t close_line = line_of("AcqrsD1_closeAll", 1);
    ASSERT_GT(read_line, 0u);
    struct Case {
        const char* name;
        Variant variant;
        size_t line;
        std::string detail;
        const char* expected;  // the start of the expected call
    } cases[] = {
        {"another channel", {2, 400, 0, false, false, nullptr}, read_line, "channel=2 where the recording has 1",
         "; expected AcqrsD1_readData instrument=1 channel=1 dataType=1 readMode=1 firstSegment=0 nbrSegments=1"},
        {"another memory size", {1, 300, 0, false, false, nullptr}, line_of("AcqrsD1_configMemory", 1),
         "samples=300 where the recording has 400", "; expected AcqrsD1_configMemory instrument=1 samples=400 segments=1"},
        {"another buffer size", {1, 400, 2, false, false, nullptr}, read_line, "dataArraySize=1730 where the recording has 1728",
         "; expected AcqrsD1_readData instrument=1 channel=1"},
        {"another function", {1, 400, 0, true, false, nullptr}, acquire_line,
         "AcqrsD1_calibrate instrument=1 is not the recorded function", "; expected AcqrsD1_acquire instrument=1"},
        {"a call more", {1, 400, 0, false, true, nullptr}, close_line,
         "AcqrsD1_stopAcquisition instrument=1 is not the recorded function", "; expected AcqrsD1_closeAll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_replay(recording);
        std::string replayed = session(linked_driver(), c.variant);
        std::string text = message_of(AQSIM_ERR_BENCH);
        std::string where = "session.rec:" + std::to_string(c.line) + ": replay diverged at call " +
                            std::to_string(c.line - 1) + ": " + c.detail + c.expected;
        EXPECT_EQ(text.rfind(where, 0), 0u) << text;
        EXPECT_LE(text.size(), 255u);
        // The call that diverged and every later one fail alike, and their texts say why.
        std::vector<std::string> lines = log();
        ASSERT_GE(lines.size(), c.line - 1);
        EXPECT_NE(lines[c.line - 2].find(" diverged=\"" + where), std::string::npos) << lines[c.line - 2];
        EXPECT_EQ(aqsim_log_status(static_cast<int32_t>(c.line - 2)), AQSIM_ERR_BENCH);
        for (size_t i = c.line - 1; i < lines.size(); ++i) {
            if (lines[i].rfind("AcqrsD1_errorMessage", 0) == 0) continue;
            EXPECT_EQ(aqsim_log_status(static_cast<int32_t>(i)), AQSIM_ERR_BENCH) << lines[i];
        }
        EXPECT_NE(replayed.find("closeAll status=-1074118592"), std::string::npos) << replayed;
        EXPECT_NE(replayed.find(replaytest::Transcript().bytes("message", text.c_str(), text.size()).str()),
                  std::string::npos);
        ViInt32 channels = 0;
        EXPECT_EQ(AcqrsD1_getNbrChannels(1, &channels), AQSIM_ERR_BENCH);
        EXPECT_EQ(channels, AQSIM_POISON_INT);
    }
    // The read that diverged: its buffer untouched, its descriptor poisoned.
    start_replay(recording);
    std::string replayed = session(linked_driver(), {2, 400, 0, false, false, nullptr});
    std::string read = replayed.substr(replayed.find("readData status="));
    EXPECT_EQ(read.rfind("readData status=-1074118592 raw=eeeeeeee", 0), 0u) << read.substr(0, 80);
    EXPECT_NE(read.find(" descriptor=f0ffff7ff0ffff7f"), std::string::npos) << read.substr(0, 200);
}

TEST_F(AqDrv4Replay, ACallBeyondTheEndOfTheRecordingDiverges) {
    ASSERT_FALSE(record_session().empty());
    size_t lines = replaytest::lines_of(replaytest::read_file(recording)).size();
    start_replay(recording);
    session(linked_driver());
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(1, &channels), AQSIM_ERR_BENCH);
    EXPECT_EQ(message_of(AQSIM_ERR_BENCH), "session.rec:" + std::to_string(lines) + ": replay diverged at call " +
                                               std::to_string(lines) + ", after the last recorded call: "
                                               "AcqrsD1_getNbrChannels instrument=1");
    EXPECT_EQ(AcqrsD1_closeAll(), AQSIM_ERR_BENCH);
}

// A recording that stops after a failure (the recorded program went no further): the bridge's request for
// the failure's text, beyond the recording, gives why the replay stopped, for its exception to say so.
TEST_F(AqDrv4Replay, ATextAskedForBeyondTheRecordingSaysWhyTheReplayStopped) {
    ASSERT_FALSE(record_session().empty());
    std::vector<std::string> lines = replaytest::lines_of(replaytest::read_file(recording));
    size_t failing = 0;
    while (failing < lines.size() && lines[failing].find(" channel=7 ") == std::string::npos) ++failing;
    ASSERT_LT(failing, lines.size());
    std::string text;
    for (size_t i = 0; i <= failing; ++i) text += lines[i] + "\n";
    start_replay(fixture("stopped.rec", text));
    Variant variant;
    std::string replayed = session(linked_driver(), variant);
    std::string why = "stopped.rec:" + std::to_string(failing + 1) + ": replay diverged at call " +
                      std::to_string(failing + 1) + ", after the last recorded call: AcqrsD1_errorMessage instrument=1 "
                      "status=-1074118639";
    Transcript described;
    described.call("configVertical", static_cast<int>(0xBFFA4011u)).end();
    described.call("errorMessage", 0).bytes("message", (why + '\0').c_str(), why.size() + 1);
    EXPECT_NE(replayed.find(described.str()), std::string::npos) << replayed.substr(0, 3000);
    EXPECT_EQ(message_of(AQSIM_ERR_INVALID_CHANNEL), why);
    EXPECT_EQ(message_of(AQSIM_ERR_BENCH), why);
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(1, &channels), AQSIM_ERR_BENCH);
}

TEST_F(AqDrv4Replay, ARecordingThatIsNotValidIsRefusedNamingItsLine) {
    ASSERT_FALSE(record_session().empty());
    std::string text = replaytest::read_file(recording);
    std::vector<std::string> lines = replaytest::lines_of(text);
    ASSERT_GT(lines.size(), 5u);
    std::string cut = text.substr(0, text.size() - lines.back().size() / 2 - 1);
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"truncated", cut, ":" + std::to_string(lines.size()) + ": the line does not end: the recording is cut off"},
        {"another version", replaytest::with_line(text, 1, "instrument-recording 2 driver=\"libAqDrv4.so\""),
         ":1: a recording of format version 2, which this driver does not read (it reads version 1)"},
        {"a malformed value", replaytest::with_line(text, 3, "2 AcqrsD1_InitWithOptions status=0 ns=5 in resourceName=\"PCI out"),
         ":3: resourceName: a quoted text that does not end"},
        {"no status", replaytest::with_line(text, 4, "3 AcqrsD1_getInstrumentData ns=5 in instrument=1 out"),
         ":4: no status=<number> after the function"},
        {"a function of VISA", replaytest::with_line(text, 2, "1 viOpenDefaultRM status=0 ns=5 in out rm=1"),
         ":2: viOpenDefaultRM is not a function of this driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = fixture("refused.rec", c.text);
        start_replay(path);
        ViInt32 count = 0;
        EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&count), AQSIM_ERR_BENCH);
        EXPECT_EQ(message_of(AQSIM_ERR_BENCH), path + c.error);
        ViSession vi = 0;
        EXPECT_EQ(AcqrsD1_InitWithOptions("PCI::BUS29::SLOT14", 0, 1, "", &vi), AQSIM_ERR_BENCH);
    }
    start_replay(folder + "/no such recording.rec");
    EXPECT_EQ(AcqrsD1_closeAll(), AQSIM_ERR_BENCH);
    EXPECT_EQ(message_of(AQSIM_ERR_BENCH), folder + "/no such recording.rec:0: the recording cannot be read");
}

// The recording holds the driver calls, not the resets of the session it recorded: a replay goes on across a
// reset, and one that has stopped stays stopped.
TEST_F(AqDrv4Replay, AReplayGoesOnAcrossAReset) {
    std::string recorded = record_session();
    ASSERT_FALSE(recorded.empty());
    start_replay(recording);
    Variant reset_midway;
    reset_midway.midway = [] { aqsim_reset(); };
    EXPECT_EQ(session(linked_driver(), reset_midway), recorded);
    ViInt32 channels = 0;
    EXPECT_EQ(AcqrsD1_getNbrChannels(1, &channels), AQSIM_ERR_BENCH);
    std::string stopped = message_of(AQSIM_ERR_BENCH);
    aqsim_reset();
    EXPECT_EQ(AcqrsD1_getNbrPhysicalInstruments(&channels), AQSIM_ERR_BENCH);
    EXPECT_EQ(message_of(AQSIM_ERR_BENCH), stopped);
}

// Nothing of the caller's buffers reaches the recording but what the driver wrote into them: the samples
// and the segment descriptors that a read returned (its gap as zeros), a text up to its terminator, and of
// the calls that failed none of it. The replay gives the same caller the same, bit for bit.
TEST_F(AqDrv4Replay, ARecordingHoldsOnlyWhatTheDriverWroteIntoTheCallersBuffers) {
    std::string recorded = record(RECORDING_AQDRV4, SIMULATED_AQDRV4, [](void* recorder, void* driver) {
        using Fail = decltype(&aqsim_fail);
        auto fail = replaytest::symbol<Fail>(driver, "aqsim_fail");
        fail("AcqrsD1_getInstrumentData", AQSIM_ERR_BAD_PARAMETER, 2);
        fail("AcqrsD1_errorMessage", AQSIM_ERR_BAD_PARAMETER, 2);
        fail("AcqrsD1_readData", AQSIM_ERR_BAD_PARAMETER, 2);
        return planted_session(loaded_driver(recorder));
    });
    ASSERT_FALSE(recorded.empty());
    // The session is what it says: the secret lies beyond what the driver wrote, and every second call failed.
    EXPECT_NE(replaytest::secret_in(recorded), "") << recorded.substr(0, 400);
    for (const char* failed : {"getInstrumentData status=-1074118640\n", "errorMessage status=-1074118640\n",
                               "readData status=-1074118640 "}) {
        EXPECT_NE(recorded.find(failed), std::string::npos) << failed;
    }
    std::string text = replaytest::read_file(recording);
    EXPECT_EQ(replaytest::secret_in(text), "");
    std::vector<std::string> lines = replaytest::lines_of(text);
    auto outputs_of = [&](const char* function, int nth) {
        for (const std::string& line : lines) {
            if (line.find(std::string(" ") + function + " ") != std::string::npos && --nth == 0) {
                return line.substr(line.find(" out ") + 5);
            }
        }
        return std::string();
    };
    // The read: two segments of 100 16-bit samples, 8 samples apart, and the two segment descriptors.
    std::string read = outputs_of("AcqrsD1_readData", 1);
    std::string raw = read.substr(0, read.find(' '));
    ASSERT_EQ(raw.size(), strlen("rawData=hex:") + 2 * (108 + 100) * 2) << raw.substr(0, 80);
    EXPECT_EQ(raw.substr(strlen("rawData=hex:") + 400, 32), std::string(32, '0'));
    EXPECT_EQ(read.substr(read.find(" segDesc=hex:") + 13).size(), 2u * 32);
    EXPECT_EQ(outputs_of("AcqrsD1_readData", 2).rfind("rawData=unread ", 0), 0u);
    EXPECT_NE(outputs_of("AcqrsD1_readData", 2).find(" segDesc=unread"), std::string::npos);
    EXPECT_EQ(outputs_of("AcqrsD1_getInstrumentData", 2).rfind("name=unread ", 0), 0u);
    EXPECT_EQ(outputs_of("AcqrsD1_errorMessage", 2), "message=unread");

    start_replay(recording);
    EXPECT_EQ(planted_session(linked_driver()), recorded);
    for (const std::string& line : log()) EXPECT_EQ(line.find("diverged"), std::string::npos) << line;
}

// The recorded raw samples and segment descriptors go into the first bytes of their buffers, which keep the
// rest as they were: as many as the driver reported it filled, or all of a buffer (as recordings made
// before held them). More than a buffer holds is refused, and the buffers get none of them.
TEST_F(AqDrv4Replay, ARecordedReadFillsTheFirstBytesOfItsBuffersAndNoMoreThanTheyHold) {
    const std::string raw = "hex:0102030405060708";
    const std::string segment_bytes = "hex:" + std::string(32, '1');
    const std::string inputs = "instrument=1 channel=1 dataType=1 readMode=1 firstSegment=0 nbrSegments=1 "
                               "firstSampleInSeg=0 nbrSamplesInSeg=4 segmentOffset=4 dataArraySize=8 "
                               "segDescArraySize=16 flags=0 reserved=0 reserved2=0 reserved3=0";
    struct Case {
        const char* name;
        std::string raw;
        std::string segment;
        std::string detail;  // why the read is refused; empty: it is answered, as the next two say
        std::string samples_given;
        std::string segment_given;
    } cases[] = {
        {"whole buffers", raw, segment_bytes, "", "0102030405060708", std::string(32, '1')},
        {"fewer samples", "hex:0102", segment_bytes, "", "0102aaaaaaaaaaaa", std::string(32, '1')},
        {"no samples", "hex:", segment_bytes, "", std::string(16, 'a'), std::string(32, '1')},
        {"samples unread", "unread", segment_bytes, "", std::string(16, 'a'), std::string(32, '1')},
        {"no segment descriptor", raw, "hex:", "", "0102030405060708", std::string(32, 'a')},
        {"more samples", raw + "09", segment_bytes, "rawData has room for 8 bytes, where the recording has 9", "", ""},
        {"more segment descriptors", raw, segment_bytes + "1111", "segDesc has room for 16 bytes, where the recording has 18",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_replay(fixture("read.rec", "instrument-recording 1 driver=\"libAqDrv4.so\"\n"
                                         "1 AcqrsD1_readData status=0 ns=1 in " + inputs + " out rawData=" + c.raw +
                                         " returnedSamplesPerSeg=4 indexFirstPoint=0 sampTime=1e-09 vGain=0.5 "
                                         "vOffset=0 returnedSegments=1 nbrAvgWforms=1 actualTriggersInAcqLo=1 "
                                         "actualTriggersInAcqHi=0 actualDataSize=8 reserved2=0 reserved3=0 segDesc=" +
                                         c.segment + "\n"));
        AqReadParameters request{};
        request.dataType = 1;
        request.readMode = 1;
        request.nbrSegments = 1;
        request.nbrSamplesInSeg = 4;
        request.segmentOffset = 4;
        request.dataArraySize = 8;
        request.segDescArraySize = sizeof(AqSegmentDescriptor);
        unsigned char samples[8];
        memset(samples, 0xAA, sizeof samples);
        AqDataDescriptor descriptor{};
        AqSegmentDescriptor segment;
        memset(&segment, 0xAA, sizeof segment);
        ViStatus status = AcqrsD1_readData(1, 1, &request, samples, &descriptor, &segment);
        std::string samples_given = Transcript().bytes("", samples, sizeof samples).str();
        std::string segment_given = Transcript().bytes("", &segment, sizeof segment).str();
        if (c.detail.empty()) {
            EXPECT_EQ(status, AQSIM_SUCCESS) << message_of(AQSIM_ERR_BENCH);
            EXPECT_EQ(samples_given, " =" + c.samples_given);
            EXPECT_EQ(segment_given, " =" + c.segment_given);
            EXPECT_EQ(descriptor.vGain, 0.5);
            continue;
        }
        EXPECT_EQ(status, AQSIM_ERR_BENCH);
        std::string text = message_of(AQSIM_ERR_BENCH);
        EXPECT_EQ(text.rfind("read.rec:2: replay diverged at call 1: " + c.detail +
                                 "; expected AcqrsD1_readData instrument=1 channel=1 dataType=1",
                             0),
                  0u)
            << text;
        // The samples as they were; the segment descriptor with the driver's poison of a failed read.
        EXPECT_EQ(samples_given, " =" + std::string(16, 'a'));
        EXPECT_EQ(segment_given.find("1111"), std::string::npos) << segment_given;
    }
}

TEST_F(AqDrv4Replay, TheRecordedTimeIsTakenWhenAskedAndFullSpeedOtherwise) {
    auto recorded_wait = [&](const char* name, const char* ns) {
        return fixture(name, std::string("instrument-recording 1 driver=\"libAqDrv4.so\"\n"
                                         "1 AcqrsD1_waitForEndOfAcquisition status=0 ns=") +
                                 ns + " in instrument=1 timeout=1000 out\n");
    };
    std::string path = recorded_wait("slow.rec", "400000000");
    auto wait = [&](const std::string& recording, const char* timing) {
        start_replay(recording, timing);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(1, 1000), AQSIM_SUCCESS);
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(wait(path, "recorded"), std::chrono::milliseconds(400));
    // A recorded minute, not waited for: far from it however slowly the test runs.
    unsetenv("INSTRUMENT_REPLAY_TIMING");
    EXPECT_LT(wait(recorded_wait("minute.rec", "60000000000"), nullptr), std::chrono::seconds(30));
    start_replay(path, "slowly");
    EXPECT_EQ(AcqrsD1_waitForEndOfAcquisition(1, 1000), AQSIM_ERR_BENCH);
    EXPECT_EQ(message_of(AQSIM_ERR_BENCH),
              path + ":0: INSTRUMENT_REPLAY_TIMING is \"slowly\", neither \"full\" nor \"recorded\"");
}

}  // namespace
