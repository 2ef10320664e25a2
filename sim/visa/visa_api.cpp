// The VISA calls of drivers/visa.h. Each one runs through the simulated drivers' call guard: it holds the
// library's lock, counts itself against the injected faults, does its work and writes one line to the
// call log; no C++ exception leaves it.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "../../drivers/visa.h"
#include "simulator.h"
#include "status.h"

using visasim::Session;
using visasim::Simulator;

namespace {

using simcommon::GuardedCall;

// One VISA call, whole, through the simulated drivers' call guard: body(sim, call) describes the call into
// call.line() and runs it with call.run().
template <class Body>
ViStatus visa_call(const char* function, Body body) noexcept {
    return simcommon::driver_call(&Simulator::instance, VI_ERROR_ALLOC, function, body);
}

// The session behind handle when it is an instrument session; status says why not.
std::shared_ptr<Session> instrument_session(Simulator& sim, ViSession vi, ViStatus& status) {
    std::shared_ptr<Session> session = sim.sessions.find(vi);
    if (!session) {
        status = VI_ERROR_INV_OBJECT;
        return nullptr;
    }
    if (session->kind != Session::Kind::instrument) {
        status = VI_ERROR_NSUP_OPER;
        return nullptr;
    }
    if (!sim.bus.attached_now(session->device.get())) {
        status = VI_ERROR_CONN_LOST;
        return nullptr;
    }
    status = VI_SUCCESS;
    return session;
}

visasim::Sink sink_of(Simulator& sim, const std::shared_ptr<Session>& session) {
    return [&sim, session](const std::uint8_t* data, std::size_t size, bool end) -> ViStatus {
        if (!sim.bus.attached_now(session->device.get())) return VI_ERROR_CONN_LOST;
        session->device->receive(data, size, end);
        sim.output_ready.notify_all();
        return VI_SUCCESS;
    };
}

// Waits for the instrument's next response message, as long as the session's timeout allows.
visasim::Refill refill_of(Simulator& sim, GuardedCall& call, const std::shared_ptr<Session>& session) {
    return [&sim, &call, session](visasim::ReadBuffer& buffer) -> ViStatus {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(session->timeout_ms);
        for (bool last = false;; ) {
            if (!sim.bus.attached_now(session->device.get())) return VI_ERROR_CONN_LOST;
            if (session->device->take_response(buffer.data)) {
                buffer.pos = 0;
                buffer.end = true;
                return VI_SUCCESS;
            }
            if (last) return VI_ERROR_TMO;
            if (session->timeout_ms == VI_TMO_INFINITE) {
                sim.output_ready.wait(call.lock());
            } else if (sim.output_ready.wait_until(call.lock(), deadline) == std::cv_status::timeout) {
                last = true;
            }
        }
    };
}

ViStatus scan(Simulator& sim, GuardedCall& call, const std::shared_ptr<Session>& session, const ViChar* format,
              va_list* args) {
    ViStatus status = visasim::scan_text(format, args, session->read, refill_of(sim, call, session));
    if (session->read_mode == VI_FLUSH_ON_ACCESS) session->read.discard();
    return status;
}

ViStatus printf_call(ViSession vi, const ViChar* format, va_list* args) {
    return visa_call("viPrintf", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi).text("format", format);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            visasim::FormattedText text;
            status = visasim::format_text(format, args, text);
            if (status < 0) return status;
            return session->write.write(text, session->write_mode, sink_of(sim, session));
        });
    });
}

ViStatus queryf_call(ViSession vi, const ViChar* write_format, const ViChar* read_format, va_list* args) {
    return visa_call("viQueryf", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi).text("writeFormat", write_format).text("readFormat", read_format);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            if (read_format == nullptr) return VI_ERROR_USER_BUF;
            visasim::FormattedText text;
            status = visasim::format_text(write_format, args, text);
            if (status < 0) return status;
            // A query reads the reply to itself: what an earlier reply left in the read buffer goes first.
            session->read.discard();
            auto sink = sink_of(sim, session);
            status = session->write.write(text, session->write_mode, sink);
            if (status < 0) return status;
            status = session->write.flush(sink);
            if (status < 0) return status;
            return scan(sim, call, session, read_format, args);
        });
    });
}

ViStatus scanf_call(ViSession vi, const ViChar* format, va_list* args) {
    return visa_call("viScanf", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi).text("readFormat", format);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            return scan(sim, call, session, format, args);
        });
    });
}

}  // namespace

