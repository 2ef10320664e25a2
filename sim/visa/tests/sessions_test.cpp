// The session layer through the VISA calls themselves: resource manager, search, open and close, the
// buffers of a session, timeouts, and the control interface (faults, overrides, logs).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../../drivers/visa.h"
#include "../../core/call_log.h"
#include "visasim.h"

namespace {

// These two names are what an unconfigured bus holds, in this order. SetUp opens both, so a change
// to the built-in serials or addresses makes every fixture test fail before its body runs.
const char* const tds_resource = "USB0::0x0699::0x0368::C010001::INSTR";
const char* const mso_resource = "USB0::0x0957::0x175D::MY47000001::INSTR";

// Copies the call log into strings, oldest call first. Reading the log adds nothing to it, so a
// test can call this and then still check the count or the statuses.
std::vector<std::string> calls() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < visasim_call_count(); ++i) {
        char line[512];
        std::size_t length = 0;
        visasim_call(i, line, sizeof line, &length, nullptr);
        // The reported length may exceed the buffer for a long line. Clamping it keeps the copy
        // inside the array, so such a line arrives cut rather than read past its end.
        lines.emplace_back(line, length < sizeof line ? length : sizeof line);
    }
    return lines;
}

std::vector<std::string> commands() {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < visasim_command_count(); ++i) {
        char text[512];
        std::size_t length = 0;
        visasim_command(i, text, sizeof text, &length);
        list.emplace_back(text, length);
    }
    return list;
}

// Asks twice: a null buffer with capacity 0 yields only the length, then a string of exactly that
// size takes the bytes. Building by length lets a binary reply with zero bytes come through whole.
// The status is ignored, so tests of a bad index call visasim_reply themselves.
std::string reply(std::size_t index) {
    std::size_t length = 0;
    visasim_reply(index, nullptr, 0, &length);
    std::string bytes(length, '\0');
    if (length > 0) visasim_reply(index, reinterpret_cast<unsigned char*>(&bytes[0]), length, &length);
    return bytes;
}

std::string direct(const char* resource, const char* command) {
    unsigned char text[4096];
    std::size_t length = 0;
    int result = visasim_query(resource, command, text, sizeof text, &length);
    if (result != 0) return "<none>";
    return std::string(reinterpret_cast<char*>(text), length);
}

// Gives each test a fresh resource manager with one session on each instrument. The handles start
// at 0, which is never a valid session.
struct Visa : ::testing::Test {
    ViSession rm = 0;
    ViSession tds = 0;
    ViSession mso = 0;

    void SetUp() override {
        // The order matters. The reset restores the default bus that the two opens need, and the
        // logs are cleared last so that the opens do not appear in them and a test's first call is
        // entry 0. A failed ASSERT here keeps the test body from running.
        visasim_reset();
        // In milliseconds, and short because many tests wait for a reply that must not come; each
        // of those waits costs this long.
        visasim_set_timeout(50);
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(viOpen(rm, tds_resource, 0, 0, &tds), VI_SUCCESS);
        ASSERT_EQ(viOpen(rm, mso_resource, 0, 0, &mso), VI_SUCCESS);
        visasim_clear_logs();
    }
    // Simulator state is global to the process. Tests leave faults armed, replies overridden and
    // instruments detached, and count on this reset to keep them out of the next test.
    void TearDown() override { visasim_reset(); }
};

}  // namespace

TEST_F(Visa, EveryResourceManagerIsANewSession) {
    ViSession other = 0;
    ASSERT_EQ(viOpenDefaultRM(&other), VI_SUCCESS);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, rm);
    EXPECT_EQ(viOpenDefaultRM(nullptr), VI_ERROR_USER_BUF);
}

TEST_F(Visa, SearchListsTheAttachedInstrumentsInAttachOrder) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[256] = "";
    ASSERT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, tds_resource);
    EXPECT_NE(list, 0u);

    // The instruments go back in the opposite order, MSO first. The first hit must then be the
    // MSO, although the TDS name sorts before it (0x0699 against 0x0957), so neither name order
    // nor model order can pass for attach order.
    visasim_detach_all();
    char name[128];
    ASSERT_EQ(visasim_attach("MSO7104", "MY1", name, sizeof name), 0);
    ASSERT_EQ(visasim_attach("TDS2012", "C2", name, sizeof name), 0);
    EXPECT_STREQ(name, "USB0::0x0699::0x0368::C2::INSTR");
    ASSERT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, "USB0::0x0957::0x175D::MY1::INSTR");
}

