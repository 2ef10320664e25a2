// The VISA calls of drivers/visa.h. Each one runs through the simulated drivers' call guard: it holds the
// library's lock, counts itself against the injected faults, does its work and writes one line to the
// call log; no C++ exception leaves it.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "../../drivers/visa.h"
#include "../../calls/visa_client_calls.h"
#include "../core/call_fields.h"
#include "replayed_io.h"
#include "vicalls.h"
#include "simulator.h"
#include "status.h"
#include "unsupported_calls.h"

using visasim::Session;
using visasim::unsupported;
using visasim::Simulator;

namespace {

using simcore::GuardedCall;
using simcore::replay::Match;

// Under a replay (INSTRUMENT_REPLAY), the calls that the bridges make are answered from the recording:
// viOpenDefaultRM, viFindRsrc, viOpen, viClose, viStatusDesc, viClear, viSetAttribute, viFlush and the
// formatted I/O, whose va_list forms answer as the variadic ones are recorded. What a replay compares: every
// input passed by value, session, find list and resource manager handles as they were recorded (the replay
// gives out the recorded ones), numbers exactly, texts and formats byte for byte; and whether the caller gave
// a place for each output. A write format's arguments are not in the recording (only the formats, and the
// text that a format without directives sends), so only its format is compared; a read's targets are filled
// from the recorded values, the bytes of a counted block within the room that its count gives. Every other
// call fails under a replay.
void no_fields() {}

// The call log's fields of a call as calls/visa_calls.h and calls/visa_client_calls.h describe it: no more
// than its inputs.
class LogFields : public simcore::LogFields {
public:
    using simcore::LogFields::LogFields;
    // Both describe() and matched() pass their fields object to Call::fields, so each method that
    // a call's description uses must exist here too, even where the log has nothing to write for
    // it.
    void sent(const char*) {}
    void bytes(const char*, const ViByte*, ViUInt32) {}
    void out_value(const char*, void*) {}
    // Leaves the argument list unread. describe() runs before the call's work, so an argument
    // taken from the list here would be missing when the formats are worked through later.
    void targets(const char*, va_list*) {}
    void targets_not_held() {}
};

// The same held against its record under a replay.
class MatchFields : public simcore::MatchFields {
public:
    using simcore::MatchFields::MatchFields;
    // Holds the write format against the record; the caller's arguments behind it play no part.
    void sent(const char* format) { visasim::replay_written(match_, format); }
    // Here the argument list is really used: the caller's pointers are taken from it and filled,
    // so this must run no more than once for each list.
    void targets(const char* format, va_list* args) { visasim::replay_targets(match_, format, args); }
    void targets_not_held() {
        // Refusing is the only honest answer: without the write arguments' types the list cannot
        // be stepped past them to reach the read targets that follow.
        match_.refuse("a query whose write format takes arguments, which the recording does not hold");
    }
};

// Writes the call's inputs into its log line. It is called ahead of call.run(), so the line holds
// the inputs also when the work then fails.
template <class Call, class... Args>
void describe(GuardedCall& call, Args... args) {
    LogFields fields(call.line());
    Call::fields(fields, args...);
}

// Gives back the comparison as a function and does not make it: the arguments are kept by value
// until call.run() has a Match to hand over. Pointers, a va_list* among them, are copied as
// pointers only, so what they point to must last until the call returns; the exported functions
// keep their va_list open that long.
template <class Call, class... Args>
auto matched(Args... args) {
    return [=](Match& match) {
        MatchFields fields(match);
        // The same description that wrote the log line now drives the comparison, which keeps the
        // two in step: a field added to Call::fields is both logged and compared. finish() comes
        // after the last field.
        Call::fields(fields, args...);
        fields.finish();
    };
}

// One VISA call, whole, through the simulated drivers' call guard: body(sim, call) describes the call into
// call.line() and runs it with call.run().
template <class Body>
ViStatus visa_call(const char* function, Body body) noexcept {
    // Simulator::instance is handed over and not called here, so that a failure while it is being
    // made arises inside driver_call. This function is noexcept: an exception that got as far as
    // here would end the process.
    return simcore::driver_call(&Simulator::instance, VI_ERROR_ALLOC, function, body);
}

// The session behind handle when it is an instrument session; status says why not.
std::shared_ptr<Session> instrument_session(Simulator& sim, ViSession vi, ViStatus& status, bool io = true) {
    // The checks run from the handle outwards and the first that fails gives the status: a closed
    // handle is VI_ERROR_INV_OBJECT, a resource manager's handle VI_ERROR_NSUP_OPER. The kind must
    // be known before device is used, since only viOpen sets a device. The caller gets a
    // shared_ptr and should keep it for the whole call: a wait lets go of the library's lock, and
    // another thread may close the session meanwhile.
    std::shared_ptr<Session> session = sim.sessions.find(vi);
    if (!session) {
        status = VI_ERROR_INV_OBJECT;
        return nullptr;
    }
    if (session->kind != Session::Kind::instrument) {
        status = VI_ERROR_NSUP_OPER;
        return nullptr;
    }
    // Comes before the lock check, so a device that is gone is reported as lost even if another
    // session had it locked.
    if (!sim.bus.attached_now(session->device.get())) {
        status = VI_ERROR_CONN_LOST;
        return nullptr;
    }
    // Callers that pass io = false skip this check. viLock has to: otherwise it would fail at once
    // with VI_ERROR_RSRC_LOCKED when another session holds the lock, and never reach the waiting
    // in take_lock().
    if (io && !sim.locks.accessible(session->device.get(), session->handle)) {
        status = VI_ERROR_RSRC_LOCKED;
        return nullptr;
    }
    status = VI_SUCCESS;
    return session;
}

// Makes the function through which the write buffer and viWrite send bytes to the session's
// device. It holds sim and call by reference, so it must not outlive the call it was made in; the
// session is held by shared_ptr. end says whether the last byte carries the END mark.
visasim::Sink sink_of(Simulator& sim, GuardedCall& call, const std::shared_ptr<Session>& session) {
    return [&sim, &call, session](const std::uint8_t* data, std::size_t size, bool end) -> ViStatus {
        return sim.send(call.lock(), *session, data, size, end);
    };
}

// Waits for the instrument's next response message, as long as the session's timeout allows.
visasim::Refill refill_of(Simulator& sim, GuardedCall& call, const std::shared_ptr<Session>& session) {
    // Like the sink, the function made here is good only within its call, because it waits on that
    // call's lock.
    return [&sim, &call, session](visasim::ReadBuffer& buffer) -> ViStatus {
        // The deadline is set when the refill is asked for, not when it is made, so each message
        // waited for gets the whole timeout. With 2000 ms, a read that needs two messages may take
        // close to 4000 ms. The attribute is read here too, so a timeout set before the refill
        // counts.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(session->timeout_ms);
        // last allows one more look after the time has run out, so a response that came in
        // together with the timeout is still taken. With a timeout of 0 the loop looks, waits no
        // time at all, looks once more and gives VI_ERROR_TMO.
        for (bool last = false;; ) {
            // Asked again on each pass, because the wait lets go of the library's lock and the
            // device may have been detached in that time.
            if (!sim.bus.attached_now(session->device.get())) return VI_ERROR_CONN_LOST;
            // A response is taken whole, so the buffer starts over at position 0 and its end is
            // the end of the message. Whatever the buffer held before is replaced; a refill is for
            // a buffer that has been used up.
            if (session->device->take_response(buffer.data)) {
                buffer.pos = 0;
                buffer.end = true;
                return VI_SUCCESS;
            }
            if (last) return VI_ERROR_TMO;
            if (session->timeout_ms == VI_TMO_INFINITE) {
                // Waking proves nothing about this session's response: viClose, viClear and
                // viUnlock notify the same condition, and a wait may also end by itself. That is
                // why the loop goes back and tests everything again.
                sim.output_ready.wait(call.lock());
            } else if (sim.output_ready.wait_until(call.lock(), deadline) == std::cv_status::timeout) {
                last = true;
            }
        }
    };
}

// Reads by format from the session's formatted read buffer, shared with viBufRead, fetching
// messages as needed. In VI_FLUSH_ON_ACCESS mode the rest of the reply is then dropped, also when
// the scan failed. If a format takes only the first number of "1.5,2.5", the next viScanf waits
// for a new message in that mode, and goes on at ",2.5" in the other.
ViStatus scan(Simulator& sim, GuardedCall& call, const std::shared_ptr<Session>& session, const ViChar* format,
              va_list* args) {
    ViStatus status = visasim::scan_text(format, args, session->read, refill_of(sim, call, session));
    if (session->read_mode == VI_FLUSH_ON_ACCESS) session->read.discard();
    return status;
}

// Call is viPrintf or viVPrintf: both are replayed as viPrintf is recorded, and so for the other two.
template <class Call>
ViStatus printf_call(ViSession vi, const ViChar* format, va_list* args) {
    // Call::name goes to the log, so viVPrintf is logged under its own name, while the comparison
    // and the name given at the end are viPrintf's.
    return visa_call(Call::name, [&](Simulator& sim, GuardedCall& call) {
        describe<Call>(call, vi, format);
        // no_fields stands where read_call() passes nothing_moved(): this call has no output that
        // an injected failure would have to set.
        return call.run(
            [&]() -> ViStatus {
                ViStatus status = VI_SUCCESS;
                auto session = instrument_session(sim, vi, status);
                if (!session) return status;
                visasim::FormattedText text;
                // The whole text is made before the write buffer is touched, so a format that
                // fails leaves nothing half written in the buffer or at the instrument.
                status = visasim::format_text(format, args, text);
                if (status < 0) return status;
                // The buffer is given the session's mode and the sink together: whether the text
                // goes out now or is kept for later is settled there. A success therefore does not
                // mean that the instrument has the text.
                return session->write.write(text, session->write_mode, sink_of(sim, call, session));
            },
            no_fields, matched<calls::visa::viPrintf>(vi, format), calls::visa::viPrintf::name);
    });
}

// One argument list serves both formats, and it goes by pointer so that format_text() leaves it
// standing at the first read target. With the formats "CH%d?" and "%lf" and the arguments 2,
// &volts, the write takes the 2 and the scan then finds &volts. Formatting must come first and
// must run once only.
template <class Call>
ViStatus queryf_call(ViSession vi, const ViChar* write_format, const ViChar* read_format, va_list* args) {
    return visa_call(Call::name, [&](Simulator& sim, GuardedCall& call) {
        describe<Call>(call, vi, write_format, read_format, args);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            // Checked before anything is formatted or sent, so that a query which could not be
            // read back never reaches the instrument and leaves no reply waiting there.
            if (read_format == nullptr) return VI_ERROR_USER_BUF;
            visasim::FormattedText text;
            status = visasim::format_text(write_format, args, text);
            if (status < 0) return status;
            // A query reads the reply to itself: what an earlier reply left in the read buffer goes first.
            session->read.discard();
            auto sink = sink_of(sim, call, session);
            status = session->write.write(text, session->write_mode, sink);
            if (status < 0) return status;
            // In VI_FLUSH_WHEN_FULL mode the write above may have kept the text in the buffer.
            // Without this flush the instrument would not have the question, and the scan below
            // would wait for an answer until the timeout.
            status = session->write.flush(sink);
            if (status < 0) return status;
            return scan(sim, call, session, read_format, args);
        }, no_fields, matched<calls::visa::viQueryf>(vi, write_format, read_format, args), calls::visa::viQueryf::name);
    });
}

