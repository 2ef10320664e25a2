// The AqDrv4 functions. Each one runs through the simulated drivers' call guard: it records itself in
// the call log, applies a fault switch when one is set, and otherwise does its work on the simulator; no
// C++ exception leaves it.
#include <math.h>
#include <string.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "../../drivers/aqdrv4.h"
#include "../../record/aqdrv4_fields.h"
#include "aqsim.h"
#include "readout.h"
#include "simulator.h"
#include "status.h"

namespace aqsim {
namespace {

using simcommon::LogLine;
using Lock = std::unique_lock<std::mutex>;

using record::request_fields;
using simcommon::replay::Match;

// One driver call: describe writes the arguments into the log line, work does the call and returns its
// status, poison fills the outputs when a fault makes the call fail, and fields names its inputs and
// outputs as the recording drivers write them, for a replay.
//
// What a replay compares: every input that a call passes by value, session handles as they were recorded
// (the replay gives out the recorded ones), numbers exactly, texts byte for byte, and every field of
// readData's request, the buffer sizes among them; and whether the caller gave a place for each output.
// The outputs' values are not compared: the recording fills them.
template <class Describe, class Work, class Poison, class Fields>
ViStatus driver_call(const char* function, Describe describe, Work work, Poison poison, Fields fields) noexcept {
    return simcommon::driver_call(&simulator, AQSIM_ERR_OUT_OF_MEMORY, function,
                                  [&](Simulator& sim, simcommon::GuardedCall& call) {
                                      describe(call.line());
                                      ViStatus status = call.run(
                                          [&] {
                                              // A call that waits is given the lock it holds, to let it go.
                                              if constexpr (std::is_invocable_v<Work, Simulator&, Lock&>) {
                                                  return work(sim, call.lock());
                                              } else {
                                                  return work(sim);
                                              }
                                          },
                                          poison, fields);
                                      sim.changed.notify_all();
                                      return status;
                                  });
}

// The same, for a call whose inputs are logged as a recording holds them: inputs(fields) names them into the
// log line and, under a replay, against the record alike; outputs names the outputs for a replay.
template <class Inputs, class Work, class Poison, class Outputs>
ViStatus input_call(const char* function, Inputs inputs, Work work, Poison poison, Outputs outputs) noexcept {
    return driver_call(
        function, [&](LogLine& line) { inputs(line); }, work, poison,
        [&](Match& match) {
            inputs(match);
            outputs(match);
        });
}

// Waits for the end of the acquisition on instrument with the driver let go, so that calls on other digitizers
// go on meanwhile; a call that ends or restarts this acquisition (a forced trigger, a stop, a close) ends the
// wait at once.
ViStatus wait_for_end(Simulator& sim, Lock& lock, ViSession instrument, ViInt32 timeout) {
    Digitizer* digitizer = sim.session(instrument);
    if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
    Digitizer::EndWait wait = digitizer->begin_wait_for_end(timeout);
    if (!wait.until) return wait.status;
    uint64_t number = digitizer->acquisition().number;
    sim.changed.wait_until(lock, *wait.until, [&] {
        // The digitizer may be gone: it is looked up again after every change.
        Digitizer* now = sim.session(instrument);
        return now == nullptr || now->acquisition().number != number || now->acquisition().state != AcqState::armed;
    });
    digitizer = sim.session(instrument);
    if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
    return digitizer->end_of_wait();
}

void no_outputs() {}
void nothing_to_fill(Match&) {}

auto instrument_only(ViSession instrument) {
    return [instrument](auto& fields) { fields.integer("instrument", instrument); };
}

size_t buffer_size(const AqReadParameters* request, ViInt32 AqReadParameters::*size) {
    return request == nullptr || request->*size < 0 ? 0 : static_cast<size_t>(request->*size);
}

void poison_int(ViInt32* value) {
    if (value != nullptr) *value = AQSIM_POISON_INT;
}

void poison_text(ViChar* text) {
    if (text != nullptr) memset(text, AQSIM_POISON_CHAR, 256);
}

void poison_descriptors(const AqReadParameters* request, AqDataDescriptor* dataDesc, void* segDesc) {
    const double nan = NAN;
    const ViUInt32 poison = static_cast<ViUInt32>(AQSIM_POISON_INT);
    if (dataDesc != nullptr) {
        dataDesc->returnedSamplesPerSeg = AQSIM_POISON_INT;
        dataDesc->indexFirstPoint = AQSIM_POISON_INT;
        dataDesc->sampTime = nan;
        dataDesc->vGain = nan;
        dataDesc->vOffset = nan;
        dataDesc->returnedSegments = AQSIM_POISON_INT;
        dataDesc->nbrAvgWforms = AQSIM_POISON_INT;
        dataDesc->actualTriggersInAcqLo = poison;
        dataDesc->actualTriggersInAcqHi = poison;
        dataDesc->actualDataSize = poison;
        dataDesc->reserved2 = AQSIM_POISON_INT;
        dataDesc->reserved3 = nan;
    }
    if (request == nullptr || segDesc == nullptr) return;
    // Only the records that the caller says it has room for.
    int64_t records = request->segDescArraySize / static_cast<int64_t>(sizeof(AqSegmentDescriptor));
    if (records > request->nbrSegments) records = request->nbrSegments;
    AqSegmentDescriptor record;
    record.horPos = nan;
    record.timeStampLo = poison;
    record.timeStampHi = poison;
    for (int64_t k = 0; k < records; ++k) {
        memcpy(static_cast<unsigned char*>(segDesc) + k * sizeof record, &record, sizeof record);
    }
}

// Writes a text (an instrument name, a message) into one of the driver's 256-byte buffers; a text of 256
// characters or more fills it with no terminator, as a real driver with a long text does.
void write_name(const std::string& name, ViChar* out) {
    if (name.size() < 256) {
        memcpy(out, name.c_str(), name.size() + 1);
    } else {
        memcpy(out, name.data(), 256);
    }
}

}  // namespace
}  // namespace aqsim