// The instruments on the bus at start, chosen by VISASIM_INSTRUMENTS for a machine without hardware; a
// model it does not know refuses the whole bus, the resource manager's status telling why.
TEST(VisaStart, TheEnvironmentChoosesTheInstrumentsAttachedAtStart) {
    // One row per setting. Names match in any case and a trailing comma adds no instrument, so
    // "TDS2012," gives one. A space is not trimmed, so "MSO7104 " is an unknown model, and one
    // unknown entry refuses the good ones beside it too.
    struct Case {
        const char* setting;  // null: unset
        ViUInt32 count;
        const char* first;  // null: the resource manager is refused
    } cases[] = {
        {nullptr, 2, "USB0::0x0699::0x0368::C010001::INSTR"},
        {"MSO7104", 1, "USB0::0x0957::0x175D::MY47000001::INSTR"},
        {"MSO7104,TDS2012", 2, "USB0::0x0957::0x175D::MY47000001::INSTR"},
        {"mso7104,Tds2012", 2, "USB0::0x0957::0x175D::MY47000001::INSTR"},
        {"TDS2012,", 1, "USB0::0x0699::0x0368::C010001::INSTR"},
        {"", 0, ""},
        {"TDS2012,nonsense,", 0, nullptr},
        {"MSO7104 ", 0, nullptr},
        {"TDS2012\nall good\x1b[0m", 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* label = c.setting ? c.setting : "unset";
        if (c.setting == nullptr) {
            unsetenv("VISASIM_INSTRUMENTS");
        } else {
            setenv("VISASIM_INSTRUMENTS", c.setting, 1);
        }
        // The reset follows the change of environment, so each row starts from a bus chosen by its
        // own setting, with nothing left from the row before.
        visasim_reset();
        ViSession rm = 0;
        if (c.first == nullptr) {
            ViStatus refused = viOpenDefaultRM(&rm);
            EXPECT_LT(refused, VI_SUCCESS) << label;
            char text[256] = "";
            // A refused open leaves no session to ask, so the reason is fetched with handle 0,
            // which viStatusDesc accepts.
            EXPECT_EQ(viStatusDesc(0, refused, text), VI_SUCCESS) << label;
            EXPECT_NE(std::string(text).find("VISASIM_INSTRUMENTS"), std::string::npos) << text;
            EXPECT_NE(std::string(text).find("is not a USB instrument model"), std::string::npos) << text;
            // The setting's bytes escaped: the refusal is one line of printable ASCII.
            for (const char* p = text; *p != '\0'; ++p) EXPECT_TRUE(*p >= 0x20 && *p < 0x7F) << text;
            continue;
        }
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS) << label;
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[256] = "";
        ViStatus status = viFindRsrc(rm, "USB?*INSTR", &list, &count, desc);
        EXPECT_EQ(count, c.count) << label;
        if (c.count == 0) {
            EXPECT_EQ(status, VI_ERROR_RSRC_NFOUND);
        } else {
            EXPECT_STREQ(desc, c.first) << label;
        }
    }
    // The last row leaves a setting that refuses the bus. Without unsetting it and then resetting,
    // the SetUp of a later fixture test would fail at viOpenDefaultRM.
    unsetenv("VISASIM_INSTRUMENTS");
    visasim_reset();
}

// Patterns work like file globs: '*' stands for any run of characters and '?' for one. In
// "USB?::0x0699::*" the '?' takes the 0 of "USB0"; "USB::0x0699::*" fails because a ':' is wanted
// where that 0 stands.
TEST_F(Visa, SearchExpressions) {
    struct Case {
        const char* expr;
        ViUInt32 count;
    };
    const Case cases[] = {
        {"USB?*INSTR", 2},
        {"usb?*instr", 2},                                   // case-insensitive
        {"USB0::0x0699::0x0368::C010001::INSTR", 1},
        {"USB0::0x0957*", 1},
        {"*", 2},
        {"USB?::0x0699::*", 1},
        {"USB::0x0699::*", 0},                               // '?' is exactly one character
        {"USB?*INST", 0},                                    // the whole name must match
        {"GPIB?*INSTR", 0},
        {"USB0::0x0699::0x0368::C01000?::INSTR", 1},
    };
    for (const Case& c : cases) {
        ViFindList list = 0;
        // The count and description start with values no row expects, so a search that finds
        // nothing has to write 0 and an empty string itself to pass.
        ViUInt32 count = 99;
        char desc[256] = "x";
        ViStatus status = viFindRsrc(rm, c.expr, &list, &count, desc);
        EXPECT_EQ(count, c.count) << c.expr;
        EXPECT_EQ(status, c.count == 0 ? VI_ERROR_RSRC_NFOUND : VI_SUCCESS) << c.expr;
        if (c.count == 0) {
            EXPECT_STREQ(desc, "") << c.expr;
        }
    }
}

