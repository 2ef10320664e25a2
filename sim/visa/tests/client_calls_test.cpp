// The VISA calls that clients other than the bridges make (vicalls.h), through the library's own entry
// points: find lists, resource parsing, access modes, attributes, basic and buffered I/O, the status byte,
// locks between sessions, the va_list calls, and faults injected into each of them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../../calls/visa_client_calls.h"
#include "visasim.h"

namespace {

// Tests of the simulated VISA library that drive it only through its public calls and judge each
// by its status, its outputs and two logs: one line for each call made, and the commands that
// reached the instruments. A fixture resets the simulator and opens a resource manager and one
// session on each of two instruments; many tests then run a table of cases through one loop. Both
// logs and all locks are shared by every session, so a test clears the logs just before the call
// it checks, and opens a fresh session where a setting must not carry over to the next case.
const char* const tds_resource = "USB0::0x0699::0x0368::C010001::INSTR";
const char* const mso_resource = "USB0::0x0957::0x175D::MY47000001::INSTR";
// The whole reply to *IDN?, 47 bytes with its newline. Tests cut it by position: bytes 0 to 9 are
// "TEKTRONIX," and the comma is byte 9, so a change here moves the pieces they expect.
const char* const tds_identity = "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n";
// A filler put into outputs before a call. Finding it afterwards means the call did not write,
// which a starting value of 0 could not tell apart from a written zero.
const ViUInt32 untouched = 0xA5A5A5A5u;

// Copies the command log in order of arrival, for both instruments together. An entry holds the
// command without its ending newline: "*CLS\n" sent is "*CLS" here.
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

// Gives the newest line of the call log, so it has to be read before another VISA call is made. An
// empty log gives "", which also keeps n - 1 from wrapping round.
std::string last_call() {
    std::size_t n = visasim_call_count();
    if (n == 0) return "";
    char line[512];
    std::size_t length = 0;
    visasim_call(n - 1, line, sizeof line, &length, nullptr);
    // The reported length is held to the size of the array, so a longer line cannot make the
    // string read past it.
    return std::string(line, length < sizeof line ? length : sizeof line);
}

// Lets a test write plain arguments where viVPrintf wants a va_list. The list is built and ended
// here, around the one call that consumes it.
ViStatus vprintf_of(ViSession vi, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = viVPrintf(vi, format, args);
    va_end(args);
    return status;
}

// The same for viVScanf, whose list holds pointers that the call fills, so they must match the
// format's conversions in type and order.
ViStatus vscanf_of(ViSession vi, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = viVScanf(vi, format, args);
    va_end(args);
    return status;
}

// One list serves both formats: the write format takes its arguments first and the read format
// goes on from there. With "%s\n" and "%ld", the caller passes the string and then the pointer.
// va_start names read_format because it is the last named parameter.
ViStatus vqueryf_of(ViSession vi, const char* write_format, const char* read_format, ...) {
    va_list args;
    va_start(args, read_format);
    ViStatus status = viVQueryf(vi, write_format, read_format, args);
    va_end(args);
    return status;
}

// What one read gave, bytes and status as one value, so that a single EXPECT_EQ checks both and a
// whole sequence of reads can be compared as a vector.
struct Piece {
    std::string bytes;
    ViStatus status;
    bool operator==(const Piece& o) const { return bytes == o.bytes && status == o.status; }
};

// Lets googletest print a failed comparison readably. It has to stand in the same namespace as
// Piece to be found by argument-dependent lookup. std::hex stays set on a stream, hence the
// std::dec at the end.
std::ostream& operator<<(std::ostream& out, const Piece& p) {
    return out << "\"" << p.bytes << "\" 0x" << std::hex << static_cast<unsigned>(p.status) << std::dec;
}

// Common start of the tests: rm is the resource manager both sessions were opened from, and tds
// and mso are sessions on different instruments, so a lock or setting on one can be checked not to
// touch the other.
struct Client : ::testing::Test {
    ViSession rm = 0;
    ViSession tds = 0;
    ViSession mso = 0;

    void SetUp() override {
        visasim_reset();
        // A short timeout keeps the tests that expect VI_ERROR_TMO quick. A session reads it back
        // as its VI_ATTR_TMO_VALUE, and the attribute test relies on the 50.
        visasim_set_timeout(50);
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
        ASSERT_EQ(viOpen(rm, tds_resource, VI_NO_LOCK, 0, &tds), VI_SUCCESS);
        ASSERT_EQ(viOpen(rm, mso_resource, VI_NO_LOCK, 0, &mso), VI_SUCCESS);
        // The opens above are logged calls too; without this they would be counted with a test's
        // own.
        visasim_clear_logs();
    }
    // Tests leave sessions open, locks held and an instrument detached, and rely on this reset to
    // keep that from the next test.
    void TearDown() override { visasim_reset(); }

    // Opens a further session on the same instrument as tds, for tests of locks or of fresh
    // settings. It uses EXPECT because googletest's ASSERT macros can only stand in a function
    // that returns void; a failed open is reported and the handle comes back as it was left.
    ViSession open_tds() {
        ViSession vi = 0;
        EXPECT_EQ(viOpen(rm, tds_resource, VI_NO_LOCK, 0, &vi), VI_SUCCESS);
        return vi;
    }

    // Sends the text's bytes without a terminator. The count starts as the filler, so a viWrite
    // that leaves its count unwritten shows up in the tests that look at it.
    static ViStatus write(ViSession vi, const std::string& text, ViUInt32* count = nullptr) {
        ViUInt32 done = untouched;
        ViStatus status =
            viWrite(vi, reinterpret_cast<const ViByte*>(text.data()), static_cast<ViUInt32>(text.size()), &done);
        if (count != nullptr) *count = done;
        return status;
    }

    // Makes one read and packs bytes and status into a Piece. viRead and viBufRead share a
    // signature, so the last parameter chooses between the instrument and the formatted read
    // buffer.
    static Piece read(ViSession vi, ViUInt32 count, ViUInt32* returned = nullptr,
                      ViStatus (*call)(ViSession, ViByte*, ViUInt32, ViUInt32*) = viRead) {
        std::vector<ViByte> buf(count + 1);
        ViUInt32 done = untouched;
        ViStatus status = call(vi, buf.data(), count, &done);
        if (returned != nullptr) *returned = done;
        // If the count was left as the filler, or claims more than was asked, no bytes are taken
        // from the buffer. The caller's check of count or bytes then fails instead of the string
        // reading out of range.
        std::size_t n = done <= count ? done : 0;
        return {std::string(reinterpret_cast<char*>(buf.data()), n), status};
    }
};

}  // namespace

// The count covers the whole list and the first match comes with viFindRsrc itself, so with two
// instruments just one viFindNext succeeds. After that it tries the wrong kinds of handle.
TEST_F(Client, FindNextWalksTheListToItsEndAndEveryOtherHandleIsRefused) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(rm, "?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc, tds_resource);
    ASSERT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_STREQ(desc, mso_resource);
    // Twice, because the end must be a lasting state: a second call past it neither wraps round to
    // the first match nor gives another error. "stale" shows that the description is emptied by
    // the call.
    for (int i = 0; i < 2; ++i) {
        std::strcpy(desc, "stale");
        EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
        EXPECT_STREQ(desc, "");
    }
    // The list is already at its end here, so this status also shows that the null buffer is
    // noticed before the end of the list.
    EXPECT_EQ(viFindNext(list, nullptr), VI_ERROR_USER_BUF);
    // A live handle of another kind gives "operation not supported"; a handle that has been
    // closed, as further down, gives "invalid object".
    EXPECT_EQ(viFindNext(tds, desc), VI_ERROR_NSUP_OPER);
    EXPECT_EQ(viFindNext(rm, desc), VI_ERROR_NSUP_OPER);
    ViUInt32 value = 0;
    EXPECT_EQ(viGetAttribute(list, VI_ATTR_TMO_VALUE, &value), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viClose(list), VI_SUCCESS);
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_INV_OBJECT);
    // A list lives no longer than its resource manager.
    ViFindList other = 0;
    // Count and description may both be null when only the list is wanted.
    ASSERT_EQ(viFindRsrc(rm, "?*", &other, nullptr, nullptr), VI_SUCCESS);
    ASSERT_EQ(viClose(rm), VI_SUCCESS);
    EXPECT_EQ(viFindNext(other, desc), VI_ERROR_INV_OBJECT);
}

