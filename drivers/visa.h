// The VISA library, as the oscilloscope bridges call it.
// Library: libvisa.so (Linux), VISA32.dll (Windows, imported by ordinal, as calls/visa_calls.h gives them;
// __stdcall on 32-bit Windows but for the three variadic functions, which are __cdecl).
#pragma once

#include "linkage.h"
#include "vitypes.h"

#define VI_ATTR_RD_BUF_OPER_MODE ((ViAttr)0x3FFF002Au)
#define VI_ATTR_WR_BUF_OPER_MODE ((ViAttr)0x3FFF002Du)
// The three modes are values for the two attributes above, not viFlush masks, although the numbers
// overlap: 2 is VI_FLUSH_WHEN_FULL here and VI_WRITE_BUF there.
#define VI_FLUSH_ON_ACCESS 1
#define VI_FLUSH_WHEN_FULL 2
#define VI_FLUSH_DISABLE 3

// viFlush masks
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
// Masks are separate bits, so they combine with |: discarding both buffers is 4 | 8 = 12.
#define VI_WRITE_BUF_DISCARD 8

#define VI_SUCCESS ((ViStatus)0)
// Positive, so a test for below zero lets it pass, while a comparison with VI_SUCCESS would reject
// it. It reports that a read stopped at the requested count, and more of the reply may remain.
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000E)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001D)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001E)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF0032)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003C)
#define VI_ERROR_IO ((ViStatus)0xBFFF003E)
#define VI_ERROR_INV_FMT ((ViStatus)0xBFFF003F)

#ifdef __cplusplus
extern "C" {
#endif

DRIVER_API ViStatus DRIVER_CALL viOpenDefaultRM(ViSession* rm);
DRIVER_API ViStatus DRIVER_CALL viFindRsrc(ViSession rm, const ViChar* expr, ViFindList* list,
                                           ViUInt32* count, ViChar desc[256]);
DRIVER_API ViStatus DRIVER_CALL viOpen(ViSession rm, const ViChar* name, ViAccessMode mode,
                                       ViUInt32 timeout, ViSession* vi);
DRIVER_API ViStatus DRIVER_CALL viClose(ViObject vi);
DRIVER_API ViStatus DRIVER_CALL viStatusDesc(ViObject vi, ViStatus status, ViChar desc[256]);
DRIVER_API ViStatus DRIVER_CALL viClear(ViSession vi);
DRIVER_API ViStatus DRIVER_CALL viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value);
DRIVER_API ViStatus DRIVER_CALL viFlush(ViSession vi, ViUInt16 mask);
// The compiler does not convert variadic arguments to what the format expects, so their types must
// match its directives. A literal percent sign in the text must be doubled, or it starts a
// directive.
DRIVER_API ViStatus DRIVER_CDECL viPrintf(ViSession vi, const ViChar* format, ...);
// Arguments for writeFormat come first, then the pointers that readFormat fills.
DRIVER_API ViStatus DRIVER_CDECL viQueryf(ViSession vi, const ViChar* writeFormat,
                                          const ViChar* readFormat, ...);
DRIVER_API ViStatus DRIVER_CDECL viScanf(ViSession vi, const ViChar* readFormat, ...);

#ifdef __cplusplus
}
#endif