TEST_F(Visa, NothingAttachedIsNotFound) {
    visasim_detach_all();
    ViFindList list = 7;
    ViUInt32 count = 7;
    char desc[256];
    EXPECT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
    ViSession vi = 0;
    // Detaching also removes the name from viOpen's view: the name that SetUp opened a moment ago
    // is now simply not found.
    EXPECT_EQ(viOpen(rm, tds_resource, 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
}

TEST_F(Visa, OpenFindsNamesCaseInsensitivelyAndRefusesUnknownOnes) {
    ViSession vi = 0;
    // SetUp already holds a session on this instrument, so this also shows that a second session
    // on the same resource is allowed.
    EXPECT_EQ(viOpen(rm, "usb0::0x0699::0x0368::c010001::instr", 0, 0, &vi), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, "USB0::0x0699::0x0368::NOPE::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viOpen(tds, tds_resource, 0, 0, &vi), VI_ERROR_NSUP_OPER);  // not a resource manager
}

TEST_F(Visa, ClosingTheResourceManagerEndsEverythingOpenedThroughIt) {
    ViSession other_rm = 0, other = 0;
    ASSERT_EQ(viOpenDefaultRM(&other_rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(other_rm, tds_resource, 0, 0, &other), VI_SUCCESS);
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[256];
    // The find list is a handle owned by the resource manager just as a session is. It is opened
    // here so that closing the manager can be seen to end it as well.
    ASSERT_EQ(viFindRsrc(rm, "USB?*INSTR", &list, &count, desc), VI_SUCCESS);

    ASSERT_EQ(viClose(rm), VI_SUCCESS);
    EXPECT_EQ(viPrintf(tds, "*RST\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(mso), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(list), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
    // Another manager's sessions live on.
    EXPECT_EQ(viPrintf(other, "*RST\n"), VI_SUCCESS);
}

TEST_F(Visa, ZeroUnknownAndClosedHandlesAreInvalidOnEveryCall) {
    // Closing the session first gives a handle that was once valid, to stand beside zero and a
    // number never handed out. All three must fail alike, before the other arguments matter.
    ASSERT_EQ(viClose(tds), VI_SUCCESS);
    const ViSession handles[] = {0, tds, 0xDEADBEEF};
    for (ViSession vi : handles) {
        // Adds the handle to every failure message in this pass, since the checks themselves do
        // not say which of the three was in use.
        SCOPED_TRACE(vi);
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[256];
        ViSession out = 0;
        char text[256];
        ViInt32 n = 0;
        EXPECT_EQ(viFindRsrc(vi, "USB?*INSTR", &list, &count, desc), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viOpen(vi, tds_resource, 0, 0, &out), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viClear(vi), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viSetAttribute(vi, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viFlush(vi, VI_WRITE_BUF | VI_READ_BUF_DISCARD), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viPrintf(vi, "*IDN?\n"), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%t", text), VI_ERROR_INV_OBJECT);
        EXPECT_EQ(viScanf(vi, "%ld", &n), VI_ERROR_INV_OBJECT);
        // The description works on any handle.
        EXPECT_EQ(viStatusDesc(vi, VI_ERROR_TMO, text), VI_SUCCESS);
        EXPECT_STREQ(text, "VI_ERROR_TMO: Timeout expired before operation completed.");
    }
}

TEST_F(Visa, EveryStatusHasItsOwnText) {
    const ViStatus statuses[] = {VI_SUCCESS,          VI_SUCCESS_MAX_CNT,       VI_WARN_UNKNOWN_STATUS,
                                 VI_ERROR_INV_OBJECT, VI_ERROR_INV_EXPR,        VI_ERROR_RSRC_NFOUND,
                                 VI_ERROR_TMO,        VI_ERROR_NSUP_ATTR,       VI_ERROR_NSUP_ATTR_STATE,
                                 VI_ERROR_INV_MASK,   VI_ERROR_ALLOC,           VI_ERROR_IO,
                                 VI_ERROR_INV_FMT,    VI_ERROR_NSUP_FMT,        VI_ERROR_NSUP_OPER,
                                 VI_ERROR_USER_BUF,   VI_ERROR_CONN_LOST};
    std::set<std::string> texts;
    for (ViStatus status : statuses) {
        char text[256];
        // Filled with a nonzero byte so that the terminator found below must have been written by
        // viStatusDesc. That check is an ASSERT because the steps after it read up to the
        // terminator.
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(viStatusDesc(0, status, text), VI_SUCCESS) << status;
        ASSERT_NE(std::memchr(text, '\0', sizeof text), nullptr);
        EXPECT_EQ(std::strncmp(text, "VI_", 3), 0) << text;
        texts.insert(text);
    }
    // A set drops duplicates, so its size reaches the number of statuses (17) only if no two share
    // a text. A new status should be added to the array to be covered.
    EXPECT_EQ(texts.size(), sizeof statuses / sizeof statuses[0]);

    char text[256];
    // A code without a text still fills the buffer, with the code in hex, and says so through a
    // warning rather than an error.
    EXPECT_EQ(viStatusDesc(0, static_cast<ViStatus>(0xBFFF1234), text), VI_WARN_UNKNOWN_STATUS);
    EXPECT_NE(std::strstr(text, "0xBFFF1234"), nullptr) << text;
    visasim_status_text(VI_ERROR_RSRC_NFOUND, text);
    EXPECT_EQ(std::strncmp(text, "VI_ERROR_RSRC_NFOUND: ", 22), 0);
}

TEST_F(Visa, QueryReadsTheReply) {
    char text[256];
    ASSERT_EQ(viQueryf(tds, "*IDN?\n", "%t", text), VI_SUCCESS);
    // With %t the text keeps the line feed that ends the reply, unlike the text from direct().
    EXPECT_STREQ(text, "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n");
    ASSERT_EQ(viQueryf(mso, "*IDN?\n", "%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "AGILENT TECHNOLOGIES,MSO7104A,MY47000001,05.50.0000\n");
}

// A newline is what sends the write buffer. The HEADER setting serves as the probe here and in
// other tests: with headers on the instrument answers ":HEADER 1", with headers off a bare "0", so
// the form of the answer tells whether the buffered command has arrived.
TEST_F(Visa, PrintfWithoutNewlineWaitsForAFlush) {
    ASSERT_EQ(viPrintf(tds, "HEADER OFF"), VI_SUCCESS);
    EXPECT_EQ(direct(tds_resource, "HEADER?"), ":HEADER 1");
    ASSERT_EQ(viFlush(tds, VI_WRITE_BUF), VI_SUCCESS);
    EXPECT_EQ(direct(tds_resource, "HEADER?"), "0");
}

TEST_F(Visa, WriteModeRefusesThreeAndKeepsItsMode) {
    EXPECT_EQ(viSetAttribute(tds, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_ERROR_NSUP_ATTR_STATE);
    // Still flush when full: without a newline nothing is sent.
    ASSERT_EQ(viPrintf(tds, "HEADER OFF"), VI_SUCCESS);
    EXPECT_EQ(direct(tds_resource, "HEADER?"), ":HEADER 1");
    // Throws away the HEADER OFF still waiting. Otherwise the next viPrintf would be appended to
    // it and the instrument would get both run together as one message.
    ASSERT_EQ(viFlush(tds, VI_WRITE_BUF_DISCARD), VI_SUCCESS);

    // In this mode each viPrintf sends at once, newline or not. The later refusal must leave this
    // mode in force, not fall back to the one before.
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "HEADER OFF"), VI_SUCCESS);
    EXPECT_EQ(direct(tds_resource, "HEADER?"), "0");
    EXPECT_EQ(viSetAttribute(tds, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_ERROR_NSUP_ATTR_STATE);
    ASSERT_EQ(viPrintf(tds, "HEADER ON"), VI_SUCCESS);
    EXPECT_EQ(direct(tds_resource, "HEADER?"), ":HEADER 1");  // still on access
}

// The read buffer accepts on-access and disabled but refuses when-full, while the write buffer
// refuses disabled. A resource manager does not have the attribute at all, so it answers with the
// unsupported-attribute error and not the unsupported-state one.
TEST_F(Visa, AttributeChecks) {
    EXPECT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
    EXPECT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS), VI_SUCCESS);
    EXPECT_EQ(viSetAttribute(tds, 0x3FFF0000u, 1), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viSetAttribute(rm, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viSetAttribute(tds, VI_ATTR_TMO_VALUE, 10), VI_SUCCESS);
}

TEST_F(Visa, ReadBufferFlushOnAccessDropsTheRest) {
    // Headers are turned off so that the reply is the bare "2500\n" and its first byte is the
    // digit 2, not the start of a header.
    ASSERT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_SUCCESS);
    char c = 0;
    ASSERT_EQ(viQueryf(tds, "HORIZONTAL:RECORDLENGTH?\n", "%c", &c), VI_SUCCESS);
    EXPECT_EQ(c, '2');
    // The rest ("500\n") was dropped: the next read waits for a reply that does not come.
    EXPECT_EQ(viScanf(tds, "%c", &c), VI_ERROR_TMO);
}

TEST_F(Visa, ReadBufferDisabledKeepsTheRestForTheNextScanf) {
    ASSERT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_SUCCESS);
    // With the flush disabled, what a read leaves over stays for the next one. The five %c reads
    // below take '2', '5', '0', '0' and the line feed from one reply, and the sixth finds nothing
    // and times out.
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "HORIZONTAL:RECORDLENGTH?\n"), VI_SUCCESS);
    std::string got;
    for (int i = 0; i < 5; ++i) {
        char c = 0;
        ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS);
        got += c;
    }
    EXPECT_EQ(got, "2500\n");
    char c = 0;
    EXPECT_EQ(viScanf(tds, "%c", &c), VI_ERROR_TMO);
}

TEST_F(Visa, FlushMasks) {
    struct Case {
        ViUInt16 mask;
        ViStatus status;
    };
    // Sending or keeping a buffer and discarding it exclude each other, so both bits for the same
    // buffer are refused, as is a bit outside the four known ones. Bits for different buffers may
    // be combined.
    const Case cases[] = {{VI_READ_BUF | VI_READ_BUF_DISCARD, VI_ERROR_INV_MASK},
                          {VI_WRITE_BUF | VI_WRITE_BUF_DISCARD, VI_ERROR_INV_MASK},
                          {0x10, VI_ERROR_INV_MASK},
                          {VI_WRITE_BUF | VI_READ_BUF_DISCARD, VI_SUCCESS},
                          {VI_WRITE_BUF_DISCARD | VI_READ_BUF, VI_SUCCESS}};
    for (const Case& c : cases) EXPECT_EQ(viFlush(tds, c.mask), c.status) << c.mask;

    // Mask 6 sends what is buffered and drops what is buffered for reading.
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "HEADER OFF\nHORIZONTAL:RECORDLENGTH?\n"), VI_SUCCESS);
    char c = 0;
    // Reading one byte brings the whole reply into the read buffer and leaves "500\n" there, which
    // gives the flush below something to drop.
    ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "*IDN?"), VI_SUCCESS);
    // The discard touches only bytes already buffered for reading. The reply to the *IDN? that
    // this same flush sends is not lost, so the next read starts with it.
    ASSERT_EQ(viFlush(tds, VI_WRITE_BUF | VI_READ_BUF_DISCARD), VI_SUCCESS);
    ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS);
    EXPECT_EQ(c, 'T');  // the first byte of the reply to *IDN?, not the rest of "2500\n"
}