// Runs each name through both parse calls, which must agree on status, type and board. Only the
// extended one gives the class, the expanded name and the alias.
TEST_F(Client, ParseRsrcGivesTypeBoardClassAndTheExpandedName) {
    struct Case {
        const char* name;
        ViStatus status;
        ViUInt16 board;
        const char* expanded;
    };
    // The accepted spellings all expand to one canonical name: decimal 1689 and 872 are 0x0699 and
    // 0x0368, letter case does not matter, a missing board number means 0 and a missing class
    // means INSTR. A well-formed name with no instrument behind it is "not found", while one of
    // the wrong shape, or of an interface other than USB, is an invalid name.
    const Case cases[] = {
        {tds_resource, VI_SUCCESS, 0, tds_resource},
        {"usb0::1689::872::c010001::instr", VI_SUCCESS, 0, tds_resource},
        {"USB::0x0957::0x175D::MY47000001::INSTR", VI_SUCCESS, 0, mso_resource},
        {"USB0::0x0957::0x175D::MY47000001", VI_SUCCESS, 0, mso_resource},
        {"USB1::0x0699::0x0368::C010001::INSTR", VI_ERROR_RSRC_NFOUND, 0, ""},
        {"USB0::0x0699::0x0368::C999999::INSTR", VI_ERROR_RSRC_NFOUND, 0, ""},
        {"USB0::0x0699::C010001::INSTR", VI_ERROR_INV_RSRC_NAME, 0, ""},
        {"GPIB0::5::INSTR", VI_ERROR_INV_RSRC_NAME, 0, ""},
        {"", VI_ERROR_INV_RSRC_NAME, 0, ""},
        {nullptr, VI_ERROR_INV_RSRC_NAME, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        // 99 is neither the USB type nor a board in the table, so a board that reads 0 afterwards
        // was really written.
        ViUInt16 type = 99, board = 99, plain_type = 99, plain_board = 99;
        char rsrc_class[256] = "x", expanded[256] = "x", alias[256] = "x";
        EXPECT_EQ(viParseRsrcEx(rm, c.name, &type, &board, rsrc_class, expanded, alias), c.status);
        EXPECT_EQ(viParseRsrc(rm, c.name, &plain_type, &plain_board), c.status);
        // The outputs are checked for names that parse; for the others the table's board and
        // expanded name are placeholders.
        if (c.status != VI_SUCCESS) continue;
        EXPECT_EQ(type, VI_INTF_USB);
        EXPECT_EQ(board, c.board);
        EXPECT_EQ(plain_type, VI_INTF_USB);
        EXPECT_EQ(plain_board, c.board);
        EXPECT_STREQ(rsrc_class, "INSTR");
        EXPECT_STREQ(expanded, c.expanded);
        EXPECT_STREQ(alias, "");
    }
    // The outputs a caller does not want may be null; only a resource manager parses.
    EXPECT_EQ(viParseRsrcEx(rm, tds_resource, nullptr, nullptr, nullptr, nullptr, nullptr), VI_SUCCESS);
    // A live session that is no resource manager and a handle that is no object at all are told
    // apart by their statuses.
    EXPECT_EQ(viParseRsrc(tds, tds_resource, nullptr, nullptr), VI_ERROR_NSUP_OPER);
    EXPECT_EQ(viParseRsrc(0, tds_resource, nullptr, nullptr), VI_ERROR_INV_OBJECT);
}

// Opens a second session in each mode and looks at the result from the first one, because the lock
// belongs to the instrument and not to the session that took it.
TEST_F(Client, OpenAccessModes) {
    struct Case {
        ViAccessMode mode;
        ViStatus status;
        ViAccessMode lock_state;
    };
    // VI_LOAD_CONFIG is a flag that may stand alone or beside a lock, and takes no lock itself.
    // Exclusive and shared together contradict each other, and 8 is outside the defined bits; both
    // are refused and leave the instrument unlocked.
    const Case cases[] = {
        {VI_NO_LOCK, VI_SUCCESS, VI_NO_LOCK},
        {VI_LOAD_CONFIG, VI_SUCCESS, VI_NO_LOCK},
        {VI_EXCLUSIVE_LOCK, VI_SUCCESS, VI_EXCLUSIVE_LOCK},
        {VI_SHARED_LOCK | VI_LOAD_CONFIG, VI_SUCCESS, VI_SHARED_LOCK},
        {VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK, VI_ERROR_INV_ACC_MODE, VI_NO_LOCK},
        {8, VI_ERROR_INV_ACC_MODE, VI_NO_LOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ViSession vi = untouched;
        ASSERT_EQ(viOpen(rm, mso_resource, c.mode, 0, &vi), c.status);
        ViAccessMode state = 99;
        // Read through mso, not vi: the lock state is visible to every session on the instrument,
        // and vi is no session at all when the open was refused.
        ASSERT_EQ(viGetAttribute(mso, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
        EXPECT_EQ(state, c.lock_state);
        // A lock taken at open keeps the session opened earlier out.
        EXPECT_EQ(viClear(mso), c.lock_state == VI_NO_LOCK ? VI_SUCCESS : VI_ERROR_RSRC_LOCKED);
        if (c.status != VI_SUCCESS) {
            // A refused open must not write the handle, or a caller could go on to use a session
            // that was never opened.
            EXPECT_EQ(vi, untouched);
            continue;
        }
        EXPECT_EQ(viClear(vi), VI_SUCCESS);
        // Closing gives the lock back. The next case needs that, since it expects its own lock
        // state and nothing of this one's.
        ASSERT_EQ(viClose(vi), VI_SUCCESS);
    }
}

// One session holds the exclusive lock while others try to open with a lock of either kind. The
// timeout of viOpen bounds the wait for the lock.
TEST_F(Client, OpeningWithALockThatAnotherSessionHoldsWaitsItsTimeoutAndOpensNothing) {
    ASSERT_EQ(viLock(tds, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    for (ViAccessMode mode : {VI_EXCLUSIVE_LOCK, VI_SHARED_LOCK}) {
        ViSession vi = untouched;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(viOpen(rm, tds_resource, mode, 150, &vi), VI_ERROR_RSRC_LOCKED);
        // Ten milliseconds short of the 150 asked, to allow for the grain of clocks and timers.
        // There is no upper bound, so a busy machine cannot fail the test.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
        EXPECT_EQ(vi, untouched);
    }
    // Without a lock the open succeeds; the session it gives is kept out all the same.
    ViSession vi = open_tds();
    EXPECT_EQ(viClear(vi), VI_ERROR_RSRC_LOCKED);
    ASSERT_EQ(viUnlock(tds), VI_SUCCESS);
    // The handle opened while the lock was held works as soon as it is gone, with no need to open
    // again.
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
}

// Every attribute a client reads writes exactly its own type's width, and nothing beyond.
TEST_F(Client, EveryAttributeWritesItsOwnWidth) {
    // The width is that of the attribute's own type, so a client that passes a variable of just
    // that type must have nothing next to it overwritten.
    struct Case {
        ViAttr attr;
        std::size_t width;  // 0: a text
    };
    const Case cases[] = {
        {VI_ATTR_TMO_VALUE, 4},       {VI_ATTR_TERMCHAR, 1},         {VI_ATTR_TERMCHAR_EN, 2},
        {VI_ATTR_SEND_END_EN, 2},     {VI_ATTR_SUPPRESS_END_EN, 2},  {VI_ATTR_IO_PROT, 2},
        {VI_ATTR_RD_BUF_OPER_MODE, 2}, {VI_ATTR_WR_BUF_OPER_MODE, 2}, {VI_ATTR_RD_BUF_SIZE, 4},
        {VI_ATTR_WR_BUF_SIZE, 4},     {VI_ATTR_RSRC_LOCK_STATE, 4},  {VI_ATTR_MANF_ID, 2},
        {VI_ATTR_MODEL_CODE, 2},      {VI_ATTR_INTF_TYPE, 2},        {VI_ATTR_INTF_NUM, 2},
        {VI_ATTR_4882_COMPLIANT, 2},  {VI_ATTR_USB_INTFC_NUM, 2},    {VI_ATTR_RSRC_SPEC_VERSION, 4},
        {VI_ATTR_RSRC_IMPL_VERSION, 4}, {VI_ATTR_RSRC_MANF_ID, 2},   {VI_ATTR_RSRC_CLASS, 0},
        {VI_ATTR_RSRC_NAME, 0},       {VI_ATTR_MANF_NAME, 0},        {VI_ATTR_MODEL_NAME, 0},
        {VI_ATTR_USB_SERIAL_NUM, 0},  {VI_ATTR_RSRC_MANF_NAME, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.attr);
        // 256 bytes for the longest text allowed, and 44 more that must keep their fill. The fill
        // is not zero, so a terminator found in it can only have come from the call.
        unsigned char value[300];
        std::memset(value, 0xEE, sizeof value);
        ASSERT_EQ(viGetAttribute(tds, c.attr, value), VI_SUCCESS);
        std::size_t width = c.width;
        if (width == 0) {
            const void* nul = std::memchr(value, '\0', 256);
            ASSERT_NE(nul, nullptr) << "a text is terminated within 256 bytes";
            // The terminator belongs to what the call may write, hence the + 1. The check that
            // follows therefore demands at least one character before it.
            width = static_cast<const unsigned char*>(nul) - value + 1;
            EXPECT_GT(width, 1u);
        }
        for (std::size_t i = width; i < sizeof value; ++i) ASSERT_EQ(value[i], 0xEE) << "byte " << i;
    }
    // An array of exactly two bytes, as a client would give. Copying it into a ViUInt16 then reads
    // the value without assuming that the array is aligned for one.
    unsigned char manufacturer[2];
    ASSERT_EQ(viGetAttribute(mso, VI_ATTR_MANF_ID, manufacturer), VI_SUCCESS);
    ViUInt16 id = 0;
    std::memcpy(&id, manufacturer, 2);
    EXPECT_EQ(id, 0x0957);
}

// Each case sets one attribute on a session of its own and reads it back. For a refused or
// read-only attribute the last column is therefore the value a new session starts with.
TEST_F(Client, SetAttributeKeepsGoodValuesAndRefusesTheRestUnchanged) {
    struct Case {
        ViAttr attr;
        ViAttrState value;
        ViStatus status;
        ViUInt32 after;  // what the attribute reads afterwards
    };
    // VI_TMO_INFINITE - 1 is the largest finite timeout and must not be taken for the infinite
    // one. The buffer modes are not symmetrical: VI_FLUSH_DISABLE is for the read buffer only and
    // VI_FLUSH_WHEN_FULL for the write buffer only. 0x100 is the first value that no longer fits
    // the one-byte termination character.
    const Case cases[] = {
        {VI_ATTR_TMO_VALUE, 1234, VI_SUCCESS, 1234},
        {VI_ATTR_TMO_VALUE, VI_TMO_INFINITE, VI_SUCCESS, VI_TMO_INFINITE},
        {VI_ATTR_TMO_VALUE, 0, VI_SUCCESS, 0},
        {VI_ATTR_TMO_VALUE, VI_TMO_INFINITE - 1, VI_SUCCESS, VI_TMO_INFINITE - 1},
        {VI_ATTR_TERMCHAR, ';', VI_SUCCESS, ';'},
        {VI_ATTR_TERMCHAR, 0x100, VI_ERROR_NSUP_ATTR_STATE, 0x0A},
        {VI_ATTR_TERMCHAR_EN, VI_TRUE, VI_SUCCESS, VI_TRUE},
        {VI_ATTR_TERMCHAR_EN, 2, VI_ERROR_NSUP_ATTR_STATE, VI_FALSE},
        {VI_ATTR_SEND_END_EN, VI_FALSE, VI_SUCCESS, VI_FALSE},
        {VI_ATTR_SUPPRESS_END_EN, VI_TRUE, VI_SUCCESS, VI_TRUE},
        {VI_ATTR_IO_PROT, VI_PROT_USBTMC_VENDOR, VI_SUCCESS, VI_PROT_USBTMC_VENDOR},
        {VI_ATTR_IO_PROT, 9, VI_ERROR_NSUP_ATTR_STATE, VI_PROT_NORMAL},
        {VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE, VI_SUCCESS, VI_FLUSH_DISABLE},
        {VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL, VI_ERROR_NSUP_ATTR_STATE, VI_FLUSH_ON_ACCESS},
        {VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS, VI_SUCCESS, VI_FLUSH_ON_ACCESS},
        {VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE, VI_ERROR_NSUP_ATTR_STATE, VI_FLUSH_WHEN_FULL},
        {VI_ATTR_RD_BUF_SIZE, 10, VI_ERROR_ATTR_READONLY, 4096},
        {VI_ATTR_MANF_ID, 1, VI_ERROR_ATTR_READONLY, 0x0699},
        {VI_ATTR_MODEL_CODE, 1, VI_ERROR_ATTR_READONLY, 0x0368},
        {VI_ATTR_INTF_TYPE, 1, VI_ERROR_ATTR_READONLY, VI_INTF_USB},
        {VI_ATTR_INTF_NUM, 1, VI_ERROR_ATTR_READONLY, 0},
        {VI_ATTR_RSRC_LOCK_STATE, VI_EXCLUSIVE_LOCK, VI_ERROR_ATTR_READONLY, VI_NO_LOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.attr << " = " << c.value);
        ViSession vi = open_tds();
        EXPECT_EQ(viSetAttribute(vi, c.attr, c.value), c.status);
        // Starting from 0 matters: a one- or two-byte attribute fills only the low bytes, and the
        // rest must be zero for the comparison to hold.
        ViUInt32 after = 0;  // every attribute here is at most four bytes wide, little-endian on every target
        ASSERT_EQ(viGetAttribute(vi, c.attr, &after), VI_SUCCESS);
        EXPECT_EQ(after, c.after);
        ASSERT_EQ(viClose(vi), VI_SUCCESS);
    }
    // Where ViAttrState is wider than the 32-bit timeout (x86-64), a value beyond it is refused, not cut to its
    // low half: not 0, 1234 or VI_TMO_INFINITE.
    if (sizeof(ViAttrState) > sizeof(ViUInt32)) {
        // Each value has low 32 bits that would be a valid timeout alone. 2^32 + 1234, for one, is
        // 0x1000004D2, and cut to its low half it would quietly become 1234. Where ViAttrState has
        // 32 bits the cast below would do that cutting before the call, which is why this block is
        // skipped there.
        const std::uint64_t wide[] = {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 1234,
                                      (std::uint64_t{1} << 32) + VI_TMO_INFINITE, ~std::uint64_t{0},
                                      std::uint64_t{1} << 63};
        for (std::uint64_t value : wide) {
            SCOPED_TRACE(::testing::Message() << std::hex << value);
            ViSession vi = open_tds();
            // 777 differs from the default 50 and from every low half in the list, so reading it
            // back rules out both a reset and a cut value.
            ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 777), VI_SUCCESS);
            EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, static_cast<ViAttrState>(value)), VI_ERROR_NSUP_ATTR_STATE);
            ViUInt32 after = 0;
            ASSERT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &after), VI_SUCCESS);
            EXPECT_EQ(after, 777u) << "a refused value changes nothing";
            ASSERT_EQ(viClose(vi), VI_SUCCESS);
        }
    }
    // Texts are read-only; an attribute the library does not know is refused both ways; the settings of one
    // session are its own.
    for (ViAttr attr :
         {VI_ATTR_RSRC_NAME, VI_ATTR_RSRC_CLASS, VI_ATTR_MANF_NAME, VI_ATTR_MODEL_NAME, VI_ATTR_USB_SERIAL_NUM})
        EXPECT_EQ(viSetAttribute(tds, attr, 0), VI_ERROR_ATTR_READONLY);
    const ViAttr gpib_address = 0x3FFF0172u;
    ViUInt32 value = untouched;
    EXPECT_EQ(viSetAttribute(tds, gpib_address, 1), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viGetAttribute(tds, gpib_address, &value), VI_ERROR_NSUP_ATTR);
    // A refused read leaves the caller's variable alone.
    EXPECT_EQ(value, untouched);
    EXPECT_EQ(viGetAttribute(tds, VI_ATTR_TMO_VALUE, nullptr), VI_ERROR_USER_BUF);
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_TMO_VALUE, 777), VI_SUCCESS);
    ASSERT_EQ(viGetAttribute(mso, VI_ATTR_TMO_VALUE, &value), VI_SUCCESS);
    // mso still has the fixture's timeout although tds has just been set to 777.
    EXPECT_EQ(value, 50u);
}

