// The VISA calls that the oscilloscope bridges make, each described once: its name, its ordinal in
// VISA32.dll (the bridges import by ordinal on Windows), its argument bytes on 32-bit Windows (the N of
// Name@N; 0 for the variadic functions, which are __cdecl and exported under the plain name) and its inputs
// and outputs. The recording VISA writes a call's record from fields(), the simulated VISA its call-log line,
// and its replay matches the call against a record by it. Visitors as in aqdrv4_calls.h, and:
//   unsigned_integer(name, value): an unsigned input (written as the signed 64-bit number of its bits);
//   id(name, value): an input that is an id (an attribute), which the call log gives in hexadecimal;
//   sent(format): what a write format sends (the text of a format without directives);
//   targets(format, targets): the targets of a read format after the read; targets_not_held(): those of a
//     query whose write format takes arguments, which the recording does not hold.
#pragma once

#include "../drivers/visa.h"
#include "visa_directives.h"

namespace calls {
namespace visa {

struct viOpenDefaultRM {
    static constexpr const char* name = "viOpenDefaultRM";
    static constexpr int ordinal = 141;
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession* rm) {
        v.outputs();
        v.out_integer("rm", rm);
    }
};

struct viFindRsrc {
    static constexpr const char* name = "viFindRsrc";
    static constexpr int ordinal = 129;
    static constexpr int bytes = 20;
    template <class V>
    static void fields(V& v, ViSession rm, const ViChar* expr, ViFindList* list, ViUInt32* count, ViChar* desc) {
        v.integer("rm", rm);
        v.text("expr", expr);
        v.outputs();
        v.out_integer("list", list);
        v.out_integer("count", count);
        v.out_text("desc", desc, 256);
    }
};

struct viOpen {
    static constexpr const char* name = "viOpen";
    static constexpr int ordinal = 131;
    static constexpr int bytes = 20;
    template <class V>
    static void fields(V& v, ViSession rm, const ViChar* resource, ViAccessMode mode, ViUInt32 timeout,
                       ViSession* vi) {
        v.integer("rm", rm);
        v.text("name", resource);
        v.integer("mode", mode);
        v.integer("timeout", timeout);
        v.outputs();
        v.out_integer("vi", vi);
    }
};

struct viClose {
    static constexpr const char* name = "viClose";
    static constexpr int ordinal = 132;
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViObject vi) {
        v.integer("vi", vi);
        v.outputs();
    }
};

struct viStatusDesc {
    static constexpr const char* name = "viStatusDesc";
    static constexpr int ordinal = 142;
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViObject vi, ViStatus error, ViChar* desc) {
        v.integer("vi", vi);
        v.integer("error", error, "status");
        v.outputs();
        v.out_text("desc", desc, 256);
    }
};

struct viClear {
    static constexpr const char* name = "viClear";
    static constexpr int ordinal = 260;
    static constexpr int bytes = 4;
    template <class V>
    static void fields(V& v, ViSession vi) {
        v.integer("vi", vi);
        v.outputs();
    }
};

struct viSetAttribute {
    static constexpr const char* name = "viSetAttribute";
    static constexpr int ordinal = 134;
    static constexpr int bytes = 12;
    template <class V>
    static void fields(V& v, ViObject vi, ViAttr attr, ViAttrState value) {
        v.integer("vi", vi);
        v.id("attr", attr);
        v.unsigned_integer("value", value);
        v.outputs();
    }
};

struct viFlush {
    static constexpr const char* name = "viFlush";
    static constexpr int ordinal = 268;
    static constexpr int bytes = 8;
    template <class V>
    static void fields(V& v, ViSession vi, ViUInt16 mask) {
        v.integer("vi", vi);
        v.integer("mask", mask);
        v.outputs();
    }
};

// The formatted I/O: a write's arguments are not recorded, only its format and what a format without
// directives sends; a read's targets after the read.
struct viPrintf {
    static constexpr const char* name = "viPrintf";
    static constexpr int ordinal = 269;
    static constexpr int bytes = 0;
    template <class V>
    static void fields(V& v, ViSession vi, const ViChar* format) {
        v.integer("vi", vi);
        v.text("format", format);
        v.sent(format);
        v.outputs();
    }
};

struct viQueryf {
    static constexpr const char* name = "viQueryf";
    static constexpr int ordinal = 279;
    static constexpr int bytes = 0;
    // The write format's arguments come before the read's targets: these are known only after a write
    // format without directives.
    template <class V, class Targets>
    static void fields(V& v, ViSession vi, const ViChar* writeFormat, const ViChar* readFormat, Targets targets) {
        v.integer("vi", vi);
        v.text("writeFormat", writeFormat);
        v.sent(writeFormat);
        v.text("readFormat", readFormat);
        v.outputs();
        if (writeFormat != nullptr && !has_directive(writeFormat)) {
            v.targets(readFormat, targets);
        } else {
            v.targets_not_held();
        }
    }
};

struct viScanf {
    static constexpr const char* name = "viScanf";
    static constexpr int ordinal = 271;
    static constexpr int bytes = 0;
    template <class V, class Targets>
    static void fields(V& v, ViSession vi, const ViChar* readFormat, Targets targets) {
        v.integer("vi", vi);
        v.text("readFormat", readFormat);
        v.outputs();
        v.targets(readFormat, targets);
    }
};

// Every call, in the order of drivers/visa.h; each(Call{}) for each.
template <class Each>
void for_each_call(Each each) {
    each(viOpenDefaultRM{});
    each(viFindRsrc{});
    each(viOpen{});
    each(viClose{});
    each(viStatusDesc{});
    each(viClear{});
    each(viSetAttribute{});
    each(viFlush{});
    each(viPrintf{});
    each(viQueryf{});
    each(viScanf{});
}

// The calls' names in that order: those that a recording holds.
constexpr const char* const functions[] = {
    viOpenDefaultRM::name, viFindRsrc::name,     viOpen::name,  viClose::name,   viStatusDesc::name, viClear::name,
    viSetAttribute::name,  viFlush::name,        viPrintf::name, viQueryf::name, viScanf::name,
};

}  // namespace visa
}  // namespace calls
