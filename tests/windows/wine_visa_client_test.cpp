// Loads the simulated VISA32.dll as a C client of the VISA calls would, finds every call that the bridges
// do not import by its plain name, and calls each one through a pointer of the type vicalls.h declares:
// a short dialogue with the virtual TDS2012 (find list, resource parsing, attributes, basic and buffered
// I/O, the status byte, locks, the va_list calls) and every unsupported call once. On 32-bit x86 each call
// checks that the stack pointer is where it was, so that a DLL function of another calling convention
// than the declared __stdcall fails here rather than in a client.
#include <windows.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "../../sim/visa/vicalls.h"

namespace {

int failures = 0;
// Counts passed and failed checks alike, for the summary line main prints. The stack checks made
// inside call are counted too, so the total on 32-bit x86 is higher than elsewhere.
int checks = 0;

// Records a failure and returns, so the dialogue runs on to its end and later steps work with
// whatever the failed one left behind.
void check(bool ok, const std::string& what) {
    ++checks;
    if (!ok) {
        ++failures;
        printf("FAIL %s\n", what.c_str());
    }
}

// The cast to ViUInt32 keeps the 32-bit pattern of a negative error status. The text takes 11
// characters with its terminator, within the 16 given.
std::string hex(ViStatus status) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<ViUInt32>(status)));
    return text;
}

// Compares for the exact code, not merely for success or failure: VISA has several success codes,
// and the dialogue below tells them apart.
void expect(ViStatus status, ViStatus expected, const std::string& what) {
    check(status == expected, what + ": status " + hex(status) + ", expected " + hex(expected));
}

// Must be set before a Calls object is built, since its member initialisers look names up in it.
// The library is not freed, so the pointers stay valid until the process ends.
HMODULE visa = nullptr;

// Looks a name up in the loaded DLL and returns it as a pointer of type F. A missing name ends the
// program at once with exit code 1 and no summary, because no later call could go through a null
// pointer.
template <class F>
F entry(const char* name) {
    FARPROC found = GetProcAddress(visa, name);
    if (found == nullptr) {
        printf("FAIL VISA32.dll does not export %s by name\n", name);
        exit(1);
    }
    F typed;
    static_assert(sizeof typed == sizeof found, "function pointers of one size");
    // Copying the bytes converts between unrelated function pointer types without a cast; the
    // assertion above makes sure that both have the same size.
    memcpy(&typed, &found, sizeof typed);
    return typed;
}

// Calls f with args, and on 32-bit x86 checks that the callee took its arguments off the stack, as
// __stdcall does: a __cdecl function leaves them there, and the stack pointer moves.
template <class R, class... P, class... A>
R call(const char* name, R(DRIVER_CALL* f)(P...), A... args) {
#if defined(__i386__)
    // Both readings are taken in this frame, right around the call. If a callee with three 4-byte
    // arguments left them on the stack, the pointer would end 12 bytes lower and the message would
    // say 12. The memory clobber keeps the compiler from moving memory accesses across the
    // readings.
    uintptr_t before = 0, after = 0;
    __asm__ volatile("movl %%esp, %0" : "=r"(before) : : "memory");
    // Each argument is converted to the declared parameter type, so a plain literal such as 0x100
    // can stand for a 16-, 32- or 64-bit parameter. The two packs expand together, so a wrong
    // number of arguments does not compile.
    R result = f(static_cast<P>(args)...);
    __asm__ volatile("movl %%esp, %0" : "=r"(after) : : "memory");
    check(before == after, std::string(name) + " keeps the stack: moved by " +
                               std::to_string(static_cast<long>(before - after)) + " bytes");
    return result;
#else
    (void)name;
    // 64-bit Windows has a single convention for these calls, in which the caller owns the
    // argument space, so there is nothing to compare here.
    return f(static_cast<P>(args)...);
#endif
}

// Binds a call by its plain name: BIND(viRead) gives viRead_, of the type vicalls.h declares.
#define BIND(name) decltype(&name) const name##_ = entry<decltype(&name)>(#name)
// Turns CALL(viRead, ...) into call("viRead", viRead_, ...). The pointers are members of Calls, so
// the macro works only inside its member functions.
#define CALL(name, ...) call(#name, name##_, __VA_ARGS__)