// Basic-I/O reads through the session: END, the termination character, the count, suppressed END and the
// timeout, each piece with its status and the count returned on every path.
TEST_F(Client, ReadsEndAtEndTermCharCountOrTimeout) {
    // One case is a single *IDN? followed by one read for each entry of counts, and pieces gives
    // what each of those reads must return, in the same order.
    struct Case {
        const char* name;
        bool termchar_enabled;
        char termchar;
        bool suppress_end;
        std::vector<ViUInt32> counts;
        std::vector<Piece> pieces;
    };
    const std::string id = tds_identity;
    // In the three-read case the first read stops at the comma after 10 bytes although 100 were
    // asked, the second takes just its 4 bytes, "TDS ", and the third stops at the next comma. The
    // character that ends a read is part of what it returns. With END suppressed the reply is
    // still delivered, but the status is a timeout, because the read goes on waiting for more.
    const Case cases[] = {
        {"END", false, '\n', false, {100}, {{id, VI_SUCCESS}}},
        {"count exactly the message", false, '\n', false, {static_cast<ViUInt32>(id.size())}, {{id, VI_SUCCESS}}},
        {"count short of the message, then the rest", false, '\n', false, {10, 100},
         {{id.substr(0, 10), VI_SUCCESS_MAX_CNT}, {id.substr(10), VI_SUCCESS}}},
        {"termination character disabled", false, ',', false, {100}, {{id, VI_SUCCESS}}},
        {"termination character", true, ',', false, {100, 4, 100},
         {{"TEKTRONIX,", VI_SUCCESS_TERM_CHAR}, {"TDS ", VI_SUCCESS_MAX_CNT}, {"2012,", VI_SUCCESS_TERM_CHAR}}},
        {"suppressed END waits past the message", false, '\n', true, {100}, {{id, VI_ERROR_TMO}}},
        {"suppressed END, the newline as termination character", true, '\n', true, {100}, {{id, VI_SUCCESS_TERM_CHAR}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three-read case leaves 28 bytes of its reply unread. A new session for each case,
        // and the close at the end, keep them and the settings out of the next one.
        ViSession vi = open_tds();
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, c.termchar_enabled), VI_SUCCESS);
        // Through unsigned char, so that a character above 127 would not be sign-extended into a
        // value beyond one byte, which the attribute refuses.
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, static_cast<unsigned char>(c.termchar)), VI_SUCCESS);
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_SUPPRESS_END_EN, c.suppress_end), VI_SUCCESS);
        ViUInt32 written = 0;
        ASSERT_EQ(write(vi, "*IDN?\n", &written), VI_SUCCESS);
        EXPECT_EQ(written, 6u);
        std::vector<Piece> pieces;
        for (ViUInt32 count : c.counts) {
            ViUInt32 returned = 0;
            pieces.push_back(read(vi, count, &returned));
            // Holds for a timeout too: the count tells the bytes that did arrive, so a caller can
            // use a partial reply.
            EXPECT_EQ(returned, pieces.back().bytes.size());
        }
        EXPECT_EQ(pieces, c.pieces);
        ASSERT_EQ(viClose(vi), VI_SUCCESS);
    }
}

