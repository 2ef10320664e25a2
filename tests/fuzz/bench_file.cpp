// The bench file loader on arbitrary text: it never crashes, and it gives either a whole bench or one
// refusal that names the file and a line, never both and never neither; a refusal is one line of printable
// ASCII within the bound of a message. The text is read on a thread with a JVM thread's stack (1 MiB), as a
// simulated driver loads it, so that a parser that recursed into deep nesting would overflow it here.
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../../sim/core/bench.h"
#include "../../sim/core/message_text.h"

namespace {

constexpr size_t thread_stack = 1 << 20;

struct Input {
    const uint8_t* data;
    size_t size;
};

void check(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    simcore::bench::Loaded loaded = simcore::bench::parse(text, "fuzz.toml");
    if (loaded.bench.has_value() == !loaded.error.empty()) abort();
    if (!loaded.bench) {
        if (loaded.error.compare(0, 10, "fuzz.toml:") != 0) abort();
        if (loaded.error.size() > simcore::message_limit) abort();
        for (char c : loaded.error) {
            if (c < 0x20 || c > 0x7E) abort();
        }
        return;
    }
    // What a bench says stays within the ranges the drivers rely on.
    const simcore::bench::Bench& bench = *loaded.bench;
    if (bench.digitizers) {
        for (const auto& digitizer : *bench.digitizers) {
            if (digitizer.model.empty() || digitizer.resource.empty()) abort();
            const simcore::bench::ModelFacts* model = simcore::bench::find_model(simcore::bench::families().digitizers, digitizer.model);
            if (!model) abort();
            int channels = digitizer.channels.value_or(model->channels);
            if (channels < 1 || channels > model->channels) abort();
            for (const auto& signal : digitizer.signals) {
                if (signal.channel < 1 || signal.channel > channels) abort();
                // Any time at all gives a finite voltage.
                double volts = simcore::clean_volts(signal, 1e-3 * static_cast<double>(size));
                if (!(volts > -1e6 && volts < 1e6)) abort();
            }
        }
    }
    if (bench.usb) {
        for (const auto& instrument : *bench.usb) {
            if (instrument.model.empty() || instrument.serial.empty()) abort();
            const simcore::bench::ModelFacts* model = simcore::bench::find_model(simcore::bench::families().usb, instrument.model);
            if (!model) abort();
            for (const auto& signal : instrument.signals) {
                if (signal.channel < 1 || signal.channel > model->channels) abort();
                if (model->record_points == 0 && !signal.holes.empty()) abort();
                for (const auto& hole : signal.holes) {
                    if (hole.first < 1 || hole.first > hole.last || hole.last > model->record_points) abort();
                }
                double volts = simcore::clean_volts(signal, 1e-3 * static_cast<double>(size));
                if (!(volts > -1e6 && volts < 1e6)) abort();
            }
        }
    }
    for (const auto& fault : bench.visa_faults) {
        if (fault.nth < 0 || fault.every < 0 || (fault.nth > 0 && fault.every > 0)) abort();
    }
}

void* run(void* argument) {
    const Input* input = static_cast<const Input*>(argument);
    check(input->data, input->size);
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input{data, size};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, thread_stack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, run, &input) != 0) abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}