TEST_F(Visa, TimeoutReallyWaits) {
    // Takes effect on sessions that are already open, since tds was opened in SetUp with 50.
    visasim_set_timeout(120);
    char text[256];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(viScanf(tds, "%t", text), VI_ERROR_TMO);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(120));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));

    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_TMO_VALUE, 0), VI_SUCCESS);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(viScanf(tds, "%t", text), VI_ERROR_TMO);
    // The bound lies below the earlier 120 ms, so a read that still used the old timeout would
    // fail here. The upper bounds are loose to allow for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(Visa, ClearDropsTheDeviceOutputAndBothBuffers) {
    ASSERT_EQ(viPrintf(mso, "*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, ":WAVEFORM:SOURCE CHAN2"), VI_SUCCESS);  // still in the write buffer
    ASSERT_EQ(viClear(mso), VI_SUCCESS);
    char text[256];
    EXPECT_EQ(viScanf(mso, "%t", text), VI_ERROR_TMO);
    // If viClear had left the SOURCE command in the write buffer, this flush would send it. The
    // source still being CHAN1 shows the buffer was emptied; the timeout above shows the same for
    // the waiting *IDN? reply.
    ASSERT_EQ(viFlush(mso, VI_WRITE_BUF), VI_SUCCESS);
    EXPECT_EQ(direct(mso_resource, ":WAVEFORM:SOURCE?"), "CHAN1");
}

TEST_F(Visa, DetachedInstrumentLosesItsSessions) {
    ASSERT_EQ(visasim_detach(tds_resource), 1);
    EXPECT_EQ(visasim_detach(tds_resource), 0);
    // Losing the instrument does not invalidate the handle. The session reports a lost connection,
    // not an invalid object, and its owner must still close it, which succeeds.
    EXPECT_EQ(viPrintf(tds, "*RST\n"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(viClose(tds), VI_SUCCESS);
}

TEST_F(Visa, CallLogLinesHaveOneFixedForm) {
    char text[256];
    ViInt32 n = 0;
    ViSession vi = 0;
    // The returned statuses are left unchecked here and compared later as the log recorded them.
    viPrintf(tds, "HEADER OFF\n");
    viQueryf(tds, "*IDN?\n", "%t", text);
    viSetAttribute(tds, VI_ATTR_WR_BUF_OPER_MODE, 3);
    viFlush(tds, 6);
    viScanf(tds, "%ld", &n);
    viOpen(rm, tds_resource, 0, 0, &vi);
    viStatusDesc(tds, VI_ERROR_TMO, text);
    viClose(0);
    const std::string t = std::to_string(tds);
    // Control characters are written escaped, the attribute in hex, and masks, handles and
    // statuses in decimal; -1073807339 is VI_ERROR_TMO. Output arguments such as text and n do not
    // appear. Refused calls are logged like the others.
    const std::vector<std::string> expected = {
        "viPrintf vi=" + t + " format=\"HEADER OFF\\n\"",
        "viQueryf vi=" + t + " writeFormat=\"*IDN?\\n\" readFormat=\"%t\"",
        "viSetAttribute vi=" + t + " attr=0x3FFF002D value=3",
        "viFlush vi=" + t + " mask=6",
        "viScanf vi=" + t + " readFormat=\"%ld\"",
        "viOpen rm=" + std::to_string(rm) + " name=\"" + tds_resource + "\" mode=0 timeout=0",
        "viStatusDesc vi=" + t + " status=-1073807339",
        "viClose vi=0",
    };
    EXPECT_EQ(calls(), expected);
    std::vector<ViStatus> statuses;
    for (std::size_t i = 0; i < visasim_call_count(); ++i) {
        ViStatus s = 0;
        // The line may be skipped with a null buffer when only the status is wanted.
        visasim_call(i, nullptr, 0, nullptr, &s);
        statuses.push_back(s);
    }
    EXPECT_EQ(statuses, (std::vector<ViStatus>{VI_SUCCESS, VI_SUCCESS, VI_ERROR_NSUP_ATTR_STATE, VI_SUCCESS,
                                               VI_ERROR_TMO, VI_SUCCESS, VI_SUCCESS, VI_ERROR_INV_OBJECT}));
}

TEST_F(Visa, CommandLogHoldsWholeMessagesAndTheirReplies) {
    char text[256];
    viPrintf(tds, "DATA:START 1;DATA:STOP 2500\n");
    viQueryf(tds, "HEADER OFF;*IDN?\n", "%t", text);
    // An entry is one message as sent, up to its newline and without it. Commands joined by ';'
    // stay together in one entry, and the reply belongs to the whole message.
    EXPECT_EQ(commands(), (std::vector<std::string>{"DATA:START 1;DATA:STOP 2500", "HEADER OFF;*IDN?"}));
    EXPECT_EQ(reply(0), "");
    EXPECT_EQ(reply(1), "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n");
    EXPECT_EQ(visasim_reply(2, nullptr, 0, nullptr), -1);
    visasim_clear_logs();
    EXPECT_EQ(visasim_call_count(), 0u);
    EXPECT_EQ(visasim_command_count(), 0u);
}

// A long run keeps the latest messages, as many as the call log keeps lines, each with its own reply.
TEST_F(Visa, CommandLogAtItsCapacityDropsTheOldestMessage) {
    const std::size_t capacity = simcore::CallLog::capacity;
    // Together with the *IDN? below this sends capacity + 2 messages, so numbers 0 and 1 fall out
    // and entry 0 is "*ESE 2". The *IDN? is entry capacity - 1, and the last *ESE, with i equal to
    // capacity, sits just before it. The modulo keeps the value within the 0 to 255 that *ESE
    // takes.
    for (std::size_t i = 0; i < capacity + 1; ++i) {
        ASSERT_EQ(viPrintf(tds, "*ESE %d\n", static_cast<int>(i % 256)), VI_SUCCESS) << i;
    }
    char text[256];
    ASSERT_EQ(viQueryf(tds, "*IDN?\n", "%t", text), VI_SUCCESS);
    ASSERT_EQ(visasim_command_count(), capacity);
    char first[64];
    std::size_t length = 0;
    ASSERT_EQ(visasim_command(0, first, sizeof first, &length), 0);
    EXPECT_EQ(std::string(first, length), "*ESE 2");
    ASSERT_EQ(visasim_command(capacity - 2, first, sizeof first, &length), 0);
    EXPECT_EQ(std::string(first, length), "*ESE " + std::to_string(capacity % 256));
    EXPECT_EQ(reply(capacity - 1), "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n");
    EXPECT_EQ(visasim_command(capacity, first, sizeof first, &length), -1);
    EXPECT_EQ(visasim_reply(capacity, nullptr, 0, nullptr), -1);
}

TEST_F(Visa, NegativeFaultDoesNothingElse) {
    // The last argument picks the call to fail; 0 means every call until the faults are cleared,
    // so both calls below fail.
    ASSERT_EQ(visasim_fail_call("viPrintf", VI_ERROR_IO, 0), 0);
    EXPECT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_ERROR_IO);
    EXPECT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_ERROR_IO);
    EXPECT_EQ(visasim_command_count(), 0u);
    EXPECT_EQ(calls().size(), 2u);  // logged all the same
    visasim_clear_faults();
    EXPECT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_SUCCESS);
}