// A failed transfer must still report how much was moved, here 0. The filler is put back before
// each call, so that the zero is that call's own and not left from the one before.
TEST_F(Client, ReadAndWriteCountsOnTheirFailurePaths) {
    ViUInt32 count = untouched;
    EXPECT_EQ(read(tds, 10, &count), (Piece{"", VI_ERROR_TMO})) << "nothing asked";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(viRead(tds, nullptr, 10, &count), VI_ERROR_USER_BUF);
    EXPECT_EQ(viRead(tds, nullptr, 10, nullptr), VI_ERROR_USER_BUF);
    ViSession other = open_tds();
    ASSERT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    count = untouched;
    EXPECT_EQ(write(tds, "*IDN?\n", &count), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(count, 0u);
    count = untouched;
    EXPECT_EQ(read(tds, 10, &count).status, VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(viUnlock(other), VI_SUCCESS);
    // The other session has unlocked first, so the status that follows can only come from the lost
    // connection. tds is of no use after this, and the rest of the test works on mso.
    ASSERT_EQ(visasim_detach(tds_resource), 1);
    count = untouched;
    EXPECT_EQ(write(tds, "*IDN?\n", &count), VI_ERROR_CONN_LOST);
    EXPECT_EQ(count, 0u);
    // A null count is allowed on every path.
    EXPECT_EQ(viWrite(mso, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, nullptr), VI_SUCCESS);
    ViByte buf[200];
    // The reply to the write just above; without it this read would time out.
    EXPECT_EQ(viRead(mso, buf, sizeof buf, nullptr), VI_SUCCESS);
}

// END, not the call, closes a message. With it turned off, "*ID" stays open in the instrument and
// "N?" completes it to a single "*IDN?", without any newline.
TEST_F(Client, WithoutSendEndTheMessageGoesOnInTheNextWrite) {
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    ASSERT_EQ(write(tds, "*ID"), VI_SUCCESS);
    EXPECT_EQ(read(tds, 100).status, VI_ERROR_TMO) << "no message has ended yet";
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(write(tds, "N?"), VI_SUCCESS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"*IDN?"}));
    EXPECT_EQ(read(tds, 100), (Piece{tds_identity, VI_SUCCESS}));
}

// Basic I/O bypasses the formatted-I/O buffers both ways; viBufRead and viBufWrite work on them.
TEST_F(Client, BasicIoBypassesTheFormattedBuffersAndBufferedIoUsesThem) {
    ASSERT_EQ(viPrintf(tds, "*IDN?"), VI_SUCCESS);  // no newline: it waits in the write buffer
    // This overtakes the text printed before it: *CLS arrives first, and *IDN? only with the
    // flush.
    ASSERT_EQ(write(tds, "*CLS\n"), VI_SUCCESS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"*CLS"}));
    ASSERT_EQ(viFlush(tds, VI_WRITE_BUF), VI_SUCCESS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"*CLS", "*IDN?"}));
    // The formatted read buffer takes the reply whole; a basic read does not see what is left in it.
    ASSERT_EQ(viSetAttribute(tds, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
    char first = 0;
    ASSERT_EQ(viScanf(tds, "%c", &first), VI_SUCCESS);
    EXPECT_EQ(first, 'T');
    // viScanf has already drawn the whole reply out of the instrument for its one character, so a
    // basic read finds nothing there and waits out the timeout.
    EXPECT_EQ(read(tds, 100), (Piece{"", VI_ERROR_TMO}));
    const std::string id = tds_identity;
    // Goes on where the scan stopped: byte 0 went to %c, these are bytes 1 to 8, "EKTRONIX", and
    // the next read starts with the comma at byte 9.
    EXPECT_EQ(read(tds, 8, nullptr, viBufRead), (Piece{id.substr(1, 8), VI_SUCCESS_MAX_CNT}));
    EXPECT_EQ(read(tds, 100, nullptr, viBufRead), (Piece{id.substr(9), VI_SUCCESS}));
    // viBufWrite keeps its bytes, newline or not, until a flush or a full buffer.
    visasim_clear_logs();
    ViUInt32 count = 0;
    ASSERT_EQ(viBufWrite(tds, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &count), VI_SUCCESS);
    // The count tells the bytes accepted into the buffer; the empty command log shows that none
    // has been sent.
    EXPECT_EQ(count, 6u);
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(viFlush(tds, VI_WRITE_BUF), VI_SUCCESS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"*IDN?"}));
    EXPECT_EQ(read(tds, 100), (Piece{id, VI_SUCCESS}));
}

