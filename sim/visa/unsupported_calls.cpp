// The VISA calls of register-based and GPIB or VXI instruments, of triggers and signals, and the formatting
// to and from a string: a client may bind them, and the simulated USB instruments support none of them.
// Each goes through the call guard, is logged, and returns VI_ERROR_NSUP_OPER.
#include "unsupported_calls.h"

#include "../../calls/visa_client_calls.h"
#include "../core/call_fields.h"
#include "simulator.h"
#include "vicalls.h"

namespace visasim {

// The common body of the exported functions below. It takes the function's name as text because
// nothing else tells the guard which call it is in, and it is noexcept because its callers are C
// functions: an exception must not travel into a C client, and one that got this far would end the
// process.
ViStatus unsupported(const char* function, ViSession vi) noexcept {
    // VI_ERROR_ALLOC is handed to the guard as a status of its own, apart from the
    // VI_ERROR_NSUP_OPER that the body gives.
    return simcore::driver_call(&Simulator::instance, VI_ERROR_ALLOC, function,
                                  [&](Simulator&, simcore::GuardedCall& call) {
                                      // The fields are written to the call's line before run, so
                                      // the session is recorded ahead of the outcome. The session
                                      // is the one argument that reaches this function, so the
                                      // others cannot be logged here.
                                      simcore::LogFields fields(call.line());
                                      calls::visa::unsupported_fields(fields, vi);
                                      // The caller gets what run returns, not the lambda's value
                                      // directly, which leaves the guard the last word on the
                                      // status. Nothing here looks vi up, so an unknown session is
                                      // not told apart from an open one.
                                      return call.run([] { return VI_ERROR_NSUP_OPER; });
                                  });
}

}  // namespace visasim

using visasim::unsupported;

