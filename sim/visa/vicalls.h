/* The VISA calls of a message-based client beyond those the bridges make (drivers/visa.h), with the
   attributes and statuses that go with them: what a C program or PyVISA needs to drive the simulated
   instruments through libvisa.so or the simulated VISA32.dll. Plain C. */
#pragma once

#include <stdarg.h>
#ifndef __cplusplus
#include <assert.h> /* static_assert, which the driver types use, in C */
#endif

#include "../../drivers/visa.h"

/* ViByte is for message data and ViUInt8 for 8-bit register values; they stay separate names so
   that the prototypes show which is meant. */
typedef unsigned char ViByte;
typedef uint8_t ViUInt8;
typedef ViUInt32 ViEventType;
typedef ViUInt32 ViEventFilter;
typedef ViUInt32 ViEvent;
/* Identifies an asynchronous operation. In this library such calls are refused, so no valid id is
   handed out. */
typedef ViUInt32 ViJobId;
typedef void* ViAddr;
/* This is the compiler's own va_list, whose layout depends on the platform. The caller starts it
   with va_start and ends it with va_end, and after a call that used it must not read further
   arguments from it. */
typedef va_list ViVAList;
/* Addresses and sizes on a register-based bus: of the width of a pointer, and the 64-bit forms. */
#if UINTPTR_MAX > 0xFFFFFFFFu
typedef uint64_t ViBusAddress;
/* With 64-bit pointers these are as wide as ViBusAddress64, so the plain and the Ex calls take
   arguments of the same size. */
typedef uint64_t ViBusSize;
#else
/* With 32-bit pointers they take four bytes and the Ex forms eight. A binding written by hand, as
   from Python, must make the same choice by pointer width, or the arguments after the address are
   read from the wrong place. */
typedef ViUInt32 ViBusAddress;
typedef ViUInt32 ViBusSize;
#endif
typedef uint64_t ViBusAddress64;
typedef uint64_t ViUInt64;
/* A handler must be declared with DRIVER_CALL itself: where that differs from the compiler's
   default convention, a plain function would leave the stack wrong. user is the pointer given at
   installation, handed back unchanged. */
typedef ViStatus(DRIVER_CALL* ViHndlr)(ViSession vi, ViEventType type, ViEvent context, ViAddr user);

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0
/* The same 256 stands as a plain number in the array parameters below; a change here would not
   reach them. */
#define VI_FIND_BUFLEN 256

/* Access modes of viOpen and lock types of viLock. */
#define VI_NO_LOCK 0u
/* The values are separate bits, so an access mode can join a lock with VI_LOAD_CONFIG. For viLock
   the two lock values are alternatives. */
#define VI_EXCLUSIVE_LOCK 1u
#define VI_SHARED_LOCK 2u
#define VI_LOAD_CONFIG 4u

/* The I/O timeout of a session, in milliseconds; VI_TMO_INFINITE waits for ever. */
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001Au)
/* Zero is a real setting, not "use the default": an operation that cannot finish at once times
   out. */
#define VI_TMO_IMMEDIATE 0u
#define VI_TMO_INFINITE 0xFFFFFFFFu

/* In this list the attributes whose number begins with 0xBFFF are strings and those with 0x3FFF
   are numbers. It decides what viGetAttribute's value must point to: a character buffer of 256 for
   a string, an integer of the attribute's own width for a number. */
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001u)
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002u)
#define VI_ATTR_RSRC_IMPL_VERSION ((ViAttr)0x3FFF0003u)
#define VI_ATTR_RSRC_LOCK_STATE ((ViAttr)0x3FFF0004u)
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016u)
/* The character counts for ending a read while VI_ATTR_TERMCHAR_EN is true; setting it alone
   changes nothing about where a read stops. */
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018u)
/* Takes one of the VI_PROT values below. */
#define VI_ATTR_IO_PROT ((ViAttr)0x3FFF001Cu)
#define VI_ATTR_RD_BUF_SIZE ((ViAttr)0x3FFF002Bu)
#define VI_ATTR_WR_BUF_SIZE ((ViAttr)0x3FFF002Eu)
#define VI_ATTR_SUPPRESS_END_EN ((ViAttr)0x3FFF0036u)
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038u)
#define VI_ATTR_MANF_NAME ((ViAttr)0xBFFF0072u)
#define VI_ATTR_MODEL_NAME ((ViAttr)0xBFFF0077u)
#define VI_ATTR_MANF_ID ((ViAttr)0x3FFF00D9u)
#define VI_ATTR_MODEL_CODE ((ViAttr)0x3FFF00DFu)
#define VI_ATTR_RSRC_SPEC_VERSION ((ViAttr)0x3FFF0170u)
/* Compared with VI_INTF_USB below to tell a USB session. */
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171u)
/* The board number, the 0 of USB0. It is not the USB interface number of the resource name's
   optional fifth part, which is VI_ATTR_USB_INTFC_NUM. */
