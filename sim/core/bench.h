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

namespace simcore {
namespace bench {

// A bench file's signals are the signal module's.
using simcore::Hole;
using simcore::Shape;
using simcore::Signal;
using simcore::Wave;

// What a family's model table tells the loader of one model: the facts that bound a bench file's keys.
struct ModelFacts {
    const char* name = "";       // as the table writes it; a file may write it in any letter case
    int channels = 1;
    int bits = 0;                // digitizers: the raw width, the most that bits may be
    int64_t memory_samples = 0;  // digitizers: the most that memory_samples may be
    int memory_segments = 0;     // digitizers: the most that memory_segments may be
    int record_points = 0;       // USB: the points of a record where holes may lie; 0 for a model without holes
    const char* default_serial = "";  // USB: the serial where a file gives none
};

// A family's models, in the order a refusal lists them.
struct Family {
    std::vector<ModelFacts> models;
};

// What a file is checked against: the models of every family, so that a file that one simulated driver
// refuses the other refuses too.
struct Families {
    Family digitizers;
    Family usb;
};

// The families of the simulated drivers (families.cpp).
const Families& families();

struct Digitizer {
    std::string model;  // as the family's table writes it
    std::string resource;
    std::optional<int> channels;
    std::optional<int64_t> memory_samples;
    std::optional<int> memory_segments;
    std::optional<int> bits;
    std::vector<double> full_scales;  // the ranges it accepts, volts; empty: any
    std::vector<Signal> signals;
};

struct UsbInstrument {
    std::string model;  // as the family's table writes it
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
// Without families: those of the simulated drivers.
Loaded parse(const std::string& text, const std::string& name, const Families& models);
Loaded parse(const std::string& text, const std::string& name);
// Only a regular file of at most max_file_bytes, refused by its size before it is read (input_file.h).
Loaded load_file(const std::string& path);

// What INSTRUMENT_BENCH names: no bench and no error when it is unset or empty.
Loaded from_environment();

// The default bench: sim/benches/default.toml as the build embedded it (default_bench.cpp, generated),
// and what it says, read once; a refusal when an edited file is no valid bench.
const std::string& default_text();
const Loaded& default_bench();

// Writes a refusal to stderr, once per process for the same message.
void report(const std::string& error);

// The model of that name in any letter case, or null.
const ModelFacts* find_model(const Family& family, const std::string& name);
// The family's names for a refusal: "(DC440, DC222, DP210)".
std::string model_list(const Family& family);

}  // namespace bench
}  // namespace simcore