// Holds one typed pointer for each name, filled by the default member initialisers in order of
// declaration when the object is built, so the first name that is not exported stops the program
// before any VISA call is made. The types come from decltype, which does not evaluate its operand,
// so the header's declarations are enough and no import library is needed for these names. A new
// call needs a BIND line here before CALL can use it.
struct Calls {
    BIND(viOpenDefaultRM);
    BIND(viFindRsrc);
    BIND(viOpen);
    BIND(viClose);
    BIND(viSetAttribute);
    BIND(viFlush);
    BIND(viFindNext);
    BIND(viParseRsrc);
    BIND(viParseRsrcEx);
    BIND(viGetAttribute);
    BIND(viRead);
    BIND(viWrite);
    BIND(viBufRead);
    BIND(viBufWrite);
    BIND(viReadSTB);
    BIND(viLock);
    BIND(viUnlock);
    BIND(viSetBuf);
    BIND(viVPrintf);
    BIND(viVScanf);
    BIND(viVQueryf);
    BIND(viAssertTrigger);
    BIND(viReadAsync);
    BIND(viWriteAsync);
    BIND(viReadToFile);
    BIND(viWriteFromFile);
    BIND(viTerminate);
    BIND(viEnableEvent);
    BIND(viDisableEvent);
    BIND(viDiscardEvents);
    BIND(viWaitOnEvent);
    BIND(viInstallHandler);
    BIND(viUninstallHandler);
    BIND(viGpibControlREN);
    BIND(viUsbControlOut);
    BIND(viUsbControlIn);
    BIND(viIn8);
    BIND(viIn16);
    BIND(viIn32);
    BIND(viIn64);
    BIND(viIn8Ex);
    BIND(viIn16Ex);
    BIND(viIn32Ex);
    BIND(viIn64Ex);
    BIND(viOut8);
    BIND(viOut16);
    BIND(viOut32);
    BIND(viOut64);
    BIND(viOut8Ex);
    BIND(viOut16Ex);
    BIND(viOut32Ex);
    BIND(viOut64Ex);
    BIND(viMoveIn8);
    BIND(viMoveIn16);
    BIND(viMoveIn32);
    BIND(viMoveIn64);
    BIND(viMoveIn8Ex);
    BIND(viMoveIn16Ex);
    BIND(viMoveIn32Ex);
    BIND(viMoveIn64Ex);
    BIND(viMoveOut8);
    BIND(viMoveOut16);
    BIND(viMoveOut32);
    BIND(viMoveOut64);
    BIND(viMoveOut8Ex);
    BIND(viMoveOut16Ex);
    BIND(viMoveOut32Ex);
    BIND(viMoveOut64Ex);
    BIND(viMove);
    BIND(viMoveEx);
    BIND(viMoveAsync);
    BIND(viMoveAsyncEx);
    BIND(viMapAddress);
    BIND(viMapAddressEx);
    BIND(viUnmapAddress);
    BIND(viPeek8);
    BIND(viPeek16);
    BIND(viPeek32);
    BIND(viPeek64);
    BIND(viPoke8);
    BIND(viPoke16);
    BIND(viPoke32);
    BIND(viPoke64);
    BIND(viMemAlloc);
    BIND(viMemAllocEx);
    BIND(viMemFree);
    BIND(viMemFreeEx);
    BIND(viGpibControlATN);
    BIND(viGpibSendIFC);
    BIND(viGpibCommand);
    BIND(viGpibPassControl);
    BIND(viVxiCommandQuery);
    BIND(viAssertUtilSignal);
    BIND(viAssertIntrSignal);
    BIND(viMapTrigger);
    BIND(viUnmapTrigger);
    // This call and viSScanf take variable arguments, so they do not fit the parameter pattern of
    // call and are used directly through their pointers.
    BIND(viSPrintf);
    BIND(viVSPrintf);
    BIND(viSScanf);
    BIND(viVSScanf);

    void dialogue();

