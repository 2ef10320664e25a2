// The calls of the simulated VISA that other message-based clients make (PyVISA, C programs) and no bridge
// does, each described once as in visa_calls.h: its name, its argument bytes on 32-bit Windows (the N of
// Name@N in cmake/windows/VISA32_x86.def, which exports them by name only, so they have no ordinal) and its
// inputs and outputs. The simulated VISA writes a call's log line from fields(); no recording holds them, and
// a replay refuses them. Visitors as in visa_calls.h, and:
//   bytes(name, buffer, count): bytes that a write sends, which the call log leaves out;
//   out_value(name, value): an attribute's value, as wide as its attribute says.
// The va_list forms log what their variadic forms do: their fields are those.
#pragma once

#include "visa_calls.h"

namespace calls {
namespace visa {

// A VISA byte (ViByte), which drivers/visa.h leaves out since no bridge moves raw bytes.
using Byte = unsigned char;

struct viFindNext {
    static constexpr const char* name = "viFindNext";
    static constexpr int bytes = 8;
    template <class V>
    static void fields(V& v, ViFindList list, ViChar* desc) {
        v.integer("list", list);
        v.outputs();
        v.out_text("desc", desc, 256);
    }
};

struct viParseRsrc {
    static constexpr const char* name = "viParseRsrc";
    static constexpr int bytes = 16;
    template <class V>
    static void fields(V& v, ViSession rm, const ViChar* resource, ViUInt16* intfType, ViUInt16* intfNum) {
        v.integer("rm", rm);
        v.text("name", resource);
        v.outputs();
        v.out_integer("intfType", intfType);
        v.out_integer("intfNum", intfNum);
    }
};

struct viParseRsrcEx {
    static constexpr const char* name = "viParseRsrcEx";
    static constexpr int bytes = 28;
    template <class V>
    static void fields(V& v, ViSession rm, const ViChar* resource, ViUInt16* intfType, ViUInt16* intfNum,
                       ViChar* rsrcClass, ViChar* expandedName, ViChar* aliasIfExists) {
        viParseRsrc::fields(v, rm, resource, intfType, intfNum);
        v.out_text("rsrcClass", rsrcClass, 256);
        v.out_text("expandedName", expandedName, 256);
        v.out_text("aliasIfExists", aliasIfExists, 256);
    }
};

struct viGetAttribute {
    static constexpr const char* name = "viGetAttribute";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViObject vi, ViAttr attr, void* value) {
        v.integer("vi", vi);
        v.id("attr", attr);
        v.outputs();
        v.out_value("value", value);
    }
};

// The basic reads: count bytes at most into buf, retCount of them filled.
template <class V>
void read_fields(V& v, ViSession vi, Byte* buf, ViUInt32 count, ViUInt32* retCount) {
    v.integer("vi", vi);
    v.unsigned_integer("count", count);
    v.outputs();
    v.out_buffer("buf", buf, count, [retCount](size_t& filled) {
        if (retCount == nullptr) return false;
        filled = *retCount;
        return true;
    });
    v.out_integer("retCount", retCount);
}

// The basic writes: count bytes of buf, retCount of them sent.
template <class V>
void write_fields(V& v, ViSession vi, const Byte* buf, ViUInt32 count, ViUInt32* retCount) {
    v.integer("vi", vi);
    v.bytes("buf", buf, count);
    v.unsigned_integer("count", count);
    v.outputs();
    v.out_integer("retCount", retCount);
}

struct viRead {
    static constexpr const char* name = "viRead";
    static constexpr int bytes = 16;
    template <class V>
    static void fields(V& v, ViSession vi, Byte* buf, ViUInt32 count, ViUInt32* retCount) {
        read_fields(v, vi, buf, count, retCount);
    }
};

struct viWrite {
    static constexpr const char* name = "viWrite";
    static constexpr int bytes = 16;
    template <class V>
    static void fields(V& v, ViSession vi, const Byte* buf, ViUInt32 count, ViUInt32* retCount) {
        write_fields(v, vi, buf, count, retCount);
    }
};

struct viBufRead {
    static constexpr const char* name = "viBufRead";
    static constexpr int bytes = 16;
    template <class V>
    static void fields(V& v, ViSession vi, Byte* buf, ViUInt32 count, ViUInt32* retCount) {
        read_fields(v, vi, buf, count, retCount);
    }
};

struct viBufWrite {
    static constexpr const char* name = "viBufWrite";
    static constexpr int bytes = 16;
    template <class V>
    static void fields(V& v, ViSession vi, const Byte* buf, ViUInt32 count, ViUInt32* retCount) {
        write_fields(v, vi, buf, count, retCount);
    }
};

struct viReadSTB {
    static constexpr const char* name = "viReadSTB";
    static constexpr int bytes = 8;
    template <class V>
    static void fields(V& v, ViSession vi, ViUInt16* status) {
        v.integer("vi", vi);
        v.outputs();
        v.out_integer("status", status);
    }
};

struct viLock {
    static constexpr const char* name = "viLock";
    static constexpr int bytes = 20;
    template <class V>
    static void fields(V& v, ViSession vi, ViAccessMode lockType, ViUInt32 timeout, const ViChar* requestedKey,
                       ViChar* accessKey) {
        v.integer("vi", vi);
        v.integer("lockType", lockType);
        v.integer("timeout", timeout);
        v.text("requestedKey", requestedKey);
        v.outputs();
        v.out_text("accessKey", accessKey, 256);
    }
};

struct viUnlock {
    static constexpr const char* name = "viUnlock";
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession vi) {
        v.integer("vi", vi);
        v.outputs();
    }
};