extern "C" {

// The parameters other than vi are unnamed and so cannot be read or written: an output keeps the
// value the caller gave it, and a null pointer makes no difference. The name in quotes is typed by
// hand and not compared with the function, so a new entry made by copying needs both changed.
ViStatus DRIVER_CALL viIn8(ViSession vi, ViUInt16, ViBusAddress, ViUInt8*) { return unsupported("viIn8", vi); }
ViStatus DRIVER_CALL viIn16(ViSession vi, ViUInt16, ViBusAddress, ViUInt16*) { return unsupported("viIn16", vi); }
ViStatus DRIVER_CALL viIn32(ViSession vi, ViUInt16, ViBusAddress, ViUInt32*) { return unsupported("viIn32", vi); }
ViStatus DRIVER_CALL viIn64(ViSession vi, ViUInt16, ViBusAddress, ViUInt64*) { return unsupported("viIn64", vi); }
// The Ex forms take the 64-bit address type on every platform. The lists must stay those of
// vicalls.h although the arguments are unused: C linkage allows no overloads, so a differing list
// does not compile, and where the callee clears the stack it sets how many bytes are removed.
ViStatus DRIVER_CALL viIn8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt8*) { return unsupported("viIn8Ex", vi); }
ViStatus DRIVER_CALL viIn16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt16*) { return unsupported("viIn16Ex", vi); }
ViStatus DRIVER_CALL viIn32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt32*) { return unsupported("viIn32Ex", vi); }
ViStatus DRIVER_CALL viIn64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt64*) { return unsupported("viIn64Ex", vi); }
// The value to write comes by value and is dropped; there is no register space behind these calls
// to keep it in.
ViStatus DRIVER_CALL viOut8(ViSession vi, ViUInt16, ViBusAddress, ViUInt8) { return unsupported("viOut8", vi); }
ViStatus DRIVER_CALL viOut16(ViSession vi, ViUInt16, ViBusAddress, ViUInt16) { return unsupported("viOut16", vi); }
ViStatus DRIVER_CALL viOut32(ViSession vi, ViUInt16, ViBusAddress, ViUInt32) { return unsupported("viOut32", vi); }
ViStatus DRIVER_CALL viOut64(ViSession vi, ViUInt16, ViBusAddress, ViUInt64) { return unsupported("viOut64", vi); }
ViStatus DRIVER_CALL viOut8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt8) { return unsupported("viOut8Ex", vi); }
ViStatus DRIVER_CALL viOut16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt16) {
    return unsupported("viOut16Ex", vi);
}
ViStatus DRIVER_CALL viOut32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt32) {
    return unsupported("viOut32Ex", vi);
}
ViStatus DRIVER_CALL viOut64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViUInt64) {
    return unsupported("viOut64Ex", vi);
}
// The caller's buffer is left as it was, whatever the length says, so a client has to look at the
// status before it uses the contents.
ViStatus DRIVER_CALL viMoveIn8(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViUInt8*) {
    return unsupported("viMoveIn8", vi);
}
ViStatus DRIVER_CALL viMoveIn16(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViUInt16*) {
    return unsupported("viMoveIn16", vi);
}
ViStatus DRIVER_CALL viMoveIn32(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViUInt32*) {
    return unsupported("viMoveIn32", vi);
}
ViStatus DRIVER_CALL viMoveIn64(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViUInt64*) {
    return unsupported("viMoveIn64", vi);
}
ViStatus DRIVER_CALL viMoveIn8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViUInt8*) {
    return unsupported("viMoveIn8Ex", vi);
}
ViStatus DRIVER_CALL viMoveIn16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViUInt16*) {
    return unsupported("viMoveIn16Ex", vi);
}
ViStatus DRIVER_CALL viMoveIn32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViUInt32*) {
    return unsupported("viMoveIn32Ex", vi);
}
ViStatus DRIVER_CALL viMoveIn64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViUInt64*) {
    return unsupported("viMoveIn64Ex", vi);
}
// The source buffer is not read, so neither its size nor the length matters.
ViStatus DRIVER_CALL viMoveOut8(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, const ViUInt8*) {
    return unsupported("viMoveOut8", vi);
}
ViStatus DRIVER_CALL viMoveOut16(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, const ViUInt16*) {
    return unsupported("viMoveOut16", vi);
}
ViStatus DRIVER_CALL viMoveOut32(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, const ViUInt32*) {
    return unsupported("viMoveOut32", vi);
}
ViStatus DRIVER_CALL viMoveOut64(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, const ViUInt64*) {
    return unsupported("viMoveOut64", vi);
}
ViStatus DRIVER_CALL viMoveOut8Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, const ViUInt8*) {
    return unsupported("viMoveOut8Ex", vi);
}
ViStatus DRIVER_CALL viMoveOut16Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, const ViUInt16*) {
    return unsupported("viMoveOut16Ex", vi);
}
ViStatus DRIVER_CALL viMoveOut32Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, const ViUInt32*) {
    return unsupported("viMoveOut32Ex", vi);
}
ViStatus DRIVER_CALL viMoveOut64Ex(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, const ViUInt64*) {
    return unsupported("viMoveOut64Ex", vi);
}
// Source and destination each have a space, an offset and a width, which is why the list is longer
// than those of the buffer moves above.
ViStatus DRIVER_CALL viMove(ViSession vi, ViUInt16, ViBusAddress, ViUInt16, ViUInt16, ViBusAddress, ViUInt16,
                            ViBusSize) {
    return unsupported("viMove", vi);
}
ViStatus DRIVER_CALL viMoveEx(ViSession vi, ViUInt16, ViBusAddress64, ViUInt16, ViUInt16, ViBusAddress64, ViUInt16,
                              ViBusSize) {
    return unsupported("viMoveEx", vi);
}
// No transfer is started and the job id is not set, so there is no job to wait for or to terminate
// afterwards.
ViStatus DRIVER_CALL viMoveAsync(ViSession vi, ViUInt16, ViBusAddress, ViUInt16, ViUInt16, ViBusAddress, ViUInt16,
                                 ViBusSize, ViJobId*) {
    return unsupported("viMoveAsync", vi);
}
ViStatus DRIVER_CALL viMoveAsyncEx(ViSession vi, ViUInt16, ViBusAddress64, ViUInt16, ViUInt16, ViBusAddress64, ViUInt16,
                                   ViBusSize, ViJobId*) {
    return unsupported("viMoveAsyncEx", vi);
}
// The last parameter would receive the mapped address. It stays unset, so no pointer for the peeks
// and pokes below comes from here.
ViStatus DRIVER_CALL viMapAddress(ViSession vi, ViUInt16, ViBusAddress, ViBusSize, ViBoolean, ViAddr, ViAddr*) {
    return unsupported("viMapAddress", vi);
}
ViStatus DRIVER_CALL viMapAddressEx(ViSession vi, ViUInt16, ViBusAddress64, ViBusSize, ViBoolean, ViAddr, ViAddr*) {
    return unsupported("viMapAddressEx", vi);
}
// Mapping does not succeed in this library, so there is no window to release; the status is the
// same before and after a mapping attempt.
ViStatus DRIVER_CALL viUnmapAddress(ViSession vi) { return unsupported("viUnmapAddress", vi); }
// The address is not dereferenced and the result not set: a client that ignores the status reads
// its own old variable.
ViStatus DRIVER_CALL viPeek8(ViSession vi, ViAddr, ViUInt8*) { return unsupported("viPeek8", vi); }
ViStatus DRIVER_CALL viPeek16(ViSession vi, ViAddr, ViUInt16*) { return unsupported("viPeek16", vi); }
ViStatus DRIVER_CALL viPeek32(ViSession vi, ViAddr, ViUInt32*) { return unsupported("viPeek32", vi); }
ViStatus DRIVER_CALL viPeek64(ViSession vi, ViAddr, ViUInt64*) { return unsupported("viPeek64", vi); }
// Nothing is stored at the address, even if it points to real memory of the process.
ViStatus DRIVER_CALL viPoke8(ViSession vi, ViAddr, ViUInt8) { return unsupported("viPoke8", vi); }
ViStatus DRIVER_CALL viPoke16(ViSession vi, ViAddr, ViUInt16) { return unsupported("viPoke16", vi); }
ViStatus DRIVER_CALL viPoke32(ViSession vi, ViAddr, ViUInt32) { return unsupported("viPoke32", vi); }
ViStatus DRIVER_CALL viPoke64(ViSession vi, ViAddr, ViUInt64) { return unsupported("viPoke64", vi); }
// The offset is not set, so a client has none to pass on to viMemFree.
ViStatus DRIVER_CALL viMemAlloc(ViSession vi, ViBusSize, ViBusAddress*) { return unsupported("viMemAlloc", vi); }
ViStatus DRIVER_CALL viMemAllocEx(ViSession vi, ViBusSize, ViBusAddress64*) { return unsupported("viMemAllocEx", vi); }
// The offset is not compared with earlier allocations; any value gets the same answer.
ViStatus DRIVER_CALL viMemFree(ViSession vi, ViBusAddress) { return unsupported("viMemFree", vi); }
ViStatus DRIVER_CALL viMemFreeEx(ViSession vi, ViBusAddress64) { return unsupported("viMemFreeEx", vi); }
ViStatus DRIVER_CALL viGpibControlATN(ViSession vi, ViUInt16) { return unsupported("viGpibControlATN", vi); }
ViStatus DRIVER_CALL viGpibSendIFC(ViSession vi) { return unsupported("viGpibSendIFC", vi); }
// The returned count is not set to zero either, so it is no sign of how much was sent.
ViStatus DRIVER_CALL viGpibCommand(ViSession vi, const ViByte*, ViUInt32, ViUInt32*) {
    return unsupported("viGpibCommand", vi);
}
ViStatus DRIVER_CALL viGpibPassControl(ViSession vi, ViUInt16, ViUInt16) {
    return unsupported("viGpibPassControl", vi);
}
// The response word stays as the caller left it.
ViStatus DRIVER_CALL viVxiCommandQuery(ViSession vi, ViUInt16, ViUInt32, ViUInt32*) {
    return unsupported("viVxiCommandQuery", vi);
}
ViStatus DRIVER_CALL viAssertUtilSignal(ViSession vi, ViUInt16) { return unsupported("viAssertUtilSignal", vi); }
ViStatus DRIVER_CALL viAssertIntrSignal(ViSession vi, ViInt16, ViUInt32) {
    return unsupported("viAssertIntrSignal", vi);
}
// No route is remembered, so viUnmapTrigger has nothing to undo and answers alike for any pair of
// lines.
ViStatus DRIVER_CALL viMapTrigger(ViSession vi, ViInt16, ViInt16, ViUInt16) { return unsupported("viMapTrigger", vi); }
ViStatus DRIVER_CALL viUnmapTrigger(ViSession vi, ViInt16, ViInt16) { return unsupported("viUnmapTrigger", vi); }
// A variadic function needs the C convention, since the caller alone knows how many arguments it
// pushed. They are not walked with va_start, and the output buffer gets no text, not even a
// terminating zero.
ViStatus DRIVER_CDECL viSPrintf(ViSession vi, ViByte*, const ViChar*, ...) { return unsupported("viSPrintf", vi); }
// The list form has a fixed number of parameters and so can use the ordinary DRIVER_CALL.
ViStatus DRIVER_CALL viVSPrintf(ViSession vi, ViByte*, const ViChar*, ViVAList) {
    return unsupported("viVSPrintf", vi);
}
// The format is not parsed and no variable behind the dots is assigned.
ViStatus DRIVER_CDECL viSScanf(ViSession vi, const ViByte*, const ViChar*, ...) { return unsupported("viSScanf", vi); }
ViStatus DRIVER_CALL viVSScanf(ViSession vi, const ViByte*, const ViChar*, ViVAList) {
    return unsupported("viVSScanf", vi);
}

}  // extern "C"