// Unlike queryf_call(), this keeps what is in the read buffer: several viScanf calls may take one
// reply piece by piece when the read mode is VI_FLUSH_DISABLE.
template <class Call>
ViStatus scanf_call(ViSession vi, const ViChar* format, va_list* args) {
    return visa_call(Call::name, [&](Simulator& sim, GuardedCall& call) {
        describe<Call>(call, vi, format, args);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            return scan(sim, call, session, format, args);
        }, no_fields, matched<calls::visa::viScanf>(vi, format, args), calls::visa::viScanf::name);
    });
}


// Takes exactly VI_TRUE and VI_FALSE. Another nonzero value, such as 2, is refused instead of
// being read as true, and target keeps its value.
ViStatus set_boolean(ViAttrState value, bool& target) {
    if (value != VI_TRUE && value != VI_FALSE) return VI_ERROR_NSUP_ATTR_STATE;
    target = value == VI_TRUE;
    return VI_SUCCESS;
}

// The attributes of an instrument session that a client reads and cannot set.
bool read_only(ViAttr attr) {
    // Asked only after viSetAttribute has found no case of its own, to tell VI_ERROR_ATTR_READONLY
    // from VI_ERROR_NSUP_ATTR. An attribute added to instrument_attribute() belongs either in this
    // list or among the cases of viSetAttribute; in neither, setting it would be reported as an
    // unknown attribute.
    switch (attr) {
    case VI_ATTR_RSRC_CLASS:
    case VI_ATTR_RSRC_NAME:
    case VI_ATTR_RSRC_IMPL_VERSION:
    case VI_ATTR_RSRC_LOCK_STATE:
    case VI_ATTR_RD_BUF_SIZE:
    case VI_ATTR_WR_BUF_SIZE:
    case VI_ATTR_MANF_NAME:
    case VI_ATTR_MODEL_NAME:
    case VI_ATTR_MANF_ID:
    case VI_ATTR_MODEL_CODE:
    case VI_ATTR_RSRC_SPEC_VERSION:
    case VI_ATTR_INTF_TYPE:
    case VI_ATTR_INTF_NUM:
    case VI_ATTR_RSRC_MANF_NAME:
    case VI_ATTR_RSRC_MANF_ID:
    case VI_ATTR_4882_COMPLIANT:
    case VI_ATTR_USB_SERIAL_NUM:
    case VI_ATTR_USB_INTFC_NUM: return true;
    default: return false;
    }
}