// The sign of the injected status decides. A negative one replaces the call, while zero or a
// positive one, like VI_SUCCESS_MAX_CNT, lets the call run and fill its outputs and changes only
// what it returns.
TEST_F(Visa, NonNegativeFaultDoesTheWorkAndReturnsItsStatus) {
    ASSERT_EQ(visasim_fail_call("viQueryf", VI_SUCCESS_MAX_CNT, 0), 0);
    char text[256] = "";
    EXPECT_EQ(viQueryf(tds, "*IDN?\n", "%t", text), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::strncmp(text, "TEKTRONIX", 9), 0);
}

TEST_F(Visa, NonNegativeFaultDoesNotHideAFailure) {
    ASSERT_EQ(visasim_fail_call("viQueryf", VI_SUCCESS_MAX_CNT, 0), 0);
    ViInt32 value = 0;
    // The real error wins over the injected success, so such a fault cannot make a failed read
    // look good.
    EXPECT_EQ(viQueryf(tds, "*IDN?\n", "%ld", &value), VI_ERROR_INV_FMT);  // the reply is no number
}

TEST_F(Visa, NthFaultFiresOnceOnItsTurn) {
    // Counts viScanf calls from here on. The five reads below give T, E, the fault, K and T, so
    // the third byte is delivered by the fourth read.
    ASSERT_EQ(visasim_fail_call("viScanf", VI_ERROR_TMO, 3), 0);
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "*IDN?\n"), VI_SUCCESS);
    std::vector<ViStatus> statuses;
    std::string got;
    for (int i = 0; i < 5; ++i) {
        char c = 0;
        statuses.push_back(viScanf(tds, "%c", &c));
        if (statuses.back() == VI_SUCCESS) got += c;
    }
    EXPECT_EQ(statuses, (std::vector<ViStatus>{VI_SUCCESS, VI_SUCCESS, VI_ERROR_TMO, VI_SUCCESS, VI_SUCCESS}));
    EXPECT_EQ(got, "TEKT");  // the failed read took nothing
    // An unknown function name and a negative turn are both refused, so a misspelt fault cannot
    // pass unnoticed if the result is checked.
    EXPECT_EQ(visasim_fail_call("viNothing", VI_ERROR_IO, 0), -1);
    EXPECT_EQ(visasim_fail_call("viScanf", VI_ERROR_IO, -1), -1);
}