#define VI_ATTR_INTF_NUM ((ViAttr)0x3FFF0176u)
#define VI_ATTR_RSRC_MANF_NAME ((ViAttr)0xBFFF0174u)
#define VI_ATTR_RSRC_MANF_ID ((ViAttr)0x3FFF0175u)
#define VI_ATTR_4882_COMPLIANT ((ViAttr)0x3FFF019Fu)
#define VI_ATTR_USB_SERIAL_NUM ((ViAttr)0xBFFF01A0u)
#define VI_ATTR_USB_INTFC_NUM ((ViAttr)0x3FFF01A1u)

#define VI_INTF_USB 7
#define VI_PROT_NORMAL 1
#define VI_PROT_USBTMC_VENDOR 5

/* Statuses. */
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003)
/* ViStatus is a signed 32-bit number: 0x3FFF.... is positive, a success or a warning, and
   0xBFFF.... negative, an error. A client must therefore test for less than zero. Comparing with
   zero would take VI_SUCCESS_TERM_CHAR, 1073676293, for a failure. */
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009A)
/* The resource is held by another session's lock; VI_ERROR_SESN_NLOCKED is the opposite case, an
   unlock by a session that holds none. */
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000F)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001F)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0020)
#define VI_ERROR_NSUP_FMT ((ViStatus)0xBFFF0041)
/* As a signed number this is -1073807257, the form in which Python clients usually show it. */
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009C)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6)
/* What every call but viStatusDesc returns while the bench, or a replay, is refused; viStatusDesc gives why. */
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000)

#ifdef __cplusplus
extern "C" {
#endif

/* Goes on with a list begun by viFindRsrc. In C an array parameter is only a pointer, so the 256
   documents the room the caller must provide and the compiler does not enforce it. */
DRIVER_API ViStatus DRIVER_CALL viFindNext(ViFindList list, ViChar desc[256]);
DRIVER_API ViStatus DRIVER_CALL viParseRsrc(ViSession rm, const ViChar* name, ViUInt16* intfType, ViUInt16* intfNum);
/* The three text outputs each need their own 256 characters. */
DRIVER_API ViStatus DRIVER_CALL viParseRsrcEx(ViSession rm, const ViChar* name, ViUInt16* intfType, ViUInt16* intfNum,
                                              ViChar rsrcClass[256], ViChar expandedName[256], ViChar aliasIfExists[256]);
/* value is untyped, so a wrong width is not caught by the compiler: a 16-bit variable given for a
   32-bit attribute would have its neighbour overwritten. vi is a ViObject, wider in meaning than a
   session. */
DRIVER_API ViStatus DRIVER_CALL viGetAttribute(ViObject vi, ViAttr attr, void* value);
/* The bytes are data, not a C string: no terminating zero is added, and retCount tells how many
   are valid. A return above zero, such as VI_SUCCESS_TERM_CHAR, still delivers data. */
DRIVER_API ViStatus DRIVER_CALL viRead(ViSession vi, ViByte* buf, ViUInt32 count, ViUInt32* retCount);
DRIVER_API ViStatus DRIVER_CALL viWrite(ViSession vi, const ViByte* buf, ViUInt32 count, ViUInt32* retCount);
/* The buffered pair belongs with the formatted calls; mixing it with plain viRead and viWrite on
   one session can reorder data unless the buffers are flushed. */
DRIVER_API ViStatus DRIVER_CALL viBufRead(ViSession vi, ViByte* buf, ViUInt32 count, ViUInt32* retCount);
DRIVER_API ViStatus DRIVER_CALL viBufWrite(ViSession vi, const ViByte* buf, ViUInt32 count, ViUInt32* retCount);
/* The status byte comes in a 16-bit variable, so passing the address of a single byte would write
   past it. */
DRIVER_API ViStatus DRIVER_CALL viReadSTB(ViSession vi, ViUInt16* status);
/* A shared lock is joined by giving its key as requestedKey, and accessKey receives the key to
   pass on. Locks nest, as the two NESTED statuses above report, so each successful viLock needs a
   viUnlock of its own. */
DRIVER_API ViStatus DRIVER_CALL viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, const ViChar* requestedKey,
                                       ViChar accessKey[256]);
DRIVER_API ViStatus DRIVER_CALL viUnlock(ViSession vi);
DRIVER_API ViStatus DRIVER_CALL viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
/* The list forms have a fixed number of parameters, so they can use DRIVER_CALL and be bound from
   languages that cannot make variadic calls. */