// What the library tells of itself, on every session.
constexpr ViUInt32 spec_version = 0x00500800;  // 5.8
constexpr ViUInt32 impl_version = 0x00010000;
constexpr ViUInt16 library_manufacturer_id = 0x3FFF;
constexpr const char* library_manufacturer = "Simulated VISA of the instrument bridges";

// Writes as many bytes as T has, so the argument's type decides how much of the caller's variable
// is overwritten. It must be the attribute's VISA type: one too wide would write past the
// variable, one too narrow would leave part of it unset. value must not be null; viGetAttribute
// checks that first.
template <class T>
ViStatus put(void* value, T v) {
    std::memcpy(value, &v, sizeof v);
    return VI_SUCCESS;
}

// Needs room for 256 characters at value, the size that VISA gives its text outputs. A longer text
// is cut to 255 characters and still ends with a zero. It always gives VI_SUCCESS, so the
// attribute switches can return it directly.
ViStatus put_text(void* value, const std::string& text) {
    std::snprintf(static_cast<char*>(value), 256, "%s", text.c_str());
    return VI_SUCCESS;
}

// Answers for a resource manager directly, and for an instrument session when
// instrument_attribute() has no case of its own. An attribute that is unknown here is unknown
// altogether.
ViStatus library_attribute(ViAttr attr, void* value) {
    switch (attr) {
    case VI_ATTR_RSRC_SPEC_VERSION: return put(value, spec_version);
    case VI_ATTR_RSRC_IMPL_VERSION: return put(value, impl_version);
    case VI_ATTR_RSRC_MANF_ID: return put(value, library_manufacturer_id);
    case VI_ATTR_RSRC_MANF_NAME: return put_text(value, library_manufacturer);
    default: return VI_ERROR_NSUP_ATTR;
    }
}

// Reads one attribute from where it is kept: the session, the lock table, the device or the
// device's resource name. The name is taken apart anew on each call, for the vendor, product,
// board and serial number. As no lock or attachment is checked, attributes can be read while
// another session holds the device.
ViStatus instrument_attribute(Simulator& sim, const Session& session, ViAttr attr, void* value) {
    visasim::UsbAddress address;
    visasim::parse_usb_resource(session.device->resource(), address);
    switch (attr) {
    case VI_ATTR_RSRC_CLASS: return put_text(value, "INSTR");
    case VI_ATTR_RSRC_NAME: return put_text(value, session.device->resource());
    // The state belongs to the device and not to this session: the lock table is asked without the
    // session's handle.
    case VI_ATTR_RSRC_LOCK_STATE: return put(value, sim.locks.state(session.device.get()));
    case VI_ATTR_TMO_VALUE: return put(value, session.timeout_ms);
    case VI_ATTR_TERMCHAR: return put(value, session.termchar);
    // The session keeps a C++ bool, while the client's variable is a 16-bit ViBoolean. Without the
    // cast put() would write only the size of a bool and leave the rest of the variable as it was.
    case VI_ATTR_TERMCHAR_EN: return put(value, static_cast<ViBoolean>(session.termchar_enabled));
    case VI_ATTR_SEND_END_EN: return put(value, static_cast<ViBoolean>(session.send_end));
    case VI_ATTR_SUPPRESS_END_EN: return put(value, static_cast<ViBoolean>(session.suppress_end));
    case VI_ATTR_IO_PROT: return put(value, session.io_protocol);
    // The mode is kept as an int but told as 16 bits; uncast, put() would write beyond the
    // client's ViUInt16.
    case VI_ATTR_RD_BUF_OPER_MODE: return put(value, static_cast<ViUInt16>(session.read_mode));
    case VI_ATTR_WR_BUF_OPER_MODE: return put(value, static_cast<ViUInt16>(session.write_mode));
    case VI_ATTR_RD_BUF_SIZE: return put(value, session.read_buffer_size);
    case VI_ATTR_WR_BUF_SIZE: return put(value, static_cast<ViUInt32>(session.write.capacity()));
    case VI_ATTR_MANF_NAME: return put_text(value, session.device->manufacturer_name());
    case VI_ATTR_MODEL_NAME: return put_text(value, session.device->model_name());
    case VI_ATTR_MANF_ID: return put(value, static_cast<ViUInt16>(address.vendor));
    case VI_ATTR_MODEL_CODE: return put(value, static_cast<ViUInt16>(address.product));
    case VI_ATTR_INTF_TYPE: return put(value, static_cast<ViUInt16>(VI_INTF_USB));
    case VI_ATTR_INTF_NUM: return put(value, static_cast<ViUInt16>(address.board));
    case VI_ATTR_4882_COMPLIANT: return put(value, static_cast<ViBoolean>(VI_TRUE));
    case VI_ATTR_USB_SERIAL_NUM: return put_text(value, address.serial);
    case VI_ATTR_USB_INTFC_NUM: return put(value, static_cast<ViInt16>(0));
    // The versions and the maker of the library are the same for every session, so they are
    // answered in one place.
    default: return library_attribute(attr, value);
    }
}