TEST_F(Client, SetBufSizesTheWriteBufferAndChecksItsArguments) {
    ASSERT_EQ(viBufWrite(tds, reinterpret_cast<const ViByte*>("*CLS"), 4, nullptr), VI_SUCCESS);
    // Changing the size sends the buffered bytes as a complete message, which is why *CLS counts
    // as a command although it had no newline and no explicit flush.
    ASSERT_EQ(viSetBuf(tds, VI_WRITE_BUF, 4), VI_SUCCESS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"*CLS"})) << "what was buffered goes out first";
    ViUInt32 size = 0;
    ASSERT_EQ(viGetAttribute(tds, VI_ATTR_WR_BUF_SIZE, &size), VI_SUCCESS);
    EXPECT_EQ(size, 4u);
    // A message longer than the buffer goes out in pieces without END and arrives whole.
    ASSERT_EQ(viBufWrite(tds, reinterpret_cast<const ViByte*>("*IDN?"), 5, nullptr), VI_SUCCESS);
    EXPECT_EQ(commands().size(), 1u) << "four bytes sent, without END";
    ASSERT_EQ(viPrintf(tds, ";*ESR?\n"), VI_SUCCESS);
    EXPECT_EQ(commands(), (std::vector<std::string>{"*CLS", "*IDN?;*ESR?"}));
    ASSERT_EQ(viSetBuf(tds, VI_READ_BUF | VI_WRITE_BUF, 100), VI_SUCCESS);
    ASSERT_EQ(viGetAttribute(tds, VI_ATTR_RD_BUF_SIZE, &size), VI_SUCCESS);
    EXPECT_EQ(size, 100u);
    // The read buffer is 1 and the write buffer 2. A mask with neither is refused, and so is 3 |
    // 4, where one unknown bit spoils a mask that otherwise names both.
    for (ViUInt16 mask : {0, 4, 8, 3 | 4}) EXPECT_EQ(viSetBuf(tds, mask, 100), VI_ERROR_INV_MASK) << mask;
    EXPECT_EQ(viSetBuf(tds, VI_READ_BUF, 0), VI_ERROR_INV_PARAMETER);
    ASSERT_EQ(viGetAttribute(tds, VI_ATTR_RD_BUF_SIZE, &size), VI_SUCCESS);
    // The refused size of 0 leaves the earlier size in force.
    EXPECT_EQ(size, 100u);
}