struct viSetBuf {
    static constexpr const char* name = "viSetBuf";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViSession vi, ViUInt16 mask, ViUInt32 size) {
        v.integer("vi", vi);
        v.integer("mask", mask);
        v.unsigned_integer("size", size);
        v.outputs();
    }
};

struct viVPrintf {
    static constexpr const char* name = "viVPrintf";
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViSession vi, const ViChar* format) {
        viPrintf::fields(v, vi, format);
    }
};

struct viVScanf {
    static constexpr const char* name = "viVScanf";
    static constexpr int bytes = 12;
    template <class V, class Targets>
    static void fields(V& v, ViSession vi, const ViChar* readFormat, Targets targets) {
        viScanf::fields(v, vi, readFormat, targets);
    }
};

struct viVQueryf {
    static constexpr const char* name = "viVQueryf";
    static constexpr int bytes = 16;
    template <class V, class Targets>
    static void fields(V& v, ViSession vi, const ViChar* writeFormat, const ViChar* readFormat, Targets targets) {
        viQueryf::fields(v, vi, writeFormat, readFormat, targets);
    }
};

// Every call above, in the order of cmake/windows/VISA32_x86.def; each(Call{}) for each.
template <class Each>
void for_each_client_call(Each each) {
    each(viFindNext{});
    each(viParseRsrc{});
    each(viParseRsrcEx{});
    each(viGetAttribute{});
    each(viRead{});
    each(viWrite{});
    each(viBufRead{});
    each(viBufWrite{});
    each(viReadSTB{});
    each(viLock{});
    each(viUnlock{});
    each(viSetBuf{});
    each(viVPrintf{});
    each(viVScanf{});
    each(viVQueryf{});
}

// The functions of the simulated VISA that can be made to fail: the bridges' calls, then the calls above.
constexpr const char* const failing_functions[] = {
    viOpenDefaultRM::name, viFindRsrc::name,     viOpen::name,      viClose::name,       viStatusDesc::name,
    viClear::name,         viSetAttribute::name, viFlush::name,     viPrintf::name,      viQueryf::name,
    viScanf::name,         viFindNext::name,     viParseRsrc::name, viParseRsrcEx::name, viGetAttribute::name,
    viRead::name,          viWrite::name,        viBufRead::name,   viBufWrite::name,    viReadSTB::name,
    viLock::name,          viUnlock::name,       viSetBuf::name,    viVPrintf::name,     viVScanf::name,
    viVQueryf::name,
};