// What an injected failure leaves in a transfer's count: no byte moved, as on every other failure.
auto nothing_moved(ViUInt32* ret) {
    // The pointer is copied into the function, which may run after this one has returned. A null
    // ret means that the caller does not want the count.
    return [ret] {
        if (ret != nullptr) *ret = 0;
    };
}

// One basic-I/O read out of buffer by the session's rules.
// Call is viRead (the raw bytes) or viBufRead (through the formatted I/O's read buffer).
template <class Call>
ViStatus read_call(ViSession vi, ViByte* buf, ViUInt32 count, ViUInt32* ret) {
    // Chooses between two separate buffers of the session. What viRead has left in raw is not seen
    // by viBufRead or viScanf, which share the other one.
    const bool formatted = std::is_same<Call, calls::visa::viBufRead>::value;
    return visa_call(Call::name, [&](Simulator& sim, GuardedCall& call) {
        describe<Call>(call, vi, buf, count, ret);
        return call.run([&]() -> ViStatus {
            // Set before the first check, so that each early return below leaves a count of 0 and
            // not what the caller's variable held.
            if (ret != nullptr) *ret = 0;
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            // A null buffer is accepted for a count of 0, where no byte would be stored.
            if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
            // The rules are copied out before the read may wait. Another thread that sets an
            // attribute of this session during the wait changes later reads, not this one.
            visasim::ReadRules rules;
            rules.termchar = session->termchar;
            rules.termchar_enabled = session->termchar_enabled;
            rules.suppress_end = session->suppress_end;
            std::size_t done = 0;
            status = visasim::read_bytes(formatted ? session->read : session->raw, refill_of(sim, call, session), rules,
                                         buf, count, done);
            // Given whatever the status is, so a read that fails part way also tells the bytes it
            // has counted in done.
            if (ret != nullptr) *ret = static_cast<ViUInt32>(done);
            return status;
        }, nothing_moved(ret));
    });
}

// Call is viWrite (straight to the device) or viBufWrite (through the formatted I/O's write buffer).
template <class Call>
ViStatus write_call(ViSession vi, const ViByte* buf, ViUInt32 count, ViUInt32* ret) {
    const bool formatted = std::is_same<Call, calls::visa::viBufWrite>::value;
    return visa_call(Call::name, [&](Simulator& sim, GuardedCall& call) {
        describe<Call>(call, vi, buf, count, ret);
        return call.run([&]() -> ViStatus {
            if (ret != nullptr) *ret = 0;
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            // As for a read, a null pointer is refused only when there are bytes to take from it.
            if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
            auto sink = sink_of(sim, call, session);
            if (formatted) {
                visasim::FormattedText text;
                // Copied by count and not as a C string, so zero bytes within binary data are
                // kept.
                text.text.assign(reinterpret_cast<const char*>(buf), count);
                status = session->write.write(text, session->write_mode, sink);
            } else {
                // Goes past the write buffer: text that viPrintf or viBufWrite has left there
                // stays there, and these bytes reach the instrument before it. END is marked only
                // if the session's VI_ATTR_SEND_END_EN is on.
                status = sink(buf, count, session->send_end);
            }
            if (status < 0) return status;
            // All or nothing: a failure keeps the 0 set at the start. For viBufWrite the count is
            // what the buffer has accepted, which may not have been sent yet.
            if (ret != nullptr) *ret = count;
            return VI_SUCCESS;
        }, nothing_moved(ret));
    });
}

// Describe writes the call's log line: viParseRsrc and viParseRsrcEx differ in their outputs only.
template <class Describe>
ViStatus parse_call(const char* function, Describe describe_call, ViSession rm, const ViChar* name, ViUInt16* type,
                    ViUInt16* number, ViChar* rsrc_class, ViChar* expanded, ViChar* alias) {
    // Both parsing calls share this body, and each output is optional: viParseRsrc passes null for
    // the three it does not have. Outputs are written only after all checks have passed, so a
    // failure leaves them alone.
    return visa_call(function, [&](Simulator& sim, GuardedCall& call) {
        describe_call(call);
        return call.run([&]() -> ViStatus {
            auto manager = sim.sessions.find(rm);
            if (!manager) return VI_ERROR_INV_OBJECT;
            if (manager->kind != Session::Kind::resource_manager) return VI_ERROR_NSUP_OPER;
            visasim::UsbAddress address;
            // A name that cannot be read as a USB resource and one that is well formed but has no
            // device on the bus get different statuses: VI_ERROR_INV_RSRC_NAME here,
            // VI_ERROR_RSRC_NFOUND just below.
            if (name == nullptr || !visasim::parse_usb_resource(name, address)) return VI_ERROR_INV_RSRC_NAME;
            auto device = sim.bus.find(name);
            if (!device) return VI_ERROR_RSRC_NFOUND;
            if (type != nullptr) *type = VI_INTF_USB;
            if (number != nullptr) *number = static_cast<ViUInt16>(address.board);
            if (rsrc_class != nullptr) put_text(rsrc_class, "INSTR");
            // The device's own resource name is given, not the text that the caller passed in.
            if (expanded != nullptr) put_text(expanded, device->resource());
            if (alias != nullptr) alias[0] = '\0';
            return VI_SUCCESS;
        });
    });
}


// Takes a lock for session, waiting for it up to timeout milliseconds while another session holds one
// that stands in the way.
ViStatus take_lock(Simulator& sim, GuardedCall& call, const Session& session, bool exclusive, ViUInt32 timeout,
                   const std::string& requested, std::string& key) {
    // Works like the wait in refill_of(), down to the last look after the timeout: with a timeout
    // of 0 the lock is tried twice without waiting. It lets go of the library's lock while it
    // waits, so the caller must hold the session by shared_ptr.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (bool last = false;;) {
        if (!sim.bus.attached_now(session.device.get())) return VI_ERROR_CONN_LOST;
        // Granted and nested both mean that the session has the lock; the nested statuses are
        // positive, so callers test for status >= 0 and not for VI_SUCCESS. The break of the busy
        // case leaves only the switch, and the loop goes on to wait. key is filled by the lock
        // table.
        switch (sim.locks.lock(session.device.get(), session.handle, exclusive, requested, key)) {
        case visasim::LockTable::Outcome::granted: return VI_SUCCESS;
        case visasim::LockTable::Outcome::nested:
            return exclusive ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS_NESTED_SHARED;
        case visasim::LockTable::Outcome::busy: break;
        }
        if (last) return VI_ERROR_TMO;
        if (timeout == VI_TMO_INFINITE) {
            // Locks have no condition of their own: viUnlock and viClose notify output_ready,
            // which also serves the reads, so a waiter wakes for either and tries again.
            sim.output_ready.wait(call.lock());
        } else if (sim.output_ready.wait_until(call.lock(), deadline) == std::cv_status::timeout) {
            last = true;
        }
    }
}

