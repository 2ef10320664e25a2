// The AqDrv4 functions. Each one runs through the simulated drivers' call guard: it records itself in
// the call log, applies a fault switch when one is set, and otherwise does its work on the simulator; no
// C++ exception leaves it.
#include <math.h>
#include <string.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "../../calls/aqdrv4_calls.h"
#include "../../drivers/aqdrv4.h"
#include "../core/call_fields.h"
#include "aqsim.h"
#include "readout.h"
#include "simulator.h"
#include "status.h"

namespace aqsim {
namespace {

using simcore::LogLine;
using Lock = std::unique_lock<std::mutex>;

using simcore::replay::Match;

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
    return simcore::driver_call(&simulator, AQSIM_ERR_OUT_OF_MEMORY, function,
                                  [&](Simulator& sim, simcore::GuardedCall& call) {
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

// A call as calls/aqdrv4_calls.h describes it: its fields make its log line and, under a replay, what it is
// held against its record with.
template <class Call, class Work, class Poison, class... Args>
ViStatus described(Work work, Poison poison, Args... args) noexcept {
    return driver_call(
        Call::name,
        [&](LogLine& line) {
            simcore::LogFields fields(line);
            Call::fields(fields, args...);
        },
        work, poison,
        [&](Match& match) {
            simcore::MatchFields fields(match);
            Call::fields(fields, args...);
            fields.finish();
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
    return described<calls::aqdrv4::getNbrPhysicalInstruments>(
        [&](Simulator& sim) {
            if (count == nullptr) return AQSIM_ERR_NULL_POINTER;
            *count = static_cast<ViInt32>(sim.installed_count());
            return AQSIM_SUCCESS;
        },
        [&] { poison_int(count); }, count);
}

ViStatus DRIVER_CALL AcqrsD1_InitWithOptions(const ViChar* resourceName, ViBoolean idQuery, ViBoolean reset,
                                             const ViChar* options, ViSession* instrument) {
    return described<calls::aqdrv4::InitWithOptions>(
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
        }, resourceName, idQuery, reset, options, instrument);
}

ViStatus DRIVER_CALL AcqrsD1_getInstrumentData(ViSession instrument, ViChar name[256], ViInt32* serial,
                                               ViInt32* bus, ViInt32* slot) {
    return described<calls::aqdrv4::getInstrumentData>(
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
        }, instrument, name, serial, bus, slot);
}

ViStatus DRIVER_CALL AcqrsD1_getNbrChannels(ViSession instrument, ViInt32* channels) {
    return described<calls::aqdrv4::getNbrChannels>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            if (channels == nullptr) return AQSIM_ERR_NULL_POINTER;
            *channels = digitizer->model().channels;
            return AQSIM_SUCCESS;
        },
        [&] { poison_int(channels); }, instrument, channels);
}

ViStatus DRIVER_CALL AcqrsD1_errorMessage(ViSession instrument, ViStatus status, ViChar message[256]) {
    return described<calls::aqdrv4::errorMessage>(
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
        [&] { poison_text(message); }, instrument, status, message);
}

ViStatus DRIVER_CALL AcqrsD1_calibrate(ViSession instrument) {
    return described<calls::aqdrv4::calibrate>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            // Calibration changes nothing that this digitizer models.
            return digitizer != nullptr ? AQSIM_SUCCESS : AQSIM_ERR_INVALID_SESSION;
        },
        no_outputs, instrument);
}

ViStatus DRIVER_CALL AcqrsD1_configMemory(ViSession instrument, ViInt32 samples, ViInt32 segments) {
    return described<calls::aqdrv4::configMemory>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_memory(samples, segments);
        },
        no_outputs, instrument, samples, segments);
}

ViStatus DRIVER_CALL AcqrsD1_configHorizontal(ViSession instrument, ViReal64 samplingInterval,
                                              ViReal64 delayTime) {
    return described<calls::aqdrv4::configHorizontal>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_horizontal(samplingInterval, delayTime);
        },
        no_outputs, instrument, samplingInterval, delayTime);
}