TEST_F(Visa, AOneShotFaultTakesPrecedenceOverAnEveryCallFaultAndALaterOneReplaces) {
    ASSERT_EQ(visasim_fail_call("viClear", VI_ERROR_IO, 0), 0);
    ASSERT_EQ(visasim_fail_call("viClear", VI_ERROR_TMO, 2), 0);
    ASSERT_EQ(visasim_fail_call("viClear", VI_ERROR_CONN_LOST, 4), 0);
    ASSERT_EQ(visasim_fail_call("viClear", VI_ERROR_INV_OBJECT, 4), 0);  // replaces the one for the same call
    std::vector<ViStatus> statuses;
    // Call 1 gets the every-call fault, call 2 its own one-shot, call 3 the every-call fault
    // again, and call 4 the second of the two set for it. A one-shot is used up without disturbing
    // the every-call fault.
    for (int i = 0; i < 4; ++i) statuses.push_back(viClear(tds));
    EXPECT_EQ(statuses, (std::vector<ViStatus>{VI_ERROR_IO, VI_ERROR_TMO, VI_ERROR_IO, VI_ERROR_INV_OBJECT}));
    // An every-call fault set later replaces the earlier one instead of queueing behind it.
    ASSERT_EQ(visasim_fail_call("viClear", VI_ERROR_ALLOC, 0), 0);
    EXPECT_EQ(viClear(tds), VI_ERROR_ALLOC);
}

// Every VISA call can be made to fail by its name, and then fails with that status, logged, before any work.
TEST_F(Visa, EveryFunctionCanBeMadeToFail) {
    char text[256];
    ViFindList list = 0;
    ViUInt32 count = 0;
    ViSession out = 0;
    ViInt32 n = 0;
    struct Case {
        const char* function;
        std::function<ViStatus()> call;
    };
    const Case cases[] = {
        {"viOpenDefaultRM", [&] { return viOpenDefaultRM(&out); }},
        {"viFindRsrc", [&] { return viFindRsrc(rm, "USB?*INSTR", &list, &count, text); }},
        {"viOpen", [&] { return viOpen(rm, tds_resource, 0, 0, &out); }},
        {"viClose", [&] { return viClose(mso); }},
        {"viStatusDesc", [&] { return viStatusDesc(tds, VI_ERROR_TMO, text); }},
        {"viClear", [&] { return viClear(tds); }},
        {"viSetAttribute", [&] { return viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE); }},
        {"viFlush", [&] { return viFlush(tds, VI_WRITE_BUF); }},
        {"viPrintf", [&] { return viPrintf(tds, "*RST\n"); }},
        {"viQueryf", [&] { return viQueryf(tds, "*IDN?\n", "%t", text); }},
        {"viScanf", [&] { return viScanf(tds, "%ld", &n); }},
    };
    // Negative as a ViStatus, so the fault takes the place of the work. The value is none of the
    // named statuses, so it can only have come from the fault.
    const ViStatus failure = static_cast<ViStatus>(0xBFFF0F01);
    for (const Case& c : cases) {
        visasim_clear_logs();
        ASSERT_EQ(visasim_fail_call(c.function, failure, 0), 0) << c.function;
        EXPECT_EQ(c.call(), failure) << c.function;
        std::vector<std::string> lines = calls();
        ASSERT_EQ(lines.size(), 1u) << c.function;
        // The function's name is the part of a log line before the first space.
        EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), c.function);
        ViStatus logged = 0;
        ASSERT_EQ(visasim_call(0, nullptr, 0, nullptr, &logged), 0);
        EXPECT_EQ(logged, failure) << c.function;
        // Needed before the next row and for the end of the test: a fault left on viClear would
        // make the final viClear fail.
        visasim_clear_faults();
    }
    // Nothing reached an instrument, nor was anything closed.
    EXPECT_EQ(visasim_command_count(), 0u);
    // Succeeds only while mso is open, which shows that the failed viClose above did not close it.
    EXPECT_EQ(viClear(mso), VI_SUCCESS);
}