// No event is ever enabled or queued: disabling or discarding finds nothing to do, and says so.
ViStatus no_events(const char* function, ViSession vi, ViStatus nothing) {
    return visa_call(function, [&](Simulator& sim, GuardedCall& call) {
        LogFields fields(call.line());
        calls::visa::unsupported_fields(fields, vi);
        // A handle of any kind will do as long as it is open. nothing is the caller's status for
        // having found no event.
        return call.run([&] { return sim.sessions.find(vi) ? nothing : VI_ERROR_INV_OBJECT; });
    });
}

}  // namespace

extern "C" {

// Opens a session of the resource manager kind. The 0 stands where viOpen and viFindRsrc give
// their resource manager's handle: this session belongs under no other.
ViStatus DRIVER_CALL viOpenDefaultRM(ViSession* rm) {
    return visa_call(calls::visa::viOpenDefaultRM::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viOpenDefaultRM>(call, rm);
        return call.run([&]() -> ViStatus {
            if (rm == nullptr) return VI_ERROR_USER_BUF;
            *rm = sim.sessions.open(Session::Kind::resource_manager, 0)->handle;
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viOpenDefaultRM>(rm));
    });
}

// Collects the names of the matching devices once and keeps them in a find list session, through
// which viFindNext walks. The list is a snapshot: a device attached afterwards is not in it, and
// one that has gone is still named.
ViStatus DRIVER_CALL viFindRsrc(ViSession rm, const ViChar* expr, ViFindList* list, ViUInt32* count, ViChar desc[256]) {
    return visa_call(calls::visa::viFindRsrc::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viFindRsrc>(call, rm, expr, list, count, desc);
        return call.run([&]() -> ViStatus {
            auto manager = sim.sessions.find(rm);
            if (!manager) return VI_ERROR_INV_OBJECT;
            if (manager->kind != Session::Kind::resource_manager) return VI_ERROR_NSUP_OPER;
            if (expr == nullptr || *expr == '\0') return VI_ERROR_INV_EXPR;
            std::vector<std::string> matches;
            for (const auto& device : sim.bus.devices()) {
                if (visasim::match_expression(expr, device->resource())) matches.push_back(device->resource());
            }
            // Set before the test for no match, so the caller gets a count of 0 together with
            // VI_ERROR_RSRC_NFOUND.
            if (count != nullptr) *count = static_cast<ViUInt32>(matches.size());
            // No find list is opened for an empty result; the handle is set to 0, and the caller
            // has nothing to close.
            if (matches.empty()) {
                if (list != nullptr) *list = 0;
                if (desc != nullptr) desc[0] = '\0';
                return VI_ERROR_RSRC_NFOUND;
            }
            // Must stay ahead of the std::move below, after which matches no longer holds the
            // names.
            if (desc != nullptr) std::snprintf(desc, 256, "%s", matches[0].c_str());
            auto found = sim.sessions.open(Session::Kind::find_list, rm);
            found->matches = std::move(matches);
            if (list != nullptr) *list = found->handle;
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viFindRsrc>(rm, expr, list, count, desc));
    });
}

// The timeout argument limits only the wait for a lock asked for in mode. The time allowed for I/O
// comes from the simulator's setting and is changed with VI_ATTR_TMO_VALUE.
ViStatus DRIVER_CALL viOpen(ViSession rm, const ViChar* name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi) {
    return visa_call(calls::visa::viOpen::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viOpen>(call, rm, name, mode, timeout, vi);
        return call.run([&]() -> ViStatus {
            auto manager = sim.sessions.find(rm);
            if (!manager) return VI_ERROR_INV_OBJECT;
            if (manager->kind != Session::Kind::resource_manager) return VI_ERROR_NSUP_OPER;
            if (vi == nullptr) return VI_ERROR_USER_BUF;
            // A null name is treated as one that matches no device.
            auto device = name == nullptr ? nullptr : sim.bus.find(name);
            if (!device) return VI_ERROR_RSRC_NFOUND;
            const ViAccessMode known = VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK | VI_LOAD_CONFIG;
            // Refuses unknown bits, and both locks at once; a mode of 0 opens without a lock.
            // VI_LOAD_CONFIG is accepted and has no effect here.
            if ((mode & ~known) != 0 || (mode & VI_EXCLUSIVE_LOCK && mode & VI_SHARED_LOCK)) return VI_ERROR_INV_ACC_MODE;
            // The session has to exist before the lock is taken, because the lock table records
            // the holder by its handle. This is also why a failure below must close it again.
            auto session = sim.sessions.open(Session::Kind::instrument, rm);
            session->device = device;
            session->timeout_ms = sim.timeout_ms;
            if (mode & (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK)) {
                std::string key;
                ViStatus status = take_lock(sim, call, *session, (mode & VI_EXCLUSIVE_LOCK) != 0, timeout, "", key);
                // The caller never learns this handle, so a session left open here could not be
                // closed by it. A timeout is told as VI_ERROR_RSRC_LOCKED, since in viOpen it can
                // come only from waiting for the lock; a lost device keeps its own status.
                if (status < 0) {
                    std::vector<ViUInt32> closed;
                    sim.sessions.close(session->handle, closed);
                    return status == VI_ERROR_TMO ? VI_ERROR_RSRC_LOCKED : status;
                }
            }
            *vi = session->handle;
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viOpen>(rm, name, mode, timeout, vi));
    });
}

// Closes any kind of handle: a resource manager, a find list or an instrument session.
ViStatus DRIVER_CALL viClose(ViObject vi) {
    return visa_call(calls::visa::viClose::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viClose>(call, vi);
        return call.run([&]() -> ViStatus {
            std::vector<ViUInt32> closed;
            if (!sim.sessions.close(vi, closed)) return VI_ERROR_INV_OBJECT;
            // Locks are given up for each handle that close() reports, not for vi alone. A lock
            // left behind would belong to a handle that can no longer unlock it, and would keep
            // the device from the other sessions.
            for (ViUInt32 handle : closed) sim.locks.release(handle);
            // A session waiting for a lock may have it now.
            sim.output_ready.notify_all();
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viClose>(vi));
    });
}

ViStatus DRIVER_CALL viStatusDesc(ViObject vi, ViStatus status, ViChar desc[256]) {
    return visa_call(calls::visa::viStatusDesc::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viStatusDesc>(call, vi, status, desc);
        // Any handle will do, even 0 or a closed one: the text depends on the status alone.
        return call.run([&]() -> ViStatus {
            if (desc == nullptr) return VI_ERROR_USER_BUF;
            // Once a replay has stopped, every call fails for the reason it stopped.
            if (sim.replay && !sim.replay->stopped().empty()) {
                std::snprintf(desc, 256, "%s", sim.replay->stopped().c_str());
                return VI_SUCCESS;
            }
            // A text set for this status in the simulator goes before the library's own;
            // status_text() fills desc and also gives the status for those without one.
            auto custom = sim.status_texts.find(status);
            if (custom == sim.status_texts.end()) return visasim::status_text(status, desc);
            std::snprintf(desc, 256, "%s", custom->second.c_str());
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viStatusDesc>(vi, status, desc));
    });
}

ViStatus DRIVER_CALL viClear(ViSession vi) {
    return visa_call(calls::visa::viClear::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viClear>(call, vi);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            // The device and all three of the session's buffers are emptied together. A part left
            // over would turn up later, as the start of the next reply or in front of the next
            // command.
            session->device->clear();
            session->read.discard();
            session->write.discard();
            session->raw.discard();
            // A query that the instrument was still working on is dropped: its sender need wait no more.
            sim.output_ready.notify_all();
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viClear>(vi));
    });
}