using namespace aqsim;

ViStatus DRIVER_CALL AcqrsD1_getNbrPhysicalInstruments(ViInt32* count) {
    return input_call(
        "AcqrsD1_getNbrPhysicalInstruments", [](auto&) {},
        [&](Simulator& sim) {
            if (count == nullptr) return AQSIM_ERR_NULL_POINTER;
            *count = static_cast<ViInt32>(sim.installed_count());
            return AQSIM_SUCCESS;
        },
        [&] { poison_int(count); }, [&](Match& match) { match.out_integer("count", count); });
}

ViStatus DRIVER_CALL AcqrsD1_InitWithOptions(const ViChar* resourceName, ViBoolean idQuery, ViBoolean reset,
                                             const ViChar* options, ViSession* instrument) {
    return input_call(
        "AcqrsD1_InitWithOptions",
        [&](auto& line) {
            line.text("resourceName", resourceName)
                .integer("idQuery", idQuery)
                .integer("reset", reset)
                .text("options", options);
        },
        [&](Simulator& sim) {
            if (resourceName == nullptr || instrument == nullptr) return AQSIM_ERR_NULL_POINTER;
            Digitizer* digitizer = sim.installed(resourceName);
            if (digitizer == nullptr) return AQSIM_ERR_NOT_FOUND;
            if (reset != 0) digitizer->reset();
            *instrument = sim.open(resourceName);
            return AQSIM_SUCCESS;
        },
        [&] {
            if (instrument != nullptr) *instrument = static_cast<ViSession>(AQSIM_POISON_INT);
        },
        [&](Match& match) { match.out_integer("instrument", instrument); });
}

ViStatus DRIVER_CALL AcqrsD1_getInstrumentData(ViSession instrument, ViChar name[256], ViInt32* serial,
                                               ViInt32* bus, ViInt32* slot) {
    return input_call(
        "AcqrsD1_getInstrumentData", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            if (name == nullptr || serial == nullptr || bus == nullptr || slot == nullptr) {
                return AQSIM_ERR_NULL_POINTER;
            }
            write_name(digitizer->name(), name);
            *serial = digitizer->serial();
            *bus = digitizer->bus();
            *slot = digitizer->slot();
            return AQSIM_SUCCESS;
        },
        [&] {
            poison_text(name);
            poison_int(serial);
            poison_int(bus);
            poison_int(slot);
        },
        [&](Match& match) {
            match.out_text("name", name, 256)
                .out_integer("serial", serial)
                .out_integer("bus", bus)
                .out_integer("slot", slot);
        });
}

ViStatus DRIVER_CALL AcqrsD1_getNbrChannels(ViSession instrument, ViInt32* channels) {
    return input_call(
        "AcqrsD1_getNbrChannels", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            if (channels == nullptr) return AQSIM_ERR_NULL_POINTER;
            *channels = digitizer->model().channels;
            return AQSIM_SUCCESS;
        },
        [&] { poison_int(channels); },
        [&](Match& match) { match.out_integer("channels", channels); });
}

ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession instrument, ViStatus status, ViChar message[256]) {
    return driver_call(
        "AcqrsD1_errorMessage",
        [&](LogLine& line) { line.integer("instrument", instrument).integer("status", status); },
        // The text does not depend on the session, so any handle will do, even 0.
        [&](Simulator& sim) {
            if (message == nullptr) return AQSIM_ERR_NULL_POINTER;
            // Once a replay has stopped, every call fails for the reason it stopped.
            if (sim.replay && !sim.replay->stopped().empty()) {
                write_name(sim.replay->stopped(), message);
                return AQSIM_SUCCESS;
            }
            auto custom = sim.error_texts.find(status);
            if (custom != sim.error_texts.end()) {
                write_name(custom->second, message);
                return AQSIM_SUCCESS;
            }
            char text[256];
            status_text(status, text);
            memcpy(message, text, strlen(text) + 1);
            return AQSIM_SUCCESS;
        },
        [&] { poison_text(message); },
        [&](Match& match) {
            match.integer("instrument", instrument).integer("error", status).out_text("message", message, 256);
        });
}