ViStatus DRIVER_CALL AcqrsD1_configVertical(ViSession instrument, ViInt32 channel, ViReal64 fullScale,
                                            ViReal64 offset, ViInt32 coupling, ViInt32 bandwidth) {
    return described<calls::aqdrv4::configVertical>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_vertical(channel, fullScale, offset, coupling, bandwidth);
        },
        no_outputs, instrument, channel, fullScale, offset, coupling, bandwidth);
}

ViStatus DRIVER_CALL AcqrsD1_configTrigClass(ViSession instrument, ViInt32 trigClass, ViInt32 sourcePattern,
                                             ViInt32 validatePattern, ViInt32 holdType, ViReal64 holdValue1,
                                             ViReal64 holdValue2) {
    return described<calls::aqdrv4::configTrigClass>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_trig_class(trigClass, sourcePattern, validatePattern, holdType, holdValue1,
                                                holdValue2);
        },
        no_outputs, instrument, trigClass, sourcePattern, validatePattern, holdType, holdValue1, holdValue2);
}

ViStatus DRIVER_CALL AcqrsD1_configTrigSource(ViSession instrument, ViInt32 source, ViInt32 coupling,
                                              ViInt32 slope, ViReal64 level1, ViReal64 level2) {
    return described<calls::aqdrv4::configTrigSource>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            return digitizer->config_trig_source(source, coupling, slope, level1, level2);
        },
        no_outputs, instrument, source, coupling, slope, level1, level2);
}

ViStatus DRIVER_CALL AcqrsD1_acquire(ViSession instrument) {
    return described<calls::aqdrv4::acquire>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            digitizer->acquire();
            return AQSIM_SUCCESS;
        },
        no_outputs, instrument);
}

ViStatus DRIVER_CALL AcqrsD1_waitForEndOfAcquisition(ViSession instrument, ViInt32 timeout) {
    return described<calls::aqdrv4::waitForEndOfAcquisition>(
        [&](Simulator& sim, Lock& lock) { return wait_for_end(sim, lock, instrument, timeout); },
        no_outputs, instrument, timeout);
}

ViStatus DRIVER_CALL AcqrsD1_forceTrig(ViSession instrument) {
    return described<calls::aqdrv4::forceTrig>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            digitizer->force_trigger();
            return AQSIM_SUCCESS;
        },
        no_outputs, instrument);
}

ViStatus DRIVER_CALL AcqrsD1_stopAcquisition(ViSession instrument) {
    return described<calls::aqdrv4::stopAcquisition>(
        [&](Simulator& sim) {
            Digitizer* digitizer = sim.session(instrument);
            if (digitizer == nullptr) return AQSIM_ERR_INVALID_SESSION;
            digitizer->stop();
            return AQSIM_SUCCESS;
        },
        no_outputs, instrument);
}

ViStatus DRIVER_CALL AcqrsD1_getInstrumentInfo(ViSession instrument, const ViChar* item, void* value) {
    return described<calls::aqdrv4::getInstrumentInfo>(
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
        }, instrument, item, value);
}

ViStatus DRIVER_CALL AcqrsD1_getMemory(ViSession instrument, ViInt32* samples, ViInt32* segments) {
    return described<calls::aqdrv4::getMemory>(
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
        }, instrument, samples, segments);
}

ViStatus DRIVER_CALL AcqrsD1_readData(ViSession instrument, ViInt32 channel, AqReadParameters* request,
                                      void* rawData, AqDataDescriptor* dataDesc, void* segDesc) {
    return described<calls::aqdrv4::readData>(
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
        instrument, channel, request, rawData, dataDesc, segDesc);
}

ViStatus DRIVER_CALL AcqrsD1_closeAll(void) {
    return described<calls::aqdrv4::closeAll>(
        [&](Simulator& sim) {
            sim.close_all();
            return AQSIM_SUCCESS;
        },
        no_outputs);
}