ViStatus DRIVER_CALL viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
    return visa_call(calls::visa::viSetAttribute::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viSetAttribute>(call, vi, attr, value);
        return call.run([&]() -> ViStatus {
            // Looks the session up directly and not through instrument_session(), so attributes
            // can also be set while the device is detached or locked by another session.
            auto session = sim.sessions.find(vi);
            if (!session) return VI_ERROR_INV_OBJECT;
            if (session->kind != Session::Kind::instrument) return VI_ERROR_NSUP_ATTR;
            switch (attr) {
            case VI_ATTR_WR_BUF_OPER_MODE:
                // VI_FLUSH_DISABLE is a read-buffer mode only: refused, the mode in force stays.
                if (value != VI_FLUSH_ON_ACCESS && value != VI_FLUSH_WHEN_FULL) return VI_ERROR_NSUP_ATTR_STATE;
                session->write_mode = static_cast<int>(value);
                return VI_SUCCESS;
            case VI_ATTR_RD_BUF_OPER_MODE:
                // The counterpart for reading: VI_FLUSH_WHEN_FULL is refused here. scan() looks at
                // this mode after each viScanf and viQueryf.
                if (value != VI_FLUSH_ON_ACCESS && value != VI_FLUSH_DISABLE) return VI_ERROR_NSUP_ATTR_STATE;
                session->read_mode = static_cast<int>(value);
                return VI_SUCCESS;
            case VI_ATTR_TMO_VALUE:
                // ViAttrState may have 64 bits, the timeout has 32. Without the check 0x100000000
                // would be cut to 0 and make reads give up at once. The value is widened first
                // because shifting a 32-bit type by 32 is undefined.
                if ((static_cast<uint64_t>(value) >> 32) != 0) return VI_ERROR_NSUP_ATTR_STATE;
                session->timeout_ms = static_cast<ViUInt32>(value);
                return VI_SUCCESS;
            case VI_ATTR_TERMCHAR:
                // The character is one byte: 0x10A would otherwise be cut to 0x0A and quietly
                // become a line feed.
                if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
                session->termchar = static_cast<ViUInt8>(value);
                return VI_SUCCESS;
            case VI_ATTR_TERMCHAR_EN: return set_boolean(value, session->termchar_enabled);
            case VI_ATTR_SEND_END_EN: return set_boolean(value, session->send_end);
            case VI_ATTR_SUPPRESS_END_EN: return set_boolean(value, session->suppress_end);
            case VI_ATTR_IO_PROT:
                if (value != VI_PROT_NORMAL && value != VI_PROT_USBTMC_VENDOR) return VI_ERROR_NSUP_ATTR_STATE;
                session->io_protocol = static_cast<ViUInt16>(value);
                return VI_SUCCESS;
            default:
                return read_only(attr) ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
            }
        }, no_fields, matched<calls::visa::viSetAttribute>(vi, attr, value));
    });
}

ViStatus DRIVER_CALL viFlush(ViSession vi, ViUInt16 mask) {
    return visa_call(calls::visa::viFlush::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viFlush>(call, vi, mask);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            const unsigned known = VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD | VI_WRITE_BUF_DISCARD;
            // All the mask is checked before any buffer is touched, so a refused call changes
            // nothing. Unknown bits are refused, and so is a buffer named both to flush and to
            // discard. VI_WRITE_BUF with VI_READ_BUF_DISCARD is fine, as they name different
            // buffers; a mask of 0 passes and does nothing.
            if ((mask & ~known) != 0) return VI_ERROR_INV_MASK;
            if ((mask & VI_READ_BUF) && (mask & VI_READ_BUF_DISCARD)) return VI_ERROR_INV_MASK;
            if ((mask & VI_WRITE_BUF) && (mask & VI_WRITE_BUF_DISCARD)) return VI_ERROR_INV_MASK;
            if (mask & VI_WRITE_BUF) {
                // Writing comes first, and if it fails the call ends here with the read buffer
                // still as it was.
                status = session->write.flush(sink_of(sim, call, session));
                if (status < 0) return status;
            }
            if (mask & VI_WRITE_BUF_DISCARD) session->write.discard();
            // The read buffer always holds a whole response message up to its END, so dropping it drops the
            // rest of the reply too: VI_READ_BUF has nothing more to read and discard.
            if (mask & (VI_READ_BUF | VI_READ_BUF_DISCARD)) session->read.discard();
            return VI_SUCCESS;
        }, no_fields, matched<calls::visa::viFlush>(vi, mask));
    });
}