ViStatus DRIVER_CALL AcqrsD1_calibrate(ViSession instrument) {
    return input_call(
        "AcqrsD1_calibrate", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            // Calibration changes nothing that this digitizer models.
            return digitizer != nullptr ? AQSIM_SUCCESS : AQSIM_ERR_INVALID_SESSION;
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_configMemory(ViSession instrument, ViInt32 samples, ViInt32 segments) {
    return input_call(
        "AcqrsD1_configMemory",
        [&](auto& line) {
            line.integer("instrument", instrument).integer("samples", samples).integer("segments", segments);
        },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_memory(samples, segments);
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_configHorizontal(ViSession instrument, ViReal64 samplingInterval,
                                              ViReal64 delayTime) {
    return input_call(
        "AcqrsD1_configHorizontal",
        [&](auto& line) {
            line.integer("instrument", instrument)
                .real("samplingInterval", samplingInterval)
                .real("delayTime", delayTime);
        },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_horizontal(samplingInterval, delayTime);
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession instrument, ViInt32 channel, ViReal64 fullScale,
                                            ViReal64 offset, ViInt32 coupling, ViInt32 bandwidth) {
    return input_call(
        "AcqrsD1_configVertical",
        [&](auto& line) {
            line.integer("instrument", instrument)
                .integer("channel", channel)
                .real("fullScale", fullScale)
                .real("offset", offset)
                .integer("coupling", coupling)
                .integer("bandwidth", bandwidth);
        },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_vertical(channel, fullScale, offset, coupling, bandwidth);
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_configTrigClass(ViSession instrument, ViInt32 trigClass, ViInt32 sourcePattern,
                                             ViInt32 validatePattern, ViInt32 holdType, ViReal64 holdValue1,
                                             ViReal64 holdValue2) {
    return input_call(
        "AcqrsD1_configTrigClass",
        [&](auto& line) {
            line.integer("instrument", instrument)
                .integer("trigClass", trigClass)
                .integer("sourcePattern", sourcePattern)
                .integer("validatePattern", validatePattern)
                .integer("holdType", holdType)
                .real("holdValue1", holdValue1)
                .real("holdValue2", holdValue2);
        },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_trig_class(trigClass, sourcePattern, validatePattern, holdType, holdValue1,
                                                holdValue2);
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_configTrigSource(ViSession instrument, ViInt32 source, ViInt32 coupling,
                                              ViInt32 slope, ViReal64 level1, ViReal64 level2) {
    return input_call(
        "AcqrsD1_configTrigSource",
        [&](auto& line) {
            line.integer("instrument", instrument)
                .integer("source", source)
                .integer("coupling", coupling)
                .integer("slope", slope)
                .real("level1", level1)
                .real("level2", level2);
        },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_trig_source(source, coupling, slope, level1, level2);
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_acquire(ViSession instrument) {
    return input_call(
        "AcqrsD1_acquire", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            digitizer->acquire();
            return AQSIM_SUCCESS;
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_waitForEndOfAcquisition(ViSession instrument, ViInt32 timeout) {
    return input_call(
        "AcqrsD1_waitForEndOfAcquisition",
        [&](auto& line) { line.integer("instrument", instrument).integer("timeout", timeout); },
        [&](Simulator& sim, Lock& lock) { return wait_for_end(sim, lock, instrument, timeout); },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_forceTrig(ViSession instrument) {
    return input_call(
        "AcqrsD1_forceTrig", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            digitizer->force_trigger();
            return AQSIM_SUCCESS;
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_stopAcquisition(ViSession instrument) {
    return input_call(
        "AcqrsD1_stopAcquisition", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            digitizer->stop();
            return AQSIM_SUCCESS;
        },
        no_outputs, nothing_to_fill);
}

ViStatus DRIVER_CALL AcqrsD1_getInstrumentInfo(ViSession instrument, const ViChar* item, void* value) {
    return input_call(
        "AcqrsD1_getInstrumentInfo",
        [&](auto& line) { line.integer("instrument", instrument).text("item", item); },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            if (item == nullptr || value == nullptr) return AQSIM_ERR_NULL_POINTER;
            ViInt32 result;
            if (strcmp(item, "TbSegmentPad") == 0) {
                result = sim.segment_pad(*digitizer);
            } else if (strcmp(item, "NbrADCBits") == 0) {
                result = digitizer->model().bits;
            } else {
                return AQSIM_ERR_UNKNOWN_ITEM;
            }
            memcpy(value, &result, sizeof result);
            return AQSIM_SUCCESS;
        },
        [&] {
            // Every item this driver knows is a 32-bit integer.
            ViInt32 poison = AQSIM_POISON_INT;
            if (value != nullptr) memcpy(value, &poison, sizeof poison);
        },
        [&](Match& match) { match.out_integer("value", static_cast<ViInt32*>(value)); });
}

ViStatus DRIVER_CALL AcqrsD1_getMemory(ViSession instrument, ViInt32* samples, ViInt32* segments) {
    return input_call(
        "AcqrsD1_getMemory", instrument_only(instrument),
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            if (samples == nullptr || segments == nullptr) return AQSIM_ERR_NULL_POINTER;
            if (sim.memory_override) {
                *samples = sim.memory_override->samples;
                *segments = sim.memory_override->segments;
            } else {
                *samples = digitizer->settings().samples;
                *segments = digitizer->settings().segments;
            }
            return AQSIM_SUCCESS;
        },
        [&] {
            poison_int(samples);
            poison_int(segments);
        },
        [&](Match& match) { match.out_integer("samples", samples).out_integer("segments", segments); });
}

ViStatus DRIVER_CALL AcqrsD1_readData(ViSession instrument, ViInt32 channel, AqReadParameters* request,
                                      void* rawData, AqDataDescriptor* dataDesc, void* segDesc) {
    return driver_call(
        "AcqrsD1_readData",
        [&](LogLine& line) {
            line.integer("instrument", instrument).integer("channel", channel);
            request_fields(line, request);
            line.pointer("rawData", rawData);
        },
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            ViStatus status =
                check_read(*digitizer, sim.segment_pad(*digitizer), channel, request, rawData, dataDesc, segDesc);
            if (status < 0) return status;
            read_data(*digitizer, channel, *request, rawData, dataDesc, segDesc, sim.read_overrides());
            return AQSIM_SUCCESS;
        },
        [&] { poison_descriptors(request, dataDesc, segDesc); },
        // The raw samples and the segment descriptors are recorded as far as the driver filled them (whole
        // buffers, as the request sizes them, in recordings made before), from the buffers' starts. The raw
        // samples go where the recorded data descriptor, once given, says the read put them, and nowhere else.
        [&](Match& match) {
            match.integer("instrument", instrument).integer("channel", channel);
            request_fields(match, request);
            if (dataDesc == nullptr) {
                match.out_none("dataDesc");
            } else {
                match.out_integer("returnedSamplesPerSeg", &dataDesc->returnedSamplesPerSeg)
                    .out_integer("indexFirstPoint", &dataDesc->indexFirstPoint)
                    .out_real("sampTime", &dataDesc->sampTime)
                    .out_real("vGain", &dataDesc->vGain)
                    .out_real("vOffset", &dataDesc->vOffset)
                    .out_integer("returnedSegments", &dataDesc->returnedSegments)
                    .out_integer("nbrAvgWforms", &dataDesc->nbrAvgWforms)
                    .out_integer("actualTriggersInAcqLo", &dataDesc->actualTriggersInAcqLo)
                    .out_integer("actualTriggersInAcqHi", &dataDesc->actualTriggersInAcqHi)
                    .out_integer("actualDataSize", &dataDesc->actualDataSize)
                    .out_integer("reserved2", &dataDesc->reserved2)
                    .out_real("reserved3", &dataDesc->reserved3);
            }
            record::Pieces filled;
            bool placed = request != nullptr && dataDesc != nullptr && record::raw_pieces(*request, *dataDesc, filled);
            match.out_bytes_in("rawData", rawData, buffer_size(request, &AqReadParameters::dataArraySize),
                               placed ? &filled : nullptr);
            match.out_bytes("segDesc", segDesc, buffer_size(request, &AqReadParameters::segDescArraySize));
        });
}

ViStatus DRIVER_CALL AcqrsD1_closeAll(void) {
    return input_call(
        "AcqrsD1_closeAll", [](auto&) {},
        [&](Simulator& sim) {
            sim.close_all();
            return AQSIM_SUCCESS;
        },
        no_outputs, nothing_to_fill);
}