TEST_F(Visa, TheCallLogKeepsTheLatestCallsUpToItsCap) {
    const std::size_t cap = 100000;
    char text[256];
    for (std::size_t i = 0; i < cap + 2; ++i) viStatusDesc(static_cast<ViObject>(i), VI_SUCCESS, text);
    ASSERT_EQ(visasim_call_count(), cap);
    char line[128];
    std::size_t length = 0;
    ASSERT_EQ(visasim_call(0, line, sizeof line, &length, nullptr), 0);
    EXPECT_STREQ(line, "viStatusDesc vi=2 status=0");
    ASSERT_EQ(visasim_call(cap - 1, line, sizeof line, &length, nullptr), 0);
    EXPECT_STREQ(line, "viStatusDesc vi=100001 status=0");
    EXPECT_EQ(visasim_call(cap, line, sizeof line, &length, nullptr), -1);
}

TEST_F(Visa, OverrideReplacesTheNextReplyOnce) {
    // A binary block: '#', one digit of length, the length 3, then three data bytes. One of them
    // is zero, so the override has to carry its length and not stop at a terminator.
    const unsigned char bytes[] = {'#', '1', '3', 0x00, 0x7F, 0x80};  // no newline
    // The short form CURV? also matches the CURVE? sent below. The override waits until that query
    // comes, whatever other queries are answered first.
    ASSERT_EQ(visasim_override_reply("CURV?", bytes, sizeof bytes), 0);
    ASSERT_EQ(visasim_override_reply("*IDN?", reinterpret_cast<const unsigned char*>("FAKE\n"), 5), 0);
    char text[256];
    ASSERT_EQ(viQueryf(mso, "*IDN?\n", "%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "FAKE\n");  // the first instrument to answer the query takes it
    ASSERT_EQ(viQueryf(mso, "*IDN?\n", "%t", text), VI_SUCCESS);
    EXPECT_EQ(std::strncmp(text, "AGILENT", 7), 0);

    ASSERT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_SUCCESS);
    // Holds the room in data on the way in and the number of data bytes on the way out, so 8
    // becomes 3. The block's header is not delivered, but it does appear in the logged reply.
    ViInt32 count = 8;
    unsigned char data[8];
    ASSERT_EQ(viQueryf(tds, "CURVE?\n", "%#b", &count, data), VI_SUCCESS);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(data[2], 0x80);
    ASSERT_GE(visasim_command_count(), 1u);
    EXPECT_EQ(reply(visasim_command_count() - 1), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

TEST_F(Visa, NeverReplyTimesOut) {
    ASSERT_EQ(visasim_never_reply("*IDN?"), 0);
    char text[256];
    EXPECT_EQ(viQueryf(tds, "*IDN?\n", "%t", text), VI_ERROR_TMO);
    // The silence covers one query only; the next is answered as usual.
    EXPECT_EQ(viQueryf(tds, "*IDN?\n", "%t", text), VI_SUCCESS);
}

TEST_F(Visa, LargeRepliesPassWhole) {
    // The header announces six digits of length, 065536, followed by that many bytes and a line
    // feed. The \n in the read format takes the line feed.
    std::string big = "#6065536" + std::string(65536, '\x55') + "\n";
    ASSERT_EQ(visasim_override_reply(":WAV:DATA?", reinterpret_cast<const unsigned char*>(big.data()), big.size()), 0);
    std::vector<unsigned char> data(70000);
    ViInt32 count = static_cast<ViInt32>(data.size());
    ASSERT_EQ(viQueryf(mso, ":WAVEFORM:DATA?\n", "%#b\n", &count, data.data()), VI_SUCCESS);
    EXPECT_EQ(count, 65536);
    EXPECT_EQ(data[65535], 0x55);
}

TEST_F(Visa, ControlQueryBypassesLogsAndOverrides) {
    ASSERT_EQ(visasim_override_reply("*IDN?", reinterpret_cast<const unsigned char*>("FAKE\n"), 5), 0);
    EXPECT_EQ(direct(tds_resource, "*IDN?"), "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01");
    EXPECT_EQ(visasim_command_count(), 0u);
    EXPECT_EQ(visasim_call_count(), 0u);
    EXPECT_EQ(direct(tds_resource, "*RST"), "<none>");
    EXPECT_EQ(visasim_query("USB0::nothing", "*IDN?", nullptr, 0, nullptr), -1);
}

// Result -1 means an unknown model or an unusable serial; a ':' would clash with the separators of
// the resource name. Result -2 means the name is already on the bus, as C010001 is from the start,
// and -3 that the buffer is too small for the name, here 31 characters.
TEST_F(Visa, AttachRefusals) {
    char name[128];
    EXPECT_EQ(visasim_attach("TDS3000", "X1", name, sizeof name), -1);
    EXPECT_EQ(visasim_attach("TDS2012", "", name, sizeof name), -1);
    EXPECT_EQ(visasim_attach("TDS2012", "A:B", name, sizeof name), -1);
    EXPECT_EQ(visasim_attach("TDS2012", "C010001", name, sizeof name), -2);
    EXPECT_EQ(visasim_attach("TDS2012", "C9", name, 10), -3);
}

TEST_F(Visa, ResetClosesEverySessionAndNeverReusesHandles) {
    visasim_reset();
    EXPECT_EQ(viPrintf(tds, "*RST\n"), VI_ERROR_INV_OBJECT);
    ViSession again = 0;
    ASSERT_EQ(viOpenDefaultRM(&again), VI_SUCCESS);
    // mso was the last session opened, and so the highest handle before the reset. The numbering
    // goes on from there, so a handle kept from before a reset can never reach a new session.
    EXPECT_GT(again, mso);
}

// The dialogue of the TDS2012 bridge's curve transfer, the way the bridge performs it.
TEST_F(Visa, CurveTransferDialogue) {
    ASSERT_EQ(viPrintf(tds, "HEADER OFF\n"), VI_SUCCESS);
    // Refused, as the write buffer does not support this mode, so the status is not checked and
    // sending still depends on each newline. The same call for the read buffer takes effect, and
    // the byte-by-byte reading below relies on it.
    viSetAttribute(tds, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE);
    viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);
    ViInt32 samples = 0;
    ASSERT_EQ(viQueryf(tds, "HORIZONTAL:RECORDLENGTH?\n", "%ld", &samples), VI_SUCCESS);
    ASSERT_EQ(samples, 2500);
    ASSERT_EQ(viPrintf(tds, "SELECT:CH2 ON\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "DATA:SOURCE CH2\n"), VI_SUCCESS);
    ASSERT_EQ(viFlush(tds, 6), VI_SUCCESS);
    // WIDTH follows the ';' and so still belongs to DATA. One byte per sample makes the 2500
    // samples a block of exactly 2500 bytes.
    ASSERT_EQ(viPrintf(tds, "DATA:ENCDG RIBINARY;WIDTH 1\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(tds, "DATA:START 1;DATA:STOP 2500\n"), VI_SUCCESS);
    float yoffset = 0, ymult = 0;
    ASSERT_EQ(viQueryf(tds, "WFMPRE:YOFF?\n", "%f", &yoffset), VI_SUCCESS);
    ASSERT_EQ(viQueryf(tds, "WFMPRE:YMULT?\n", "%f", &ymult), VI_SUCCESS);
    EXPECT_FLOAT_EQ(yoffset, -50.0f);
    EXPECT_FLOAT_EQ(ymult, 0.02f);
    ASSERT_EQ(viPrintf(tds, "CURVE?\n"), VI_SUCCESS);
    // Drops the line feed that %f left over from the YMULT reply, which %c would otherwise take
    // for the first byte of the block. The curve itself is not lost, since it has not yet been
    // read into the buffer.
    ASSERT_EQ(viFlush(tds, 6), VI_SUCCESS);
    viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);
    char c = 0;
    ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS);
    ASSERT_EQ(c, '#');
    ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS);
    // The block opens with "#42500": the 4 is the number of length digits that follow, hence the
    // four reads below.
    ASSERT_EQ(c, '4');
    std::string length;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS);
        length += c;
    }
    EXPECT_EQ(length, "2500");
    double low = 1e9, high = -1e9;
    for (int i = 0; i < samples; ++i) {
        ASSERT_EQ(viScanf(tds, "%c", &c), VI_SUCCESS) << i;
        // The samples are signed bytes, and plain char may be unsigned, hence the cast. With
        // offset -50 and step 0.02, byte -50 gives 0 V and byte 10 gives (10 + 50) * 0.02 = 1.2 V.
        double v = (static_cast<signed char>(c) - yoffset) * ymult;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Channel 2 carries a square wave from 0 V to 1.2 V.
    EXPECT_NEAR(low, 0.0, 0.05);
    EXPECT_NEAR(high, 1.2, 0.05);
    ASSERT_EQ(viFlush(tds, 6), VI_SUCCESS);
    EXPECT_EQ(viScanf(tds, "%c", &c), VI_ERROR_TMO);  // the line feed was dropped with the rest
}

// The dialogue of the MSO7104 bridge's waveform transfer.
TEST_F(Visa, WaveformTransferDialogue) {
    char text[256];
    ASSERT_EQ(viQueryf(mso, "*IDN?\n", "%t", text), VI_SUCCESS);
    ASSERT_EQ(viClear(mso), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, "*RST\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, ":AUTOSCALE\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, ":ACQUIRE:COMPLETE 100\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, ":WAVEFORM:SOURCE CHAN3\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, ":WAVEFORM:POINTS 1000\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, ":WAVEFORM:FORMAT BYTE\n"), VI_SUCCESS);
    ASSERT_EQ(viPrintf(mso, "DIGITIZE CHAN3\n"), VI_SUCCESS);
    double preamble[10];
    // Reads ten comma-separated numbers, so the array must hold ten. Entry 2 is the number of
    // points; entries 7, 8 and 9 scale the samples below.
    ASSERT_EQ(viQueryf(mso, ":WAVEFORM:PREAMBLE?\n", "%,10lf\n", preamble), VI_SUCCESS);
    EXPECT_EQ(preamble[2], 1000);
    ASSERT_EQ(viPrintf(mso, ":WAVEFORM:DATA?\n"), VI_SUCCESS);
    std::vector<unsigned char> data(1001);
    // One more than the 1000 points asked for, so a block that is too long would show in the
    // returned size instead of being cut to the expected number.
    ViInt32 size = 1001;
    ASSERT_EQ(viScanf(mso, "%#b\n", &size, data.data()), VI_SUCCESS);
    ASSERT_EQ(size, 1000);
    double low = 1e9, high = -1e9;
    for (int i = 0; i < size; ++i) {
        // These samples are unsigned bytes, unlike those of the TDS. The reference in entry 9 is
        // subtracted first, then the step in entry 7 applied, then the origin in entry 8 added.
        double v = (data[i] - preamble[9]) * preamble[7] + preamble[8];
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Channel 3 carries a triangle of 0.8 V amplitude.
    EXPECT_NEAR(low, -0.8, 0.05);
    EXPECT_NEAR(high, 0.8, 0.05);
}