DRIVER_API ViStatus DRIVER_CALL viVPrintf(ViSession vi, const ViChar* format, ViVAList params);
DRIVER_API ViStatus DRIVER_CALL viVScanf(ViSession vi, const ViChar* format, ViVAList params);
/* One list serves both formats: the arguments of writeFormat come first, and those of readFormat,
   which are pointers, follow. */
DRIVER_API ViStatus DRIVER_CALL viVQueryf(ViSession vi, const ViChar* writeFormat, const ViChar* readFormat,
                                          ViVAList params);

/* Calls a client may bind that the simulated instruments do not support: each returns VI_ERROR_NSUP_OPER,
   but for viDisableEvent and viDiscardEvents, which find no event enabled or queued and say so. */
DRIVER_API ViStatus DRIVER_CALL viAssertTrigger(ViSession vi, ViUInt16 protocol);
/* As the operation does not start, buf may be reused at once and jobId must not be taken for a
   running job. */
DRIVER_API ViStatus DRIVER_CALL viReadAsync(ViSession vi, ViByte* buf, ViUInt32 count, ViJobId* jobId);
DRIVER_API ViStatus DRIVER_CALL viWriteAsync(ViSession vi, const ViByte* buf, ViUInt32 count, ViJobId* jobId);
DRIVER_API ViStatus DRIVER_CALL viReadToFile(ViSession vi, const ViChar* file, ViUInt32 count, ViUInt32* retCount);
DRIVER_API ViStatus DRIVER_CALL viWriteFromFile(ViSession vi, const ViChar* file, ViUInt32 count, ViUInt32* retCount);
/* Without asynchronous jobs there is no jobId for which this could do anything. */
DRIVER_API ViStatus DRIVER_CALL viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId);
DRIVER_API ViStatus DRIVER_CALL viEnableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism, ViEventFilter context);
DRIVER_API ViStatus DRIVER_CALL viDisableEvent(ViSession vi, ViEventType type, ViUInt16 mechanism);
DRIVER_API ViStatus DRIVER_CALL viDiscardEvents(ViSession vi, ViEventType type, ViUInt16 mechanism);
/* Refused at once instead of waiting, so a loop that repeats it until an event comes would spin
   without end; it has to stop on the error. */
DRIVER_API ViStatus DRIVER_CALL viWaitOnEvent(ViSession vi, ViEventType type, ViUInt32 timeout, ViEventType* outType,
                                              ViEvent* outContext);
/* A client that depends on its handler must check this status, as the refusal is its one sign that
   the handler will not run. */
DRIVER_API ViStatus DRIVER_CALL viInstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user);
DRIVER_API ViStatus DRIVER_CALL viUninstallHandler(ViSession vi, ViEventType type, ViHndlr handler, ViAddr user);
DRIVER_API ViStatus DRIVER_CALL viGpibControlREN(ViSession vi, ViUInt16 mode);
/* buf is const here because data goes to the device; the In form fills its buffer and has a
   retCount, since a device may send less than length. */
DRIVER_API ViStatus DRIVER_CALL viUsbControlOut(ViSession vi, ViInt16 requestType, ViInt16 request, ViUInt16 value,
                                                ViUInt16 index, ViUInt16 length, const ViByte* buf);
DRIVER_API ViStatus DRIVER_CALL viUsbControlIn(ViSession vi, ViInt16 requestType, ViInt16 request, ViUInt16 value,
                                               ViUInt16 index, ViUInt16 length, ViByte* buf, ViUInt16* retCount);

/* Register-based access, GPIB and VXI control, triggers and signals, and formatting to and from a
   string: none of them has a meaning for the simulated USB instruments, and each returns
   VI_ERROR_NSUP_OPER. */
DRIVER_API ViStatus DRIVER_CALL viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8* val8);
/* The definitions in unsupported_calls.cpp leave their parameters unnamed, so the names here are
   where the meaning can be read. Both lists must agree, or that file does not compile. */
DRIVER_API ViStatus DRIVER_CALL viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16* val16);
DRIVER_API ViStatus DRIVER_CALL viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32* val32);
DRIVER_API ViStatus DRIVER_CALL viIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64* val64);
/* Ex changes the type of the offset alone; the value keeps the width given by the number in the
   name. */
