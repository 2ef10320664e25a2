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

}  // namespace visa
}  // namespace calls