    // Collects its own variable arguments into the va_list that viVPrintf expects. The status is
    // kept until va_end has run, which must happen in the same function as va_start. The other
    // _list helpers follow the same pattern.
    ViStatus printf_list(ViSession vi, const char* format, ...) {
        va_list args;
        va_start(args, format);
        ViStatus status = CALL(viVPrintf, vi, format, args);
        va_end(args);
        return status;
    }
    ViStatus scanf_list(ViSession vi, const char* format, ...) {
        va_list args;
        va_start(args, format);
        ViStatus status = CALL(viVScanf, vi, format, args);
        va_end(args);
        return status;
    }
    ViStatus sprintf_list(ViSession vi, ViByte* buf, const char* format, ...) {
        va_list args;
        va_start(args, format);
        ViStatus status = CALL(viVSPrintf, vi, buf, format, args);
        va_end(args);
        return status;
    }
    ViStatus sscanf_list(ViSession vi, const ViByte* buf, const char* format, ...) {
        va_list args;
        va_start(args, format);
        ViStatus status = CALL(viVSScanf, vi, buf, format, args);
        va_end(args);
        return status;
    }
    // One va_list serves both formats: the values for write_format come first, then the addresses
    // for read_format. va_start therefore names read_format, the last fixed parameter.
    ViStatus queryf_list(ViSession vi, const char* write_format, const char* read_format, ...) {
        va_list args;
        va_start(args, read_format);
        ViStatus status = CALL(viVQueryf, vi, write_format, read_format, args);
        va_end(args);
        return status;
    }
};

// The exact spelling matters: it is compared with the first resource found, with the expanded form
// of a looser name and with the resource name attribute, and it is used to open both sessions.
const char* const tds = "USB0::0x0699::0x0368::C010001::INSTR";
// Only expected as the second resource in the find list; no session is opened to it.
const char* const mso = "USB0::0x0957::0x175D::MY47000001::INSTR";
// 47 bytes with the newline, which is part of the reply and must be there in each comparison.
const std::string identity = "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n";