DRIVER_API ViStatus DRIVER_CALL viIn8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt8* val8);
DRIVER_API ViStatus DRIVER_CALL viIn16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt16* val16);
DRIVER_API ViStatus DRIVER_CALL viIn32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt32* val32);
DRIVER_API ViStatus DRIVER_CALL viIn64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt64* val64);
/* The value is passed by value, where the viIn forms take a pointer to store it through. */
DRIVER_API ViStatus DRIVER_CALL viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 val8);
DRIVER_API ViStatus DRIVER_CALL viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 val16);
DRIVER_API ViStatus DRIVER_CALL viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 val32);
DRIVER_API ViStatus DRIVER_CALL viOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64 val64);
DRIVER_API ViStatus DRIVER_CALL viOut8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt8 val8);
DRIVER_API ViStatus DRIVER_CALL viOut16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt16 val16);
DRIVER_API ViStatus DRIVER_CALL viOut32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt32 val32);
DRIVER_API ViStatus DRIVER_CALL viOut64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt64 val64);
DRIVER_API ViStatus DRIVER_CALL viMoveIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                          ViUInt8* buf8);
/* length counts elements, not bytes: a length of 4 stands for 8 bytes here and for 32 in
   viMoveIn64. Its type is ViBusSize even in the Ex forms, so it stays of pointer width. */
DRIVER_API ViStatus DRIVER_CALL viMoveIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                           ViUInt16* buf16);
DRIVER_API ViStatus DRIVER_CALL viMoveIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                           ViUInt32* buf32);
DRIVER_API ViStatus DRIVER_CALL viMoveIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                           ViUInt64* buf64);
DRIVER_API ViStatus DRIVER_CALL viMoveIn8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                            ViUInt8* buf8);
DRIVER_API ViStatus DRIVER_CALL viMoveIn16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                             ViUInt16* buf16);
DRIVER_API ViStatus DRIVER_CALL viMoveIn32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                             ViUInt32* buf32);
DRIVER_API ViStatus DRIVER_CALL viMoveIn64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                             ViUInt64* buf64);
DRIVER_API ViStatus DRIVER_CALL viMoveOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                           const ViUInt8* buf8);
/* const marks the buffer as the source of the move; otherwise the list is that of viMoveIn16. */
DRIVER_API ViStatus DRIVER_CALL viMoveOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                            const ViUInt16* buf16);
DRIVER_API ViStatus DRIVER_CALL viMoveOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                            const ViUInt32* buf32);
DRIVER_API ViStatus DRIVER_CALL viMoveOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                            const ViUInt64* buf64);
DRIVER_API ViStatus DRIVER_CALL viMoveOut8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                             const ViUInt8* buf8);
DRIVER_API ViStatus DRIVER_CALL viMoveOut16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                              const ViUInt16* buf16);
DRIVER_API ViStatus DRIVER_CALL viMoveOut32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                              const ViUInt32* buf32);
DRIVER_API ViStatus DRIVER_CALL viMoveOut64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                              const ViUInt64* buf64);
/* Both sides are described by space, offset and width instead of a buffer, and srcLength counts
   elements of srcWidth. */
DRIVER_API ViStatus DRIVER_CALL viMove(ViSession vi, ViUInt16 srcSpace, ViBusAddress srcOffset, ViUInt16 srcWidth,
                                       ViUInt16 destSpace, ViBusAddress destOffset, ViUInt16 destWidth,
                                       ViBusSize srcLength);
DRIVER_API ViStatus DRIVER_CALL viMoveEx(ViSession vi, ViUInt16 srcSpace, ViBusAddress64 srcOffset, ViUInt16 srcWidth,
                                         ViUInt16 destSpace, ViBusAddress64 destOffset, ViUInt16 destWidth,
                                         ViBusSize srcLength);
/* jobId is an output placed last, after the parameters shared with viMove. */
DRIVER_API ViStatus DRIVER_CALL viMoveAsync(ViSession vi, ViUInt16 srcSpace, ViBusAddress srcOffset, ViUInt16 srcWidth,
                                            ViUInt16 destSpace, ViBusAddress destOffset, ViUInt16 destWidth,
                                            ViBusSize srcLength, ViJobId* jobId);
DRIVER_API ViStatus DRIVER_CALL viMoveAsyncEx(ViSession vi, ViUInt16 srcSpace, ViBusAddress64 srcOffset,
                                              ViUInt16 srcWidth, ViUInt16 destSpace, ViBusAddress64 destOffset,
                                              ViUInt16 destWidth, ViBusSize srcLength, ViJobId* jobId);
/* address is where the mapped pointer would be stored. As the call is refused, the variable keeps
   its old value, so the status must be checked before it is used. */
DRIVER_API ViStatus DRIVER_CALL viMapAddress(ViSession vi, ViUInt16 mapSpace, ViBusAddress mapOffset, ViBusSize mapSize,
                                             ViBoolean access, ViAddr suggested, ViAddr* address);