extern "C" {

ViStatus DRIVER_CALL viOpenDefaultRM(ViSession* rm) {
    return visa_call("viOpenDefaultRM", [&](Simulator& sim, GuardedCall& call) {
        return call.run([&]() -> ViStatus {
            if (rm == nullptr) return VI_ERROR_USER_BUF;
            *rm = sim.sessions.open(Session::Kind::resource_manager, 0)->handle;
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viFindRsrc(ViSession rm, const ViChar* expr, ViFindList* list, ViUInt32* count, ViChar desc[256]) {
    return visa_call("viFindRsrc", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("rm", rm).text("expr", expr);
        return call.run([&]() -> ViStatus {
            auto manager = sim.sessions.find(rm);
            if (!manager) return VI_ERROR_INV_OBJECT;
            if (manager->kind != Session::Kind::resource_manager) return VI_ERROR_NSUP_OPER;
            if (expr == nullptr || *expr == '\0') return VI_ERROR_INV_EXPR;
            std::vector<std::string> matches;
            for (const auto& device : sim.bus.devices()) {
                if (visasim::match_expression(expr, device->resource())) matches.push_back(device->resource());
            }
            if (count != nullptr) *count = static_cast<ViUInt32>(matches.size());
            if (matches.empty()) {
                if (list != nullptr) *list = 0;
                if (desc != nullptr) desc[0] = '\0';
                return VI_ERROR_RSRC_NFOUND;
            }
            if (desc != nullptr) std::snprintf(desc, 256, "%s", matches[0].c_str());
            auto found = sim.sessions.open(Session::Kind::find_list, rm);
            found->matches = std::move(matches);
            if (list != nullptr) *list = found->handle;
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viOpen(ViSession rm, const ViChar* name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi) {
    return visa_call("viOpen", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("rm", rm).text("name", name).integer("mode", mode).integer("timeout", timeout);
        return call.run([&]() -> ViStatus {
            auto manager = sim.sessions.find(rm);
            if (!manager) return VI_ERROR_INV_OBJECT;
            if (manager->kind != Session::Kind::resource_manager) return VI_ERROR_NSUP_OPER;
            if (vi == nullptr) return VI_ERROR_USER_BUF;
            auto device = name == nullptr ? nullptr : sim.bus.find(name);
            if (!device) return VI_ERROR_RSRC_NFOUND;
            auto session = sim.sessions.open(Session::Kind::instrument, rm);
            session->device = device;
            session->timeout_ms = sim.timeout_ms;
            *vi = session->handle;
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viClose(ViObject vi) {
    return visa_call("viClose", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi);
        return call.run([&] { return sim.sessions.close(vi) ? VI_SUCCESS : VI_ERROR_INV_OBJECT; });
    });
}

ViStatus DRIVER_CALL viStatusDesc(ViObject vi, ViStatus status, ViChar desc[256]) {
    return visa_call("viStatusDesc", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi).integer("status", status);
        // Any handle will do, even 0 or a closed one: the text depends on the status alone.
        return call.run([&]() -> ViStatus {
            if (desc == nullptr) return VI_ERROR_USER_BUF;
            auto custom = sim.status_texts.find(status);
            if (custom == sim.status_texts.end()) return visasim::status_text(status, desc);
            std::snprintf(desc, 256, "%s", custom->second.c_str());
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viClear(ViSession vi) {
    return visa_call("viClear", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            session->device->clear();
            session->read.discard();
            session->write.discard();
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CALL viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
    return visa_call("viSetAttribute", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi).hex("attr", attr).unsigned_integer("value", value);
        return call.run([&]() -> ViStatus {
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
                if (value != VI_FLUSH_ON_ACCESS && value != VI_FLUSH_DISABLE) return VI_ERROR_NSUP_ATTR_STATE;
                session->read_mode = static_cast<int>(value);
                return VI_SUCCESS;
            case VI_ATTR_TMO_VALUE:
                if ((static_cast<uint64_t>(value) >> 32) != 0) return VI_ERROR_NSUP_ATTR_STATE;
                session->timeout_ms = static_cast<ViUInt32>(value);
                return VI_SUCCESS;
            default:
                return VI_ERROR_NSUP_ATTR;
            }
        });
    });
}

ViStatus DRIVER_CALL viFlush(ViSession vi, ViUInt16 mask) {
    return visa_call("viFlush", [&](Simulator& sim, GuardedCall& call) {
        call.line().integer("vi", vi).integer("mask", mask);
        return call.run([&]() -> ViStatus {
            ViStatus status = VI_SUCCESS;
            auto session = instrument_session(sim, vi, status);
            if (!session) return status;
            const unsigned known = VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD | VI_WRITE_BUF_DISCARD;
            if ((mask & ~known) != 0) return VI_ERROR_INV_MASK;
            if ((mask & VI_READ_BUF) && (mask & VI_READ_BUF_DISCARD)) return VI_ERROR_INV_MASK;
            if ((mask & VI_WRITE_BUF) && (mask & VI_WRITE_BUF_DISCARD)) return VI_ERROR_INV_MASK;
            if (mask & VI_WRITE_BUF) {
                status = session->write.flush(sink_of(sim, session));
                if (status < 0) return status;
            }
            if (mask & VI_WRITE_BUF_DISCARD) session->write.discard();
            // The read buffer always holds a whole response message up to its END, so dropping it drops the
            // rest of the reply too: VI_READ_BUF has nothing more to read and discard.
            if (mask & (VI_READ_BUF | VI_READ_BUF_DISCARD)) session->read.discard();
            return VI_SUCCESS;
        });
    });
}

ViStatus DRIVER_CDECL viPrintf(ViSession vi, const ViChar* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = printf_call(vi, format, &args);
    va_end(args);
    return status;
}

ViStatus DRIVER_CDECL viQueryf(ViSession vi, const ViChar* writeFormat, const ViChar* readFormat, ...) {
    va_list args;
    va_start(args, readFormat);
    ViStatus status = queryf_call(vi, writeFormat, readFormat, &args);
    va_end(args);
    return status;
}

ViStatus DRIVER_CDECL viScanf(ViSession vi, const ViChar* readFormat, ...) {
    va_list args;
    va_start(args, readFormat);
    ViStatus status = scanf_call(vi, readFormat, &args);
    va_end(args);
    return status;
}

}  // extern "C"