// The list is opened and ended in this one function, as C++ demands. It is passed by pointer, so
// that the helpers move on this very list and not a copy.
ViStatus DRIVER_CDECL viPrintf(ViSession vi, const ViChar* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = printf_call<calls::visa::viPrintf>(vi, format, &args);
    va_end(args);
    return status;
}

// The variable arguments are those of the write format followed by the targets of the read format,
// in one list.
ViStatus DRIVER_CDECL viQueryf(ViSession vi, const ViChar* writeFormat, const ViChar* readFormat, ...) {
    va_list args;
    va_start(args, readFormat);
    ViStatus status = queryf_call<calls::visa::viQueryf>(vi, writeFormat, readFormat, &args);
    va_end(args);
    return status;
}

ViStatus DRIVER_CDECL viScanf(ViSession vi, const ViChar* readFormat, ...) {
    va_list args;
    va_start(args, readFormat);
    ViStatus status = scanf_call<calls::visa::viScanf>(vi, readFormat, &args);
    va_end(args);
    return status;
}

ViStatus DRIVER_CALL viFindNext(ViFindList list, ViChar desc[256]) {
    return visa_call(calls::visa::viFindNext::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viFindNext>(call, list, desc);
        return call.run([&]() -> ViStatus {
            auto found = sim.sessions.find(list);
            if (!found) return VI_ERROR_INV_OBJECT;
            if (found->kind != Session::Kind::find_list) return VI_ERROR_NSUP_OPER;
            if (desc == nullptr) return VI_ERROR_USER_BUF;
            // At the end the position stays where it is, so each further call gives the same
            // status and an empty text. The list stays open until it is closed.
            if (found->next_match >= found->matches.size()) {
                desc[0] = '\0';
                return VI_ERROR_RSRC_NFOUND;
            }
            put_text(desc, found->matches[found->next_match++]);
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viParseRsrc(ViSession rm, const ViChar* name, ViUInt16* intfType, ViUInt16* intfNum) {
    using Call = calls::visa::viParseRsrc;
    // May capture by reference: parse_call() uses it before this function returns.
    auto described = [&](GuardedCall& call) { describe<Call>(call, rm, name, intfType, intfNum); };
    return parse_call(Call::name, described, rm, name, intfType, intfNum, nullptr, nullptr, nullptr);
}

ViStatus DRIVER_CALL viParseRsrcEx(ViSession rm, const ViChar* name, ViUInt16* intfType, ViUInt16* intfNum,
                                   ViChar rsrcClass[256], ViChar expandedName[256], ViChar aliasIfExists[256]) {
    using Call = calls::visa::viParseRsrcEx;
    auto described = [&](GuardedCall& call) {
        describe<Call>(call, rm, name, intfType, intfNum, rsrcClass, expandedName, aliasIfExists);
    };
    return parse_call(Call::name, described, rm, name, intfType, intfNum, rsrcClass, expandedName, aliasIfExists);
}

ViStatus DRIVER_CALL viGetAttribute(ViObject vi, ViAttr attr, void* value) {
    return visa_call(calls::visa::viGetAttribute::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viGetAttribute>(call, vi, attr, value);
        return call.run([&]() -> ViStatus {
            auto session = sim.sessions.find(vi);
            if (!session) return VI_ERROR_INV_OBJECT;
            // The one null check for all attributes; put() and put_text() write without looking.
            if (value == nullptr) return VI_ERROR_USER_BUF;
            // What can be read depends on the kind: a resource manager has its timeout and the
            // library's own attributes, a find list none, an instrument session the full set.
            switch (session->kind) {
            case Session::Kind::resource_manager:
                if (attr == VI_ATTR_TMO_VALUE) return put(value, session->timeout_ms);
                return library_attribute(attr, value);
            case Session::Kind::find_list: return VI_ERROR_NSUP_ATTR;
            case Session::Kind::instrument: break;
            }
            return instrument_attribute(sim, *session, attr, value);
        });
    });
}

ViStatus DRIVER_CALL viRead(ViSession vi, ViByte* buf, ViUInt32 count, ViUInt32* retCount) {
    return read_call<calls::visa::viRead>(vi, buf, count, retCount);
}

ViStatus DRIVER_CALL viWrite(ViSession vi, const ViByte* buf, ViUInt32 count, ViUInt32* retCount) {
    return write_call<calls::visa::viWrite>(vi, buf, count, retCount);
}

ViStatus DRIVER_CALL viBufRead(ViSession vi, ViByte* buf, ViUInt32 count, ViUInt32* retCount) {
    return read_call<calls::visa::viBufRead>(vi, buf, count, retCount);
}

ViStatus DRIVER_CALL viBufWrite(ViSession vi, const ViByte* buf, ViUInt32 count, ViUInt32* retCount) {
    return write_call<calls::visa::viBufWrite>(vi, buf, count, retCount);
}

// USB instruments answer a status-byte request out of band: no message is read or lost.
ViStatus DRIVER_CALL viReadSTB(ViSession vi, ViUInt16* status_byte) {
    return visa_call(calls::visa::viReadSTB::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viReadSTB>(call, vi, status_byte);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            if (status_byte == nullptr) return VI_ERROR_USER_BUF;
            // 0x10 is the message-available bit of the IEEE 488.2 status byte. A refill takes a
            // whole response out of the device, so bytes that viRead has not yet fetched lie in
            // raw, where the device cannot count them. A device byte of 0x40 then becomes 0x50.
            int value = session->device->status_byte();
            // A response that this session has begun to read is waiting too.
            if (!session->raw.exhausted()) value |= 0x10;
            *status_byte = static_cast<ViUInt16>(value);
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, const ViChar* requestedKey,
                            ViChar accessKey[256]) {
    return visa_call(calls::visa::viLock::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viLock>(call, vi, lockType, timeout, requestedKey, accessKey);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status, false);
            if (!session) return status;
            // Compared whole and not as a mask, so both lock types together are refused as well.
            if (lockType != VI_EXCLUSIVE_LOCK && lockType != VI_SHARED_LOCK) return VI_ERROR_INV_LOCK_TYPE;
            bool exclusive = lockType == VI_EXCLUSIVE_LOCK;
            // A shared lock's key is what other sessions need to join it. The check comes before
            // the locking, so that no lock is taken whose key could not be handed over.
            if (!exclusive && accessKey == nullptr) return VI_ERROR_USER_BUF;
            std::string key;
            status = take_lock(sim, call, *session, exclusive, timeout, requestedKey == nullptr ? "" : requestedKey, key);
            // Nested locks have positive statuses and hand over the key as well. For an exclusive
            // lock accessKey is not touched.
            if (status >= 0 && !exclusive) put_text(accessKey, key);
            return status;
        });
    });
}