DRIVER_API ViStatus DRIVER_CALL viMapAddressEx(ViSession vi, ViUInt16 mapSpace, ViBusAddress64 mapOffset,
                                               ViBusSize mapSize, ViBoolean access, ViAddr suggested, ViAddr* address);
DRIVER_API ViStatus DRIVER_CALL viUnmapAddress(ViSession vi);
/* Takes a mapped address, not a space and an offset as viIn8 does; it belongs after a successful
   viMapAddress. */
DRIVER_API ViStatus DRIVER_CALL viPeek8(ViSession vi, ViAddr address, ViUInt8* val8);
DRIVER_API ViStatus DRIVER_CALL viPeek16(ViSession vi, ViAddr address, ViUInt16* val16);
DRIVER_API ViStatus DRIVER_CALL viPeek32(ViSession vi, ViAddr address, ViUInt32* val32);
DRIVER_API ViStatus DRIVER_CALL viPeek64(ViSession vi, ViAddr address, ViUInt64* val64);
DRIVER_API ViStatus DRIVER_CALL viPoke8(ViSession vi, ViAddr address, ViUInt8 val8);
DRIVER_API ViStatus DRIVER_CALL viPoke16(ViSession vi, ViAddr address, ViUInt16 val16);
DRIVER_API ViStatus DRIVER_CALL viPoke32(ViSession vi, ViAddr address, ViUInt32 val32);
DRIVER_API ViStatus DRIVER_CALL viPoke64(ViSession vi, ViAddr address, ViUInt64 val64);
/* offset is an output here and the input of viMemFree, which is why one is a pointer and the other
   a plain value. */
DRIVER_API ViStatus DRIVER_CALL viMemAlloc(ViSession vi, ViBusSize size, ViBusAddress* offset);
DRIVER_API ViStatus DRIVER_CALL viMemAllocEx(ViSession vi, ViBusSize size, ViBusAddress64* offset);
DRIVER_API ViStatus DRIVER_CALL viMemFree(ViSession vi, ViBusAddress offset);
DRIVER_API ViStatus DRIVER_CALL viMemFreeEx(ViSession vi, ViBusAddress64 offset);
DRIVER_API ViStatus DRIVER_CALL viGpibControlATN(ViSession vi, ViUInt16 mode);
DRIVER_API ViStatus DRIVER_CALL viGpibSendIFC(ViSession vi);
/* cmd holds bytes with an explicit count, so it need not end in zero. */
DRIVER_API ViStatus DRIVER_CALL viGpibCommand(ViSession vi, const ViByte* cmd, ViUInt32 count, ViUInt32* retCount);
DRIVER_API ViStatus DRIVER_CALL viGpibPassControl(ViSession vi, ViUInt16 primAddr, ViUInt16 secAddr);
DRIVER_API ViStatus DRIVER_CALL viVxiCommandQuery(ViSession vi, ViUInt16 mode, ViUInt32 cmd, ViUInt32* response);
DRIVER_API ViStatus DRIVER_CALL viAssertUtilSignal(ViSession vi, ViUInt16 line);
/* mode is signed here, while viAssertUtilSignal takes an unsigned line; a binding must keep the
   two types apart. */
DRIVER_API ViStatus DRIVER_CALL viAssertIntrSignal(ViSession vi, ViInt16 mode, ViUInt32 statusID);
DRIVER_API ViStatus DRIVER_CALL viMapTrigger(ViSession vi, ViInt16 trigSrc, ViInt16 trigDest, ViUInt16 mode);
DRIVER_API ViStatus DRIVER_CALL viUnmapTrigger(ViSession vi, ViInt16 trigSrc, ViInt16 trigDest);
/* Uses DRIVER_CDECL because of the variable arguments, unlike its neighbours. A binding that
   applies one convention to the whole library would be wrong for this call and viSScanf where the
   two conventions differ. */
DRIVER_API ViStatus DRIVER_CDECL viSPrintf(ViSession vi, ViByte* buf, const ViChar* writeFormat, ...);
DRIVER_API ViStatus DRIVER_CALL viVSPrintf(ViSession vi, ViByte* buf, const ViChar* writeFormat, ViVAList params);
DRIVER_API ViStatus DRIVER_CDECL viSScanf(ViSession vi, const ViByte* buf, const ViChar* readFormat, ...);
/* buf is the text to read from and so is const; the results would go through the pointers in
   params. */
DRIVER_API ViStatus DRIVER_CALL viVSScanf(ViSession vi, const ViByte* buf, const ViChar* readFormat, ViVAList params);

#ifdef __cplusplus
}
#endif