// Follows bit 0x10, the message-available bit of the IEEE 488.2 status byte, through one reply:
// clear before the query, set while any byte is unread, clear again once the reply has been read
// to its end.
TEST_F(Client, StatusByteShowsAReplyUntilItIsReadWhole) {
    ViUInt16 stb = 0xFFFF;
    ASSERT_EQ(viReadSTB(tds, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0);
    ASSERT_EQ(write(tds, "*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(viReadSTB(tds, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0x10);
    // Takes 5 of the 47 bytes, so 42 are still waiting when the status is read next.
    EXPECT_EQ(read(tds, 5).status, VI_SUCCESS_MAX_CNT);
    ASSERT_EQ(viReadSTB(tds, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0x10) << "the rest of the reply still waits";
    EXPECT_EQ(read(tds, 100).status, VI_SUCCESS);
    ASSERT_EQ(viReadSTB(tds, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0);
    EXPECT_EQ(viReadSTB(tds, nullptr), VI_ERROR_USER_BUF);
    EXPECT_EQ(viReadSTB(rm, &stb), VI_ERROR_NSUP_OPER);
}

// Three sessions on one instrument, a, b and tds, of which a and b share a lock by its key and tds
// stays outside. The steps build on each other, so adding or removing a lock or unlock changes
// what every later line should expect.
TEST_F(Client, LocksBetweenSessions) {
    ViSession a = open_tds();
    ViSession b = open_tds();
    char key[256] = "";
    char other_key[256] = "";
    // A shared lock without a key gets one of the library's, which another session then joins with.
    ASSERT_EQ(viLock(a, VI_SHARED_LOCK, 0, nullptr, key), VI_SUCCESS);
    EXPECT_STRNE(key, "");
    // The timeout is 0, so a lock that cannot be had comes back at once, and as a timeout, not as
    // "resource locked". That second status is what I/O on a locked instrument gets.
    EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, "wrong", other_key), VI_ERROR_TMO);
    EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, key, other_key), VI_SUCCESS);
    EXPECT_STREQ(other_key, key);
    EXPECT_EQ(viClear(tds), VI_ERROR_RSRC_LOCKED) << "a session outside the shared lock";
    EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_TMO) << "b shares the lock";
    EXPECT_EQ(viUnlock(tds), VI_ERROR_SESN_NLOCKED);
    ASSERT_EQ(viUnlock(b), VI_SUCCESS);
    // Alone in the shared lock, a session may take the exclusive one too; it nests, and unlocks innermost first.
    ASSERT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    // Nesting gives a success code of its own, so comparing with VI_SUCCESS alone would take it
    // for a failure. Session a now holds three locks, one shared and two exclusive, and needs
    // three unlocks.
    EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
    ViAccessMode state = 0;
    ASSERT_EQ(viGetAttribute(b, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    EXPECT_EQ(state, VI_EXCLUSIVE_LOCK);
    // The right key does not help while the exclusive lock lies over the shared one.
    EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, key, other_key), VI_ERROR_TMO);
    ASSERT_EQ(viUnlock(a), VI_SUCCESS);
    ASSERT_EQ(viUnlock(a), VI_SUCCESS);
    ASSERT_EQ(viGetAttribute(b, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    // Both exclusive locks are gone and the shared one beneath them is still held, as session b
    // can see.
    EXPECT_EQ(state, VI_SHARED_LOCK);
    ASSERT_EQ(viUnlock(a), VI_SUCCESS);
    // The fourth unlock for three locks: the count has reached zero and does not go below it.
    EXPECT_EQ(viUnlock(a), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(viClear(tds), VI_SUCCESS);
    // Arguments: a lock type that is none, a shared lock with nowhere to put its key.
    EXPECT_EQ(viLock(a, 0, 0, nullptr, key), VI_ERROR_INV_LOCK_TYPE);
    EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK, 0, nullptr, key), VI_ERROR_INV_LOCK_TYPE);
    // The library has to hand back the key of a shared lock, so a place for it is required even
    // when the caller asks for no particular key. An exclusive lock has no key, and null is
    // accepted there.
    EXPECT_EQ(viLock(a, VI_SHARED_LOCK, 0, nullptr, nullptr), VI_ERROR_USER_BUF);
    EXPECT_EQ(viLock(rm, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_NSUP_OPER);
    // Locks are per instrument: the MSO7104 is free.
    ASSERT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    EXPECT_EQ(viClear(mso), VI_SUCCESS);
}

// The loop runs twice, once with the holder unlocking and once with it closing its session: a
// close must wake a waiter just as an unlock does.
TEST_F(Client, ASessionWaitingForALockGetsItWhenTheHolderLetsGo) {
    ViSession a = open_tds();
    ViSession b = open_tds();
    ASSERT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    for (bool by_close : {false, true}) {
        SCOPED_TRACE(by_close ? "holder closed" : "holder unlocked");
        // A status that the call is not expected to give, so that VI_SUCCESS below must have been
        // stored by the waiting thread.
        ViStatus status = static_cast<ViStatus>(0xBFFF0F03);
        auto start = std::chrono::steady_clock::now();
        std::thread waiter([&] { status = viLock(b, VI_EXCLUSIVE_LOCK, 5000, nullptr, nullptr); });
        // Gives the thread time to start and block in viLock before the lock is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(by_close ? viClose(a) : viUnlock(a), VI_SUCCESS);
        // The join has to come before status is read: it is a plain variable written by the other
        // thread, and joining is what makes that write visible here.
        waiter.join();
        auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, VI_SUCCESS);
        EXPECT_GE(waited, std::chrono::milliseconds(90));
        // Well under the 5000 ms the waiter was ready to wait, so it was the release that let it
        // go and not the end of its timeout.
        EXPECT_LT(waited, std::chrono::milliseconds(4000));
        // Session a no longer exists after the close and cannot take the lock again. Session b
        // keeps it, which the last check of the test uses.
        if (by_close) break;
        // Hands the lock back from b to a, so that the second round starts from the same state as
        // the first.
        ASSERT_EQ(viUnlock(b), VI_SUCCESS);
        ASSERT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    }
    EXPECT_EQ(viClear(b), VI_SUCCESS);
}

// Sets a value and queries it back on one instrument, then reads a text from the other, so that
// arguments are seen to travel both ways through a va_list.
TEST_F(Client, TheVaListCallsTakeTheirArgumentsFromTheList) {
    ASSERT_EQ(vprintf_of(mso, "%s %ld\n", ":WAVEFORM:POINTS", 500L), VI_SUCCESS);
    // The log holds the format as given, with its newline escaped, and not the text that results
    // from the arguments.
    EXPECT_EQ(last_call(), "viVPrintf vi=" + std::to_string(mso) + " format=\"%s %ld\\n\"");
    ViInt32 points = 0;  // %ld is 32 bits wide whatever the host's long
    ASSERT_EQ(vqueryf_of(mso, "%s\n", "%ld", ":WAVEFORM:POINTS?", &points), VI_SUCCESS);
    EXPECT_EQ(points, 500);
    ASSERT_EQ(vprintf_of(tds, "%s\n", "*IDN?"), VI_SUCCESS);
    char text[256] = "";
    // %t reads up to END, so the spaces and the final newline are kept and the text equals the
    // whole identity.
    ASSERT_EQ(vscanf_of(tds, "%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, tds_identity);
    // Both instruments write to one log, so this also checks the order across the two sessions.
    EXPECT_EQ(commands(), (std::vector<std::string>{":WAVEFORM:POINTS 500", ":WAVEFORM:POINTS?", "*IDN?"}));
    EXPECT_EQ(vqueryf_of(tds, "*IDN?\n", nullptr), VI_ERROR_USER_BUF);
}

// Each call's line in the call log: its name and its inputs under their names, in order; what it fills in
// is not logged, nor the bytes a write sends.
TEST_F(Client, EachCallLogsItsInputsUnderTheirNames) {
    char text[256];
    ViUInt32 count = 0;
    ViUInt16 u16 = 0;
    ViUInt32 u32 = 0;
    ViByte buf[256];
    ViInt32 points = 0;
    ViFindList list = 0;
    ASSERT_EQ(viFindRsrc(rm, "?*", &list, nullptr, text), VI_SUCCESS);
    const std::string t = std::to_string(tds);
    const std::string m = std::to_string(mso);
    const std::string r = std::to_string(rm);
    // The expected line is built from the live handles, whose numbers are not fixed.
    struct Case {
        std::function<ViStatus()> call;
        std::string line;
    };
    // The order matters: viUnlock needs the shared lock taken before it, and the viRead that asks
    // for 4294967280 bytes into 256 relies on the viWrite before it, whose 47-byte reply ends the
    // read by END. Large counts must be logged as unsigned numbers, a null key as null without
    // quotes, and a control byte in a name as an escape. An unsupported call logs its session
    // only.
    const Case cases[] = {
        {[&] { return viFindNext(list, text); }, "viFindNext list=" + std::to_string(list)},
        {[&] { return viParseRsrc(rm, tds_resource, &u16, &u16); },
         "viParseRsrc rm=" + r + " name=\"" + tds_resource + "\""},
        {[&] { return viParseRsrcEx(rm, "bad\x01", &u16, &u16, text, text, text); },
         "viParseRsrcEx rm=" + r + " name=\"bad\\x01\""},
        {[&] { return viGetAttribute(tds, VI_ATTR_TMO_VALUE, &u32); }, "viGetAttribute vi=" + t + " attr=0x3FFF001A"},
        {[&] { return viWrite(tds, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &count); },
         "viWrite vi=" + t + " count=6"},
        {[&] { return viRead(tds, buf, 0xFFFFFFF0u, &count); }, "viRead vi=" + t + " count=4294967280"},
        {[&] { return viBufWrite(mso, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &count); },
         "viBufWrite vi=" + m + " count=6"},
        {[&] { return viBufRead(mso, buf, sizeof buf, &count); }, "viBufRead vi=" + m + " count=256"},
        {[&] { return viReadSTB(tds, &u16); }, "viReadSTB vi=" + t},
        {[&] { return viLock(tds, VI_SHARED_LOCK, 7, "key", text); },
         "viLock vi=" + t + " lockType=2 timeout=7 requestedKey=\"key\""},
        {[&] { return viUnlock(tds); }, "viUnlock vi=" + t},
        {[&] { return viLock(tds, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr); },
         "viLock vi=" + t + " lockType=1 timeout=0 requestedKey=null"},
        {[&] { return viSetBuf(tds, VI_READ_BUF, 0xFFFFFFFFu); }, "viSetBuf vi=" + t + " mask=1 size=4294967295"},
        {[&] { return vprintf_of(mso, "%s\n", ":WAVEFORM:POINTS?"); }, "viVPrintf vi=" + m + " format=\"%s\\n\""},
        {[&] { return vscanf_of(mso, "%ld", &points); }, "viVScanf vi=" + m + " readFormat=\"%ld\""},
        {[&] { return vqueryf_of(mso, ":WAVEFORM:POINTS?\n", "%ld", &points); },
         "viVQueryf vi=" + m + " writeFormat=\":WAVEFORM:POINTS?\\n\" readFormat=\"%ld\""},
        {[&] { return viDisableEvent(tds, 0x3FFF200B, 1); }, "viDisableEvent vi=" + t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        visasim_clear_logs();
        // The status is ignored on purpose, since a call that fails, like the one with the bad
        // name, must be logged as well. The count of 1 shows that a call built on others leaves no
        // lines for them.
        c.call();
        EXPECT_EQ(visasim_call_count(), 1u);
        EXPECT_EQ(last_call(), c.line);
    }
}

// Each of these calls can be made to fail by its name: the failure replaces the work (nothing reaches an
// instrument, a count says nothing was moved); a warning lets the work run and comes back instead of success.
TEST_F(Client, FaultsInjectedIntoTheClientCalls) {
    char text[256];
    ViUInt32 count = untouched;
    ViUInt16 u16 = 0;
    ViUInt32 u32 = 0;
    ViByte buf[256];
    ViInt32 points = 0;
    // The function is both the name that the fault is set on and the first word expected in the
    // call log, so it must be the very call that the lambda makes.
    struct Case {
        const char* function;
        std::function<ViStatus()> call;
        bool moves_bytes;  // whether count tells the bytes moved
    };
    ViFindList list = 0;
    ASSERT_EQ(viFindRsrc(rm, "?*", &list, nullptr, text), VI_SUCCESS);
    const Case cases[] = {
        {"viFindNext", [&] { return viFindNext(list, text); }, false},
        {"viParseRsrc", [&] { return viParseRsrc(rm, tds_resource, &u16, &u16); }, false},
        {"viParseRsrcEx", [&] { return viParseRsrcEx(rm, tds_resource, &u16, &u16, text, text, text); }, false},
        {"viGetAttribute", [&] { return viGetAttribute(tds, VI_ATTR_TMO_VALUE, &u32); }, false},
        {"viWrite", [&] { return viWrite(tds, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &count); }, true},
        {"viRead", [&] { return viRead(mso, buf, sizeof buf, &count); }, true},
        {"viBufWrite", [&] { return viBufWrite(tds, reinterpret_cast<const ViByte*>("*CLS"), 4, &count); }, true},
        {"viBufRead", [&] { return viBufRead(mso, buf, sizeof buf, &count); }, true},
        {"viReadSTB", [&] { return viReadSTB(tds, &u16); }, false},
        {"viLock", [&] { return viLock(tds, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr); }, false},
        {"viUnlock", [&] { return viUnlock(tds); }, false},
        {"viSetBuf", [&] { return viSetBuf(tds, VI_WRITE_BUF, 100); }, false},
        {"viVPrintf", [&] { return vprintf_of(tds, "%s\n", "*CLS"); }, false},
        {"viVScanf", [&] { return vscanf_of(mso, "%t", text); }, false},
        {"viVQueryf", [&] { return vqueryf_of(mso, ":WAVEFORM:POINTS?\n", "%ld", &points); }, false},
    };
    // The top bit is set, so as a ViStatus it is negative, as VISA errors are. The warning further
    // down is positive, as VISA's completion codes are.
    const ViStatus failure = static_cast<ViStatus>(0xBFFF0F01);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Something to read on the MSO7104, in either buffer, that a failed read must not take.
        ASSERT_EQ(viPrintf(mso, "*IDN?\n"), VI_SUCCESS);
        // Two replies are set up in two places. The scan pulls the first whole into the formatted
        // buffer and takes its "A"; this mode keeps the rest there. The second *IDN? leaves its
        // reply in the instrument, where viRead would find it.
        ASSERT_EQ(viSetAttribute(mso, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
        char first = 0;
        ASSERT_EQ(viScanf(mso, "%c", &first), VI_SUCCESS);
        ASSERT_EQ(viPrintf(mso, "*IDN?\n"), VI_SUCCESS);
        // Removes the commands of the preparation, so that the empty command log below speaks for
        // the failed call alone.
        visasim_clear_logs();
        ASSERT_EQ(visasim_fail_call(c.function, failure, 1), 0);
        count = untouched;
        EXPECT_EQ(c.call(), failure);
        if (c.moves_bytes) {
            EXPECT_EQ(count, 0u);
        }
        // A call that fails by injection is still logged under its own name.
        EXPECT_EQ(last_call().substr(0, last_call().find(' ')), c.function);
        EXPECT_TRUE(commands().empty());
        // Nothing was lost: the read that fails leaves the replies where they were.
        EXPECT_EQ(read(mso, 200, nullptr, viBufRead).bytes.substr(0, 9), "GILENT TE");
        EXPECT_EQ(read(mso, 200).bytes.substr(0, 9), "AGILENT T");
        ASSERT_EQ(viFlush(tds, VI_WRITE_BUF_DISCARD), VI_SUCCESS);
        // No lock should be held at this point, so the status is not checked. Were one taken after
        // all, it would be gone before the next case, and so would any fault left over, by the
        // line after.
        viUnlock(tds);
        visasim_clear_faults();
    }
    // A warning: the work is done, the warning returned in place of success.
    const ViStatus warning = static_cast<ViStatus>(0x3FFF0F02);
    ASSERT_EQ(visasim_fail_call("viWrite", warning, 1), 0);
    count = 0;
    EXPECT_EQ(viWrite(tds, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &count), warning);
    EXPECT_EQ(count, 6u);
    ASSERT_EQ(visasim_fail_call("viRead", warning, 1), 0);
    count = 0;
    // The bytes read here are the reply to the viWrite above, which shows that both calls did
    // their work although each returned a warning.
    EXPECT_EQ(viRead(tds, buf, sizeof buf, &count), warning);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), count), tds_identity);
    ASSERT_EQ(visasim_fail_call("viLock", warning, 1), 0);
    EXPECT_EQ(viLock(tds, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), warning);
    EXPECT_EQ(viClear(open_tds()), VI_ERROR_RSRC_LOCKED) << "the lock was taken";
}

namespace {

// The formatted text goes to buf, which the caller owns, and not to the instrument. The test below
// uses it only to reach viVSPrintf with a real va_list.
ViStatus vsprintf_of(ViSession vi, ViByte* buf, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = viVSPrintf(vi, buf, format, args);
    va_end(args);
    return status;
}

// The counterpart for reading out of memory: the input is buf, and the list holds the pointers to
// fill.
ViStatus vsscanf_of(ViSession vi, const ViByte* buf, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = viVSScanf(vi, buf, format, args);
    va_end(args);
    return status;
}

}  // namespace

// Every call a client may bind that the simulated instruments do not support: VI_ERROR_NSUP_OPER on an
// instrument session and on the resource manager, its line in the call log, nothing sent to an instrument.
// A session stays as it was: the events that nothing enables or queues give their "nothing to do" statuses.
TEST_F(Client, UnsupportedCallsReturnNsupOperAndSendNothing) {
    // The outputs all start at zero and are shared by the cases, so that one check after the loop
    // can show that no call wrote to any of them.
    ViByte buf[256] = {};
    ViUInt8 u8 = 0;
    ViUInt16 u16 = 0;
    ViUInt32 u32 = 0;
    ViUInt64 u64 = 0;
    ViBusAddress address = 0;
    ViBusAddress64 address64 = 0;
    ViAddr mapped = nullptr;
    ViJobId job = 0;
    int scanned = 0;
    struct Case {
        const char* function;
        std::function<ViStatus(ViSession)> call;
    };
    // The Ex calls get an address beyond 32 bits, and their plain forms a small one. Addresses,
    // sizes and values are only there to make each call well formed. The peeks and pokes are given
    // a null address, which would not survive a call that really used it.
    const Case cases[] = {
        {"viAssertTrigger", [&](ViSession vi) { return viAssertTrigger(vi, 0); }},
        {"viReadAsync", [&](ViSession vi) { return viReadAsync(vi, buf, 10, &job); }},
        {"viWriteAsync", [&](ViSession vi) { return viWriteAsync(vi, buf, 10, &job); }},
        {"viReadToFile", [&](ViSession vi) { return viReadToFile(vi, "curve.bin", 10, &u32); }},
        {"viWriteFromFile", [&](ViSession vi) { return viWriteFromFile(vi, "curve.bin", 10, &u32); }},
        {"viTerminate", [&](ViSession vi) { return viTerminate(vi, 0, job); }},
        {"viEnableEvent", [&](ViSession vi) { return viEnableEvent(vi, 0x3FFF200B, 1, 0); }},
        {"viWaitOnEvent", [&](ViSession vi) { return viWaitOnEvent(vi, 0x3FFF200B, 0, &u32, &u32); }},
        {"viInstallHandler", [&](ViSession vi) { return viInstallHandler(vi, 0x3FFF200B, nullptr, nullptr); }},
        {"viUninstallHandler", [&](ViSession vi) { return viUninstallHandler(vi, 0x3FFF200B, nullptr, nullptr); }},
        {"viGpibControlREN", [&](ViSession vi) { return viGpibControlREN(vi, 1); }},
        {"viUsbControlOut", [&](ViSession vi) { return viUsbControlOut(vi, 0x21, 1, 0, 0, 0, nullptr); }},
        {"viUsbControlIn", [&](ViSession vi) { return viUsbControlIn(vi, 0xA1, 1, 0, 0, 2, buf, &u16); }},
        {"viIn8", [&](ViSession vi) { return viIn8(vi, 1, 0x100, &u8); }},
        {"viIn16", [&](ViSession vi) { return viIn16(vi, 1, 0x100, &u16); }},
        {"viIn32", [&](ViSession vi) { return viIn32(vi, 1, 0x100, &u32); }},
        {"viIn64", [&](ViSession vi) { return viIn64(vi, 1, 0x100, &u64); }},
        {"viIn8Ex", [&](ViSession vi) { return viIn8Ex(vi, 1, 0x100000000ull, &u8); }},
        {"viIn16Ex", [&](ViSession vi) { return viIn16Ex(vi, 1, 0x100000000ull, &u16); }},
        {"viIn32Ex", [&](ViSession vi) { return viIn32Ex(vi, 1, 0x100000000ull, &u32); }},
        {"viIn64Ex", [&](ViSession vi) { return viIn64Ex(vi, 1, 0x100000000ull, &u64); }},
        {"viOut8", [&](ViSession vi) { return viOut8(vi, 1, 0x100, 0xA5); }},
        {"viOut16", [&](ViSession vi) { return viOut16(vi, 1, 0x100, 1); }},
        {"viOut32", [&](ViSession vi) { return viOut32(vi, 1, 0x100, 0x10); }},
        {"viOut64", [&](ViSession vi) { return viOut64(vi, 1, 0x100, 0x0102030405060708ull); }},
        {"viOut8Ex", [&](ViSession vi) { return viOut8Ex(vi, 1, 0x100000000ull, 0xA5); }},
        {"viOut16Ex", [&](ViSession vi) { return viOut16Ex(vi, 1, 0x100000000ull, 1); }},
        {"viOut32Ex", [&](ViSession vi) { return viOut32Ex(vi, 1, 0x100000000ull, 0x10); }},
        {"viOut64Ex", [&](ViSession vi) { return viOut64Ex(vi, 1, 0x100000000ull, 0x0102030405060708ull); }},
        {"viMoveIn8", [&](ViSession vi) { return viMoveIn8(vi, 1, 0x100, 4, &u8); }},
        {"viMoveIn16", [&](ViSession vi) { return viMoveIn16(vi, 1, 0x100, 4, &u16); }},
        {"viMoveIn32", [&](ViSession vi) { return viMoveIn32(vi, 1, 0x100, 4, &u32); }},
        {"viMoveIn64", [&](ViSession vi) { return viMoveIn64(vi, 1, 0x100, 4, &u64); }},
        {"viMoveIn8Ex", [&](ViSession vi) { return viMoveIn8Ex(vi, 1, 0x100000000ull, 4, &u8); }},
        {"viMoveIn16Ex", [&](ViSession vi) { return viMoveIn16Ex(vi, 1, 0x100000000ull, 4, &u16); }},
        {"viMoveIn32Ex", [&](ViSession vi) { return viMoveIn32Ex(vi, 1, 0x100000000ull, 4, &u32); }},
        {"viMoveIn64Ex", [&](ViSession vi) { return viMoveIn64Ex(vi, 1, 0x100000000ull, 4, &u64); }},
        {"viMoveOut8", [&](ViSession vi) { return viMoveOut8(vi, 1, 0x100, 4, &u8); }},
        {"viMoveOut16", [&](ViSession vi) { return viMoveOut16(vi, 1, 0x100, 4, &u16); }},
        {"viMoveOut32", [&](ViSession vi) { return viMoveOut32(vi, 1, 0x100, 4, &u32); }},
        {"viMoveOut64", [&](ViSession vi) { return viMoveOut64(vi, 1, 0x100, 4, &u64); }},
        {"viMoveOut8Ex", [&](ViSession vi) { return viMoveOut8Ex(vi, 1, 0x100000000ull, 4, &u8); }},
        {"viMoveOut16Ex", [&](ViSession vi) { return viMoveOut16Ex(vi, 1, 0x100000000ull, 4, &u16); }},
        {"viMoveOut32Ex", [&](ViSession vi) { return viMoveOut32Ex(vi, 1, 0x100000000ull, 4, &u32); }},
        {"viMoveOut64Ex", [&](ViSession vi) { return viMoveOut64Ex(vi, 1, 0x100000000ull, 4, &u64); }},
        {"viMove", [&](ViSession vi) { return viMove(vi, 1, 0x100, 1, 1, 0x100, 1, 4); }},
        {"viMoveEx", [&](ViSession vi) { return viMoveEx(vi, 1, 0x100000000ull, 1, 1, 0x100000000ull, 1, 4); }},
        {"viMoveAsync", [&](ViSession vi) { return viMoveAsync(vi, 1, 0x100, 1, 1, 0x100, 1, 4, &job); }},
        {"viMoveAsyncEx",
         [&](ViSession vi) { return viMoveAsyncEx(vi, 1, 0x100000000ull, 1, 1, 0x100000000ull, 1, 4, &job); }},
        {"viMapAddress",
         [&](ViSession vi) { return viMapAddress(vi, 1, 0x100, 4, VI_FALSE, static_cast<ViAddr>(nullptr), &mapped); }},
        {"viMapAddressEx",
         [&](ViSession vi) { return viMapAddressEx(vi, 1, 0x100000000ull, 4, VI_FALSE, nullptr, &mapped); }},
        {"viUnmapAddress", [&](ViSession vi) { return viUnmapAddress(vi); }},
        {"viPeek8", [&](ViSession vi) { return viPeek8(vi, static_cast<ViAddr>(nullptr), &u8); }},
        {"viPeek16", [&](ViSession vi) { return viPeek16(vi, static_cast<ViAddr>(nullptr), &u16); }},
        {"viPeek32", [&](ViSession vi) { return viPeek32(vi, static_cast<ViAddr>(nullptr), &u32); }},
        {"viPeek64", [&](ViSession vi) { return viPeek64(vi, static_cast<ViAddr>(nullptr), &u64); }},
        {"viPoke8", [&](ViSession vi) { return viPoke8(vi, static_cast<ViAddr>(nullptr), 0xA5); }},
        {"viPoke16", [&](ViSession vi) { return viPoke16(vi, static_cast<ViAddr>(nullptr), 1); }},
        {"viPoke32", [&](ViSession vi) { return viPoke32(vi, static_cast<ViAddr>(nullptr), 0x10); }},
        {"viPoke64", [&](ViSession vi) { return viPoke64(vi, static_cast<ViAddr>(nullptr), 0x0102030405060708ull); }},
        {"viMemAlloc", [&](ViSession vi) { return viMemAlloc(vi, 4, &address); }},
        {"viMemAllocEx", [&](ViSession vi) { return viMemAllocEx(vi, 4, &address64); }},
        {"viMemFree", [&](ViSession vi) { return viMemFree(vi, 0x100); }},
        {"viMemFreeEx", [&](ViSession vi) { return viMemFreeEx(vi, 0x100000000ull); }},
        {"viGpibControlATN", [&](ViSession vi) { return viGpibControlATN(vi, 1); }},
        {"viGpibSendIFC", [&](ViSession vi) { return viGpibSendIFC(vi); }},
        {"viGpibCommand", [&](ViSession vi) { return viGpibCommand(vi, buf, 0x10, &u32); }},
        {"viGpibPassControl", [&](ViSession vi) { return viGpibPassControl(vi, 1, 1); }},
        {"viVxiCommandQuery", [&](ViSession vi) { return viVxiCommandQuery(vi, 1, 0x10, &u32); }},
        {"viAssertUtilSignal", [&](ViSession vi) { return viAssertUtilSignal(vi, 1); }},
        {"viAssertIntrSignal", [&](ViSession vi) { return viAssertIntrSignal(vi, 1, 0x10); }},
        {"viMapTrigger", [&](ViSession vi) { return viMapTrigger(vi, 1, 1, 1); }},
        {"viUnmapTrigger", [&](ViSession vi) { return viUnmapTrigger(vi, 1, 1); }},
        {"viSPrintf", [&](ViSession vi) { return viSPrintf(vi, buf, "%d", 1); }},
        {"viVSPrintf", [&](ViSession vi) { return vsprintf_of(vi, buf, "%d", 1); }},
        {"viSScanf", [&](ViSession vi) { return viSScanf(vi, reinterpret_cast<const ViByte*>("1"), "%d", &scanned); }},
        {"viVSScanf",
         [&](ViSession vi) { return vsscanf_of(vi, reinterpret_cast<const ViByte*>("1"), "%d", &scanned); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // On the resource manager the status must be the same as on an instrument, not one that
        // calls the session invalid.
        for (ViSession vi : {tds, rm}) {
            visasim_clear_logs();
            EXPECT_EQ(c.call(vi), VI_ERROR_NSUP_OPER);
            // The line is the name and the session and nothing more, whatever other arguments the
            // call has.
            EXPECT_EQ(last_call(), std::string(c.function) + " vi=" + std::to_string(vi));
            EXPECT_TRUE(commands().empty());
        }
    }
    // The calls above, and the two event calls below, are those that calls/ describes as unsupported.
    std::set<std::string> tried = {"viDisableEvent", "viDiscardEvents"};
    for (const Case& c : cases) tried.insert(c.function);
    std::set<std::string> described;
    for (const auto& call : calls::visa::unsupported_calls) described.insert(call.name);
    // Compared as sets, this fails in both directions: when a call is added to the description
    // without a case here, and when a case is tried that the description does not list.
    EXPECT_EQ(tried, described);
    // Or-ing the outputs gives 0 only if every one of them is still 0. The pointer cannot join in
    // and is checked on the next line.
    EXPECT_EQ(u8 | u16 | u32 | u64 | address | address64 | static_cast<unsigned>(scanned), 0u) << "no output written";
    EXPECT_EQ(mapped, nullptr);
    // Success codes, not errors: the event was not enabled and the queue was empty, so there was
    // nothing to undo.
    EXPECT_EQ(viDisableEvent(tds, 0x3FFF200B, 1), VI_SUCCESS_EVENT_DIS);
    EXPECT_EQ(viDiscardEvents(tds, 0x3FFF200B, 1), VI_SUCCESS_QUEUE_EMPTY);
    EXPECT_EQ(write(tds, "*IDN?\n"), VI_SUCCESS);
    EXPECT_EQ(read(tds, 200), (Piece{tds_identity, VI_SUCCESS})) << "the session works on";
}