// Runs as one sequence in which later steps need earlier handles: the resource manager gives the
// find list and the sessions, and vi stays open through all the unsupported calls, so that these
// are refused for the operation and not for a bad session.
void Calls::dialogue() {
    ViSession rm = 0;
    expect(CALL(viOpenDefaultRM, &rm), VI_SUCCESS, "viOpenDefaultRM");
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[256] = "";
    // The first match comes back with the list itself, and count is the total. With two
    // instruments, one viFindNext gives the second and another must report that nothing is left.
    expect(CALL(viFindRsrc, rm, "?*INSTR", &list, &count, desc), VI_SUCCESS, "viFindRsrc");
    check(count == 2 && strcmp(desc, tds) == 0, std::string("first found ") + desc);
    expect(CALL(viFindNext, list, desc), VI_SUCCESS, "viFindNext");
    check(strcmp(desc, mso) == 0, std::string("next found ") + desc);
    expect(CALL(viFindNext, list, desc), VI_ERROR_RSRC_NFOUND, "viFindNext past the end");
    // A find list is a VISA object of its own and is closed like a session.
    expect(CALL(viClose, list), VI_SUCCESS, "viClose of the list");

    // Starting values that differ from the expected results, so that a call which writes nothing
    // fails the check after it.
    ViUInt16 type = 0, board = 99;
    // The same instrument as tds in lower case and decimal: 1689 is 0x0699 and 872 is 0x0368. The
    // parser has to accept both spellings.
    expect(CALL(viParseRsrc, rm, "usb0::1689::872::c010001::instr", &type, &board), VI_SUCCESS, "viParseRsrc");
    check(type == VI_INTF_USB && board == 0, "USB board 0");
    // alias starts as "x" so that the empty text expected below shows that the call wrote it.
    char rsrc_class[256] = "", expanded[256] = "", alias[256] = "x";
    expect(CALL(viParseRsrcEx, rm, "usb0::1689::872::c010001::instr", &type, &board, rsrc_class, expanded, alias),
           VI_SUCCESS, "viParseRsrcEx");
    // The expanded name must be the canonical one, with upper case and four-digit hexadecimal ids,
    // equal to tds byte for byte.
    check(strcmp(rsrc_class, "INSTR") == 0 && strcmp(expanded, tds) == 0 && alias[0] == '\0',
          std::string("expanded ") + expanded);

    ViSession vi = 0;
    expect(CALL(viOpen, rm, tds, VI_NO_LOCK, 0, &vi), VI_SUCCESS, "viOpen");
    ViUInt16 manufacturer = 0;
    // The output pointer is untyped, so the variable must have the attribute's own type: a 16-bit
    // number here, a character array for the resource name below.
    expect(CALL(viGetAttribute, vi, VI_ATTR_MANF_ID, &manufacturer), VI_SUCCESS, "viGetAttribute");
    check(manufacturer == 0x0699, "manufacturer id");
    char name[256] = "";
    expect(CALL(viGetAttribute, vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS, "viGetAttribute of a text");
    check(strcmp(name, tds) == 0, std::string("resource name ") + name);
    expect(CALL(viSetAttribute, vi, VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS, "viSetAttribute");

    // Basic I/O: the reply in two reads, the status byte showing it until it is read whole.
    ViUInt32 done = 0;
    // Six bytes are the command and its newline; the terminating zero of the literal is not sent.
    expect(CALL(viWrite, vi, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &done), VI_SUCCESS, "viWrite");
    check(done == 6, "viWrite count");
    ViUInt16 stb = 0;
    expect(CALL(viReadSTB, vi, &stb), VI_SUCCESS, "viReadSTB");
    // Bit 4 of the status byte, 0x10, is MAV, message available. Equality also requires that no
    // other bit is set.
    check(stb == 0x10, "MAV while the reply waits");
    ViByte buf[256];
    // Nine bytes are just "TEKTRONIX", so the read stops on its count and says so with a success
    // code of its own. The next read takes the other 38 bytes and ends with plain VI_SUCCESS at
    // the end of the message, well short of its 256-byte buffer.
    expect(CALL(viRead, vi, buf, 9, &done), VI_SUCCESS_MAX_CNT, "viRead of a part");
    // viRead gives bytes and a count, not a terminated string, so the text is built from done.
    std::string got(reinterpret_cast<char*>(buf), done);
    expect(CALL(viRead, vi, buf, sizeof buf, &done), VI_SUCCESS, "viRead of the rest");
    got.append(reinterpret_cast<char*>(buf), done);
    check(got == identity, "the reply read in two parts: " + got);
    expect(CALL(viReadSTB, vi, &stb), VI_SUCCESS, "viReadSTB");
    check(stb == 0, "no MAV once read");

    // Buffered I/O through a write buffer of a size set here.
    expect(CALL(viSetBuf, vi, VI_WRITE_BUF, 64), VI_SUCCESS, "viSetBuf");
    expect(CALL(viBufWrite, vi, reinterpret_cast<const ViByte*>("*IDN?\n"), 6, &done), VI_SUCCESS, "viBufWrite");
    // The six bytes fit in the 64-byte buffer and may still be waiting there. The flush sends
    // them, and without it the read below could find no reply.
    expect(CALL(viFlush, vi, VI_WRITE_BUF), VI_SUCCESS, "viFlush");
    expect(CALL(viBufRead, vi, buf, sizeof buf, &done), VI_SUCCESS, "viBufRead");
    check(std::string(reinterpret_cast<char*>(buf), done) == identity, "viBufRead reads the reply");

    // The va_list calls.
    char text[256] = "";
    // The format adds the newline, so the instrument gets the same six bytes as in the earlier
    // writes.
    expect(printf_list(vi, "%s\n", "*IDN?"), VI_SUCCESS, "viVPrintf");
    // %t reads up to the end of the message rather than to white space, so the spaces in the reply
    // and its newline are kept.
    expect(scanf_list(vi, "%t", text), VI_SUCCESS, "viVScanf");
    check(text == identity, std::string("viVScanf read ") + text);
    ViInt32 nr_pt = 0;
    // "%s\n" takes the command text and "%ld" takes the address of nr_pt. HEADER OFF comes first
    // so that the reply is a bare number, which %ld can read.
    expect(queryf_list(vi, "%s\n", "%ld", "HEADER OFF;WFMPRE:NR_PT?", &nr_pt), VI_SUCCESS, "viVQueryf");
    check(nr_pt == 2500, "viVQueryf read " + std::to_string(nr_pt) + " points");

    // Locks between two sessions.
    ViSession other = 0;
    // A lock shuts out other sessions, not its holder, so a second session to the same instrument
    // is needed to see it work.
    expect(CALL(viOpen, rm, tds, VI_NO_LOCK, 0, &other), VI_SUCCESS, "viOpen of a second session");
    // An exclusive lock uses no access key, so both key pointers are null. The zero is the time to
    // wait for the lock.
    expect(CALL(viLock, vi, VI_EXCLUSIVE_LOCK, 0, static_cast<const ViChar*>(nullptr), static_cast<ViChar*>(nullptr)),
           VI_SUCCESS, "viLock");
    expect(CALL(viWrite, other, reinterpret_cast<const ViByte*>("*CLS\n"), 5, &done), VI_ERROR_RSRC_LOCKED,
           "viWrite of another session");
    // The exclusive lock is given up before a shared one is asked for, so the next step starts
    // from an unlocked session.
    expect(CALL(viUnlock, vi), VI_SUCCESS, "viUnlock");
    char key[256] = "";
    // The key asked for goes in as "bench", and the key granted comes back in the buffer, where it
    // must be the same.
    expect(CALL(viLock, vi, VI_SHARED_LOCK, 0, "bench", key), VI_SUCCESS, "viLock shared");
    check(strcmp(key, "bench") == 0, std::string("access key ") + key);
    expect(CALL(viUnlock, vi), VI_SUCCESS, "viUnlock shared");

    // What the simulated instruments do not support, called once each.
    ViJobId job = 0;
    ViEventType event = 0;
    ViEvent context = 0;
    ViUInt16 returned = 0;
    expect(CALL(viAssertTrigger, vi, 0), VI_ERROR_NSUP_OPER, "viAssertTrigger");
    expect(CALL(viReadAsync, vi, buf, 10, &job), VI_ERROR_NSUP_OPER, "viReadAsync");
    expect(CALL(viWriteAsync, vi, buf, 10, &job), VI_ERROR_NSUP_OPER, "viWriteAsync");
    expect(CALL(viReadToFile, vi, "curve.bin", 10, &done), VI_ERROR_NSUP_OPER, "viReadToFile");
    expect(CALL(viWriteFromFile, vi, "curve.bin", 10, &done), VI_ERROR_NSUP_OPER, "viWriteFromFile");
    expect(CALL(viTerminate, vi, 0, job), VI_ERROR_NSUP_OPER, "viTerminate");
    expect(CALL(viEnableEvent, vi, 0x3FFF200B, 1, 0), VI_ERROR_NSUP_OPER, "viEnableEvent");
    // Nothing was enabled, so this call and the next have nothing to do. Each reports that with
    // its own success code, unlike the neighbouring calls, which are refused.
    expect(CALL(viDisableEvent, vi, 0x3FFF200B, 1), VI_SUCCESS_EVENT_DIS, "viDisableEvent");
    expect(CALL(viDiscardEvents, vi, 0x3FFF200B, 1), VI_SUCCESS_QUEUE_EMPTY, "viDiscardEvents");
    // With a timeout of zero, the call has no reason to wait for an event.
    expect(CALL(viWaitOnEvent, vi, 0x3FFF200B, 0, &event, &context), VI_ERROR_NSUP_OPER, "viWaitOnEvent");
    expect(CALL(viInstallHandler, vi, 0x3FFF200B, static_cast<ViHndlr>(nullptr), static_cast<ViAddr>(nullptr)),
           VI_ERROR_NSUP_OPER, "viInstallHandler");
    expect(CALL(viUninstallHandler, vi, 0x3FFF200B, static_cast<ViHndlr>(nullptr), static_cast<ViAddr>(nullptr)),
           VI_ERROR_NSUP_OPER, "viUninstallHandler");
    expect(CALL(viGpibControlREN, vi, 1), VI_ERROR_NSUP_OPER, "viGpibControlREN");
    expect(CALL(viUsbControlOut, vi, 0x21, 1, 0, 0, 0, static_cast<const ViByte*>(nullptr)), VI_ERROR_NSUP_OPER,
           "viUsbControlOut");
    expect(CALL(viUsbControlIn, vi, 0xA1, 1, 0, 0, 2, buf, &returned), VI_ERROR_NSUP_OPER, "viUsbControlIn");

    // Register access, GPIB and VXI control, triggers and signals, formatting to and from a string.
    ViUInt8 u8 = 0;
    ViUInt16 u16 = 0;
    ViUInt32 u32 = 0;
    ViUInt64 u64 = 0;
    ViBusAddress address = 0;
    ViBusAddress64 address64 = 0;
    ViAddr mapped = nullptr;
    expect(CALL(viIn8, vi, 1, 0x100, &u8), VI_ERROR_NSUP_OPER, "viIn8");
    expect(CALL(viIn16, vi, 1, 0x100, &u16), VI_ERROR_NSUP_OPER, "viIn16");
    expect(CALL(viIn32, vi, 1, 0x100, &u32), VI_ERROR_NSUP_OPER, "viIn32");
    expect(CALL(viIn64, vi, 1, 0x100, &u64), VI_ERROR_NSUP_OPER, "viIn64");
    // The offset is 2 to the power 32, the first value that needs more than 32 bits. On 32-bit x86
    // it takes 8 bytes of stack, so the stack check here also covers the wider parameter of the Ex
    // calls.
    expect(CALL(viIn8Ex, vi, 1, 0x100000000ull, &u8), VI_ERROR_NSUP_OPER, "viIn8Ex");
    expect(CALL(viIn16Ex, vi, 1, 0x100000000ull, &u16), VI_ERROR_NSUP_OPER, "viIn16Ex");
    expect(CALL(viIn32Ex, vi, 1, 0x100000000ull, &u32), VI_ERROR_NSUP_OPER, "viIn32Ex");
    expect(CALL(viIn64Ex, vi, 1, 0x100000000ull, &u64), VI_ERROR_NSUP_OPER, "viIn64Ex");
    expect(CALL(viOut8, vi, 1, 0x100, 0xA5), VI_ERROR_NSUP_OPER, "viOut8");
    expect(CALL(viOut16, vi, 1, 0x100, 1), VI_ERROR_NSUP_OPER, "viOut16");
    expect(CALL(viOut32, vi, 1, 0x100, 0x10), VI_ERROR_NSUP_OPER, "viOut32");
    expect(CALL(viOut64, vi, 1, 0x100, 0x0102030405060708ull), VI_ERROR_NSUP_OPER, "viOut64");
    expect(CALL(viOut8Ex, vi, 1, 0x100000000ull, 0xA5), VI_ERROR_NSUP_OPER, "viOut8Ex");
    expect(CALL(viOut16Ex, vi, 1, 0x100000000ull, 1), VI_ERROR_NSUP_OPER, "viOut16Ex");
    expect(CALL(viOut32Ex, vi, 1, 0x100000000ull, 0x10), VI_ERROR_NSUP_OPER, "viOut32Ex");
    expect(CALL(viOut64Ex, vi, 1, 0x100000000ull, 0x0102030405060708ull), VI_ERROR_NSUP_OPER, "viOut64Ex");
    expect(CALL(viMoveIn8, vi, 1, 0x100, 4, &u8), VI_ERROR_NSUP_OPER, "viMoveIn8");
    expect(CALL(viMoveIn16, vi, 1, 0x100, 4, &u16), VI_ERROR_NSUP_OPER, "viMoveIn16");
    expect(CALL(viMoveIn32, vi, 1, 0x100, 4, &u32), VI_ERROR_NSUP_OPER, "viMoveIn32");
    expect(CALL(viMoveIn64, vi, 1, 0x100, 4, &u64), VI_ERROR_NSUP_OPER, "viMoveIn64");
    expect(CALL(viMoveIn8Ex, vi, 1, 0x100000000ull, 4, &u8), VI_ERROR_NSUP_OPER, "viMoveIn8Ex");
    expect(CALL(viMoveIn16Ex, vi, 1, 0x100000000ull, 4, &u16), VI_ERROR_NSUP_OPER, "viMoveIn16Ex");
    expect(CALL(viMoveIn32Ex, vi, 1, 0x100000000ull, 4, &u32), VI_ERROR_NSUP_OPER, "viMoveIn32Ex");
    expect(CALL(viMoveIn64Ex, vi, 1, 0x100000000ull, 4, &u64), VI_ERROR_NSUP_OPER, "viMoveIn64Ex");
    expect(CALL(viMoveOut8, vi, 1, 0x100, 4, &u8), VI_ERROR_NSUP_OPER, "viMoveOut8");
    expect(CALL(viMoveOut16, vi, 1, 0x100, 4, &u16), VI_ERROR_NSUP_OPER, "viMoveOut16");
    expect(CALL(viMoveOut32, vi, 1, 0x100, 4, &u32), VI_ERROR_NSUP_OPER, "viMoveOut32");
    expect(CALL(viMoveOut64, vi, 1, 0x100, 4, &u64), VI_ERROR_NSUP_OPER, "viMoveOut64");
    expect(CALL(viMoveOut8Ex, vi, 1, 0x100000000ull, 4, &u8), VI_ERROR_NSUP_OPER, "viMoveOut8Ex");
    expect(CALL(viMoveOut16Ex, vi, 1, 0x100000000ull, 4, &u16), VI_ERROR_NSUP_OPER, "viMoveOut16Ex");
    expect(CALL(viMoveOut32Ex, vi, 1, 0x100000000ull, 4, &u32), VI_ERROR_NSUP_OPER, "viMoveOut32Ex");
    expect(CALL(viMoveOut64Ex, vi, 1, 0x100000000ull, 4, &u64), VI_ERROR_NSUP_OPER, "viMoveOut64Ex");
    expect(CALL(viMove, vi, 1, 0x100, 1, 1, 0x100, 1, 4), VI_ERROR_NSUP_OPER, "viMove");
    expect(CALL(viMoveEx, vi, 1, 0x100000000ull, 1, 1, 0x100000000ull, 1, 4), VI_ERROR_NSUP_OPER, "viMoveEx");
    expect(CALL(viMoveAsync, vi, 1, 0x100, 1, 1, 0x100, 1, 4, &job), VI_ERROR_NSUP_OPER, "viMoveAsync");
    expect(CALL(viMoveAsyncEx, vi, 1, 0x100000000ull, 1, 1, 0x100000000ull, 1, 4, &job),
           VI_ERROR_NSUP_OPER, "viMoveAsyncEx");
    expect(CALL(viMapAddress, vi, 1, 0x100, 4, VI_FALSE, static_cast<ViAddr>(nullptr), &mapped),
           VI_ERROR_NSUP_OPER, "viMapAddress");
    expect(CALL(viMapAddressEx, vi, 1, 0x100000000ull, 4, VI_FALSE, static_cast<ViAddr>(nullptr), &mapped),
           VI_ERROR_NSUP_OPER, "viMapAddressEx");
    expect(CALL(viUnmapAddress, vi), VI_ERROR_NSUP_OPER, "viUnmapAddress");
    expect(CALL(viPeek8, vi, static_cast<ViAddr>(nullptr), &u8), VI_ERROR_NSUP_OPER, "viPeek8");
    expect(CALL(viPeek16, vi, static_cast<ViAddr>(nullptr), &u16), VI_ERROR_NSUP_OPER, "viPeek16");
    expect(CALL(viPeek32, vi, static_cast<ViAddr>(nullptr), &u32), VI_ERROR_NSUP_OPER, "viPeek32");
    expect(CALL(viPeek64, vi, static_cast<ViAddr>(nullptr), &u64), VI_ERROR_NSUP_OPER, "viPeek64");
    expect(CALL(viPoke8, vi, static_cast<ViAddr>(nullptr), 0xA5), VI_ERROR_NSUP_OPER, "viPoke8");
    expect(CALL(viPoke16, vi, static_cast<ViAddr>(nullptr), 1), VI_ERROR_NSUP_OPER, "viPoke16");
    expect(CALL(viPoke32, vi, static_cast<ViAddr>(nullptr), 0x10), VI_ERROR_NSUP_OPER, "viPoke32");
    expect(CALL(viPoke64, vi, static_cast<ViAddr>(nullptr), 0x0102030405060708ull), VI_ERROR_NSUP_OPER, "viPoke64");
    // The plain call returns a ViBusAddress and the Ex call a ViBusAddress64, so each gets a
    // variable of its own type.
    expect(CALL(viMemAlloc, vi, 4, &address), VI_ERROR_NSUP_OPER, "viMemAlloc");
    expect(CALL(viMemAllocEx, vi, 4, &address64), VI_ERROR_NSUP_OPER, "viMemAllocEx");
    // A fixed address is passed because the allocations above are expected to be refused and so
    // give none to free.
    expect(CALL(viMemFree, vi, 0x100), VI_ERROR_NSUP_OPER, "viMemFree");
    expect(CALL(viMemFreeEx, vi, 0x100000000ull), VI_ERROR_NSUP_OPER, "viMemFreeEx");
    expect(CALL(viGpibControlATN, vi, 1), VI_ERROR_NSUP_OPER, "viGpibControlATN");
    expect(CALL(viGpibSendIFC, vi), VI_ERROR_NSUP_OPER, "viGpibSendIFC");
    expect(CALL(viGpibCommand, vi, buf, 0x10, &u32), VI_ERROR_NSUP_OPER, "viGpibCommand");
    expect(CALL(viGpibPassControl, vi, 1, 1), VI_ERROR_NSUP_OPER, "viGpibPassControl");
    expect(CALL(viVxiCommandQuery, vi, 1, 0x10, &u32), VI_ERROR_NSUP_OPER, "viVxiCommandQuery");
    expect(CALL(viAssertUtilSignal, vi, 1), VI_ERROR_NSUP_OPER, "viAssertUtilSignal");
    expect(CALL(viAssertIntrSignal, vi, 1, 0x10), VI_ERROR_NSUP_OPER, "viAssertIntrSignal");
    expect(CALL(viMapTrigger, vi, 1, 1, 1), VI_ERROR_NSUP_OPER, "viMapTrigger");
    expect(CALL(viUnmapTrigger, vi, 1, 1), VI_ERROR_NSUP_OPER, "viUnmapTrigger");
    // Called without the CALL macro, so there is no stack check: with variable arguments the
    // caller clears the stack, and the __stdcall rule does not apply. viVSPrintf below takes a
    // va_list instead and is checked.
    expect(viSPrintf_(vi, buf, "%d", 1), VI_ERROR_NSUP_OPER, "viSPrintf");
    expect(sprintf_list(vi, buf, "%d", 1), VI_ERROR_NSUP_OPER, "viVSPrintf");
    int scanned = 0;
    expect(viSScanf_(vi, reinterpret_cast<const ViByte*>("1"), "%d", &scanned), VI_ERROR_NSUP_OPER, "viSScanf");
    expect(sscanf_list(vi, reinterpret_cast<const ViByte*>("1"), "%d", &scanned), VI_ERROR_NSUP_OPER, "viVSScanf");

    // Both sessions are closed before the resource manager. Closing that first would close the
    // sessions with it, and their own viClose calls would then fail.
    expect(CALL(viClose, other), VI_SUCCESS, "viClose");
    expect(CALL(viClose, vi), VI_SUCCESS, "viClose");
    expect(CALL(viClose, rm), VI_SUCCESS, "viClose of the resource manager");
}

}  // namespace

int main() {
    // Output is unbuffered, so if a call brings the process down, the failures printed before it
    // are still seen.
    setvbuf(stdout, nullptr, _IONBF, 0);
    visa = LoadLibraryA("VISA32.dll");
    if (visa == nullptr) {
        printf("FAIL LoadLibrary VISA32.dll: error %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    // Built only after visa is set, because constructing it looks up every name.
    Calls calls;
    calls.dialogue();
    // Printed only when the dialogue has returned; a missing export leaves through entry without
    // this line, but with the same exit code 1.
    printf("VISA32.dll's client calls under Wine: %d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