// The calls that a client may bind and the simulated USB instruments do not support (register-based, GPIB
// and VXI, triggers and signals, events, asynchronous and file transfers, formatting to a string): each
// fails at once, but viDisableEvent and viDiscardEvents, which find no event to disable or discard. Their
// other arguments are never read, so the call log gives the session alone: unsupported_fields. Name and
// argument bytes (0 for viSPrintf and viSScanf, which are variadic) in the order of VISA32_x86.def.
struct Unsupported {
    const char* name;
    int bytes;
};

constexpr Unsupported unsupported_calls[] = {
    {"viAssertTrigger", 8},
    {"viReadAsync", 16},
    {"viWriteAsync", 16},
    {"viReadToFile", 16},
    {"viWriteFromFile", 16},
    {"viTerminate", 12},
    {"viEnableEvent", 16},
    {"viDisableEvent", 12},
    {"viDiscardEvents", 12},
    {"viWaitOnEvent", 20},
    {"viInstallHandler", 16},
    {"viUninstallHandler", 16},
    {"viGpibControlREN", 8},
    {"viUsbControlOut", 28},
    {"viUsbControlIn", 32},
    {"viIn8", 16},
    {"viIn16", 16},
    {"viIn32", 16},
    {"viIn64", 16},
    {"viIn8Ex", 20},
    {"viIn16Ex", 20},
    {"viIn32Ex", 20},
    {"viIn64Ex", 20},
    {"viOut8", 16},
    {"viOut16", 16},
    {"viOut32", 16},
    {"viOut64", 20},
    {"viOut8Ex", 20},
    {"viOut16Ex", 20},
    {"viOut32Ex", 20},
    {"viOut64Ex", 24},
    {"viMoveIn8", 20},
    {"viMoveIn16", 20},
    {"viMoveIn32", 20},
    {"viMoveIn64", 20},
    {"viMoveIn8Ex", 24},
    {"viMoveIn16Ex", 24},
    {"viMoveIn32Ex", 24},
    {"viMoveIn64Ex", 24},
    {"viMoveOut8", 20},
    {"viMoveOut16", 20},
    {"viMoveOut32", 20},
    {"viMoveOut64", 20},
    {"viMoveOut8Ex", 24},
    {"viMoveOut16Ex", 24},
    {"viMoveOut32Ex", 24},
    {"viMoveOut64Ex", 24},
    {"viMove", 32},
    {"viMoveEx", 40},
    {"viMoveAsync", 36},
    {"viMoveAsyncEx", 44},
    {"viMapAddress", 28},
    {"viMapAddressEx", 32},
    {"viUnmapAddress", 4},
    {"viPeek8", 12},
    {"viPeek16", 12},
    {"viPeek32", 12},
    {"viPeek64", 12},
    {"viPoke8", 12},
    {"viPoke16", 12},
    {"viPoke32", 12},
    {"viPoke64", 16},
    {"viMemAlloc", 12},
    {"viMemAllocEx", 12},
    {"viMemFree", 8},
    {"viMemFreeEx", 12},
    {"viGpibControlATN", 8},
    {"viGpibSendIFC", 4},
    {"viGpibCommand", 16},
    {"viGpibPassControl", 12},
    {"viVxiCommandQuery", 16},
    {"viAssertUtilSignal", 8},
    {"viAssertIntrSignal", 12},
    {"viMapTrigger", 16},
    {"viUnmapTrigger", 12},
    {"viSPrintf", 0},
    {"viVSPrintf", 16},
    {"viSScanf", 0},
    {"viVSScanf", 16},
};

template <class V>
void unsupported_fields(V& v, ViSession vi) {
    v.integer("vi", vi);
    v.outputs();
}

}  // namespace visa
}  // namespace calls
