// A bench file: the simulated bench that both simulated drivers build at start when INSTRUMENT_BENCH
// names one (docs/bench-files.md lists its keys). The loader reads the whole file into a Bench, checking
// every key, type and range, or refuses it with one message that names the file, the line and the key;
// the drivers then build exactly that bench or none at all.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "../../drivers/vitypes.h"
#include "signal.h"

namespace simcommon {
namespace bench {

// A bench file's signals are the signal module's.
using simcommon::Hole;
using simcommon::Shape;
using simcommon::Signal;
using simcommon::Wave;

struct Digitizer {
    std::string model;  // as the driver names it: "DC440", "DC222", "DP210"
    std::string resource;
    std::optional<int> channels;
    std::optional<int64_t> memory_samples;
    std::optional<int> memory_segments;
    std::optional<int> bits;
    std::vector<double> full_scales;  // the ranges it accepts, volts; empty: any
    std::vector<Signal> signals;
};

struct UsbInstrument {
    std::string model;  // "TDS2012", "MSO7104"
    std::string serial;
    std::optional<std::string> identification;
    std::vector<Signal> signals;  // the inputs it describes; the others keep the built-in signals
};

struct Fault {
    std::string function;
    ViStatus status = 0;
    int32_t nth = 0;    // 0: every call (unless every is set); n: the nth call
    int32_t every = 0;  // n: every nth call
    int line = 0;
};

struct Reply {
    std::string command;
    std::string bytes;
    bool never = false;
};

struct Bench {
    std::string file;  // as the messages name it (shown_name of message_text.h)
    // Unset: the driver's own default instruments.
    std::optional<std::vector<Digitizer>> digitizers;
    std::optional<std::vector<UsbInstrument>> usb;
    // The digitizers' trigger: unset, by the trigger level; never; or after_ms after the acquisition starts.
    bool trigger_never = false;
    std::optional<int32_t> trigger_after_ms;
    int32_t acquisition_ms = 0;  // how long an acquisition runs after its trigger
    int32_t reply_ms = 0;        // how long a USB instrument takes to answer a query
    std::vector<Fault> aqdrv4_faults;
    std::vector<Fault> visa_faults;
    std::vector<Reply> visa_replies;
};

// The largest bench file that load_file reads: a bench of every instrument with a few signals and faults
// takes a few KiB.
constexpr uint64_t max_file_bytes = uint64_t{1} << 20;

struct Loaded {
    std::optional<Bench> bench;  // set when the text is a valid bench
    // Otherwise: "<file>:<line>: <key>: <what is wrong>", one line of printable ASCII (message_text.h).
    std::string error;
};

// name: what the messages call the file. The text may be of any size; its nesting is bounded (bench_text.h).
Loaded parse(const std::string& text, const std::string& name);
// Only a regular file of at most max_file_bytes, refused by its size before it is read (input_file.h).
Loaded load_file(const std::string& path);

// What INSTRUMENT_BENCH names: no bench and no error when it is unset or empty.
Loaded from_environment();

// Writes a refusal to stderr, once per process for the same message.
void report(const std::string& error);

// The model of that name in any letter case, as written in models, or empty.
std::string canonical_model(const std::string& name, const std::vector<const char*>& models);

}  // namespace bench
}  // namespace simcommon