ViStatus DRIVER_CALL viUnlock(ViSession vi) {
    return visa_call(calls::visa::viUnlock::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viUnlock>(call, vi);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status, false);
            if (!session) return status;
            // False from the lock table means that this session has no lock to give up; nothing
            // has changed then, and nobody is woken.
            if (!sim.locks.unlock(session->device.get(), session->handle)) return VI_ERROR_SESN_NLOCKED;
            // Wakes the sessions waiting in take_lock(). One that waits without a timeout looks
            // again only when it is notified.
            sim.output_ready.notify_all();
            return VI_SUCCESS;
        });
    });
}

// The read buffer takes a whole response message whatever its size: its size is only told back.
ViStatus DRIVER_CALL viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    return visa_call(calls::visa::viSetBuf::name, [&](Simulator& sim, GuardedCall& call) {
        describe<calls::visa::viSetBuf>(call, vi, mask, size);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status, false);
            if (!session) return status;
            // Unlike viFlush, a mask of 0 is an error here: there would be no buffer to set the
            // size of.
            if (mask == 0 || (mask & ~(VI_READ_BUF | VI_WRITE_BUF)) != 0) return VI_ERROR_INV_MASK;
            if (size == 0) return VI_ERROR_INV_PARAMETER;
            if (mask & VI_READ_BUF) session->read_buffer_size = size;
            if (mask & VI_WRITE_BUF) {
                // Text already in the buffer is sent before the capacity changes; if that fails,
                // the old capacity stays.
                status = session->write.flush(sink_of(sim, call, session));
                if (status < 0) return status;
                session->write.set_capacity(size);
            }
            return VI_SUCCESS;
        });
    });
}

// The copy is needed for its address: where va_list is an array type, a parameter of that type is
// really a pointer, and &params would not be a va_list*. The copy needs its own va_end.
ViStatus DRIVER_CALL viVPrintf(ViSession vi, const ViChar* format, ViVAList params) {
    va_list args;
    va_copy(args, params);
    ViStatus status = printf_call<calls::visa::viVPrintf>(vi, format, &args);
    va_end(args);
    return status;
}

// Copies the list for the same reason as viVPrintf; the scan then moves along the copy.
ViStatus DRIVER_CALL viVScanf(ViSession vi, const ViChar* format, ViVAList params) {
    va_list args;
    va_copy(args, params);
    ViStatus status = scanf_call<calls::visa::viVScanf>(vi, format, &args);
    va_end(args);
    return status;
}

// A single copy for both formats, so that the read targets are found right after the write
// arguments.
ViStatus DRIVER_CALL viVQueryf(ViSession vi, const ViChar* writeFormat, const ViChar* readFormat, ViVAList params) {
    va_list args;
    va_copy(args, params);
    ViStatus status = queryf_call<calls::visa::viVQueryf>(vi, writeFormat, readFormat, &args);
    va_end(args);
    return status;
}

// The calls passed to unsupported() do no work of their own: only the name and the session are
// handed on, so the other parameters have no names.
ViStatus DRIVER_CALL viAssertTrigger(ViSession vi, ViUInt16) { return unsupported("viAssertTrigger", vi); }
ViStatus DRIVER_CALL viReadAsync(ViSession vi, ViByte*, ViUInt32, ViJobId*) { return unsupported("viReadAsync", vi); }
ViStatus DRIVER_CALL viWriteAsync(ViSession vi, const ViByte*, ViUInt32, ViJobId*) { return unsupported("viWriteAsync", vi); }
ViStatus DRIVER_CALL viReadToFile(ViSession vi, const ViChar*, ViUInt32, ViUInt32*) { return unsupported("viReadToFile", vi); }
ViStatus DRIVER_CALL viWriteFromFile(ViSession vi, const ViChar*, ViUInt32, ViUInt32*) {
    return unsupported("viWriteFromFile", vi);
}
ViStatus DRIVER_CALL viTerminate(ViObject vi, ViUInt16, ViJobId) { return unsupported("viTerminate", vi); }
ViStatus DRIVER_CALL viEnableEvent(ViSession vi, ViEventType, ViUInt16, ViEventFilter) {
    return unsupported("viEnableEvent", vi);
}
// Reports that the event was already disabled. This is a positive completion code, so a client
// that tests for status < 0 carries on.
ViStatus DRIVER_CALL viDisableEvent(ViSession vi, ViEventType, ViUInt16) {
    return no_events("viDisableEvent", vi, VI_SUCCESS_EVENT_DIS);
}
// Likewise a positive code, telling that the queue was already empty.
ViStatus DRIVER_CALL viDiscardEvents(ViSession vi, ViEventType, ViUInt16) {
    return no_events("viDiscardEvents", vi, VI_SUCCESS_QUEUE_EMPTY);
}
ViStatus DRIVER_CALL viWaitOnEvent(ViSession vi, ViEventType, ViUInt32, ViEventType*, ViEvent*) {
    return unsupported("viWaitOnEvent", vi);
}
ViStatus DRIVER_CALL viInstallHandler(ViSession vi, ViEventType, ViHndlr, ViAddr) { return unsupported("viInstallHandler", vi); }
ViStatus DRIVER_CALL viUninstallHandler(ViSession vi, ViEventType, ViHndlr, ViAddr) {
    return unsupported("viUninstallHandler", vi);
}
ViStatus DRIVER_CALL viGpibControlREN(ViSession vi, ViUInt16) { return unsupported("viGpibControlREN", vi); }
ViStatus DRIVER_CALL viUsbControlOut(ViSession vi, ViInt16, ViInt16, ViUInt16, ViUInt16, ViUInt16, const ViByte*) {
    return unsupported("viUsbControlOut", vi);
}
ViStatus DRIVER_CALL viUsbControlIn(ViSession vi, ViInt16, ViInt16, ViUInt16, ViUInt16, ViUInt16, ViByte*, ViUInt16*) {
    return unsupported("viUsbControlIn", vi);
}

}  // extern "C"
