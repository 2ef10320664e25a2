/*
 * Checks the bench loader from the outside: TOML text goes into parse, or a path into load_file,
 * and the Loaded that comes back must hold either a bench and an empty error, or no bench and a
 * one-line refusal. Most tests are tables of cases run through one loop, with the refusals
 * compared word for word, so rewording a message means changing the tables here. Parsed signals
 * are also run through clean_volts, clean_range and noise_volts, which ties the file's keys to the
 * volts they produce. The tests that need files or an environment variable set them up and remove
 * them themselves.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../bench.h"
#include "../bench_text.h"
#include "../message_text.h"
#include "refusal_told.h"

namespace {

using simcore::bench::Bench;
using simcore::bench::Loaded;
using simcore::bench::parse;
using simcore::bench::Shape;

std::string example(const char* name) { return std::string(BENCH_EXAMPLES_DIR) + "/" + name; }

// A count of zero or less gives an empty text. The nesting and file size tests build their long
// inputs with it.
std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// The names are listed by hand, so a new example is covered only once it is added here. Checks
// that carry on after a failure, with the name in the message, let one run report every example
// that does not load.
TEST(BenchFile, EveryExampleLoads) {
    const char* examples[] = {"default.toml",       "one-scope.toml",     "mso7104-first.toml",
                              "clipping-input.toml", "trigger-never.toml", "little-memory.toml",
                              "slow-instrument.toml", "flaky-usb.toml",     "clipping-tds2012.toml",
                              "clipping-mso7104.toml"};
    for (const char* name : examples) {
        Loaded loaded = simcore::bench::load_file(example(name));
        EXPECT_TRUE(loaded.bench.has_value()) << name << ": " << loaded.error;
        // Checked apart from the bench, since a successful load must also leave no message behind.
        EXPECT_EQ(loaded.error, "") << name;
    }
}

// One file that uses each kind of table, read back field by field. The ASSERT lines come before
// each use of an optional or of a list's element: going on after a missing list would read through
// an empty optional or past the end, and crash the run instead of failing the test.
TEST(BenchFile, AFileSaysEveryPartOfTheBench) {
    Loaded loaded = parse(R"(
[[digitizer]]
model = "dc440"
resource = "PCI::BUS1::SLOT2"
channels = 1
memory_samples = 20000
memory_segments = 4
bits = 12
full_scale = [0.5, 1]

[[digitizer.channel]]
channel = 1
shape = "Pulse"
amplitude = 0.3
frequency = 1e6
duty = 0.25
noise = 0.01

[[digitizer.channel.add]]
shape = "dc"
amplitude = 0.1

[[usb]]
model = "Mso7104"
serial = "MY1"
identification = "ACME,SCOPE,1,1.0"

[[usb]]
model = "TDS2012"

[trigger]
after_ms = 20

[latency]
reply_ms = 5
acquisition_ms = 7

[[aqdrv4.fault]]
function = "AcqrsD1_readData"
status = -1074118640
nth = 2

[[visa.fault]]
function = "viScanf"
status = "0xBFFF003E"
every = 3

[[visa.reply]]
command = "*IDN?"
bytes = "X\n"

[[visa.reply]]
command = ":WAV:DATA?"
never = true
)",
                          "lab.toml");
    ASSERT_TRUE(loaded.bench) << loaded.error;
    const Bench& bench = *loaded.bench;
    ASSERT_TRUE(bench.digitizers);
    ASSERT_EQ(bench.digitizers->size(), 1u);
    const auto& digitizer = bench.digitizers->front();
    EXPECT_EQ(digitizer.model, "DC440");  // any letter case, as the driver names it
    EXPECT_EQ(digitizer.resource, "PCI::BUS1::SLOT2");
    EXPECT_EQ(digitizer.channels, 1);
    EXPECT_EQ(digitizer.memory_samples, 20000);
    EXPECT_EQ(digitizer.memory_segments, 4);
    EXPECT_EQ(digitizer.bits, 12);
    EXPECT_EQ(digitizer.full_scales, (std::vector<double>{0.5, 1.0}));
    ASSERT_EQ(digitizer.signals.size(), 1u);
    const auto& signal = digitizer.signals.front();
    EXPECT_EQ(signal.channel, 1);
    EXPECT_EQ(signal.noise, 0.01);
    // The channel's own table makes the first wave and each add table one more, in the file's
    // order. The channel's noise of 0.01 is not a wave: it stays in the signal's noise field.
    ASSERT_EQ(signal.waves.size(), 2u);
    EXPECT_EQ(signal.waves[0].shape, Shape::pulse);
    EXPECT_EQ(signal.waves[0].duty, 0.25);
    EXPECT_EQ(signal.waves[1].shape, Shape::dc);
    // 0.3 V for the first quarter of each microsecond, 0 V after, with 0.1 V beneath.
    EXPECT_DOUBLE_EQ(simcore::clean_volts(signal, 0.1e-6), 0.4);
    // 1.5 periods in, the fraction of the period is 0.5, past the duty of 0.25, so only the dc
    // wave's 0.1 V is left. A time beyond the first period also shows that the pulse repeats.
    EXPECT_DOUBLE_EQ(simcore::clean_volts(signal, 1.5e-6), 0.1);

    ASSERT_TRUE(bench.usb);
    ASSERT_EQ(bench.usb->size(), 2u);
    EXPECT_EQ((*bench.usb)[0].model, "MSO7104");
    EXPECT_EQ((*bench.usb)[0].serial, "MY1");
    EXPECT_EQ((*bench.usb)[0].identification, std::string("ACME,SCOPE,1,1.0"));
    EXPECT_EQ((*bench.usb)[1].serial, "C010001");  // the model's own serial number by default
    // Without the key the optional stays empty, so a scope that was given no identification can be
    // told from one that was given a text.
    EXPECT_FALSE((*bench.usb)[1].identification);

    EXPECT_FALSE(bench.trigger_never);
    EXPECT_EQ(bench.trigger_after_ms, 20);
    EXPECT_EQ(bench.reply_ms, 5);
    EXPECT_EQ(bench.acquisition_ms, 7);
    ASSERT_EQ(bench.aqdrv4_faults.size(), 1u);
    EXPECT_EQ(bench.aqdrv4_faults[0].function, "AcqrsD1_readData");
    // The file writes this status as a signed decimal: 0xBFFA4010 is 3220848656, and less 2^32
    // that is -1074118640. The fault below it uses the hexadecimal text form, and both end up as
    // the same signed type.
    EXPECT_EQ(bench.aqdrv4_faults[0].status, static_cast<ViStatus>(0xBFFA4010));
    EXPECT_EQ(bench.aqdrv4_faults[0].nth, 2);
    ASSERT_EQ(bench.visa_faults.size(), 1u);
    EXPECT_EQ(bench.visa_faults[0].status, static_cast<ViStatus>(0xBFFF003E));
    EXPECT_EQ(bench.visa_faults[0].every, 3);
    // 0 stands for a key that was not given. It cannot be mistaken for a value from the file,
    // because nth = 0 is refused there.
    EXPECT_EQ(bench.visa_faults[0].nth, 0);
    ASSERT_EQ(bench.visa_replies.size(), 2u);
    // The raw string hands the backslash and the n to the parser as two characters, and TOML's own
    // escape turns them into one newline. The expected value is therefore two bytes, X and a
    // newline.
    EXPECT_EQ(bench.visa_replies[0].bytes, "X\n");
    EXPECT_TRUE(bench.visa_replies[1].never);
}

// The same keys as a digitizer's channel, here under usb. The first scope names channel 4 before
// channel 1 and the second names only channel 2, so that a loader that mixed up channels with
// positions, or one scope's signals with the other's, would fail.
TEST(BenchFile, AnOscilloscopesInputsTakeTheSignalKeysAndTheMso7104ItsHoles) {
    Loaded loaded = parse(R"(
[[usb]]
model = "MSO7104"

[[usb.channel]]
channel = 4
shape = "Sawtooth"
amplitude = 2
frequency = 1e3
phase = 90
offset = -0.5
noise = 0.02
holes = [[1, 10], [500, 500]]

[[usb.channel.add]]
shape = "noise"
amplitude = 0.03

[[usb.channel]]
channel = 1

[[usb]]
model = "TDS2012"

[[usb.channel]]
channel = 2
shape = "dc"
amplitude = 0.7
)",
                          "scopes.toml");
    ASSERT_TRUE(loaded.bench) << loaded.error;
    ASSERT_EQ(loaded.bench->usb->size(), 2u);
    const auto& mso = (*loaded.bench->usb)[0];
    // Signals stand in the order of the file, not of the channel numbers: index 0 is channel 4 and
    // index 1 is channel 1. Whoever needs a channel has to look for its number.
    ASSERT_EQ(mso.signals.size(), 2u);
    const auto& sawtooth = mso.signals[0];
    EXPECT_EQ(sawtooth.channel, 4);
    // The sawtooth and the added noise wave. The noise wave stays in the list although clean_volts
    // takes only its offset, which is 0 here.
    ASSERT_EQ(sawtooth.waves.size(), 2u);
    EXPECT_EQ(sawtooth.waves[0].shape, Shape::sawtooth);
    EXPECT_EQ(sawtooth.waves[0].phase, 90.0);
    // 0.02 from the channel plus 0.03 from the added wave. The sum is rounded, hence the
    // comparison within a few units in the last place.
    EXPECT_DOUBLE_EQ(sawtooth.noise, 0.05);  // its own noise and the noise wave's
    ASSERT_EQ(sawtooth.holes.size(), 2u);
    EXPECT_EQ(sawtooth.holes[0].first, 1);
    EXPECT_EQ(sawtooth.holes[0].last, 10);
    EXPECT_EQ(sawtooth.holes[1].first, 500);
    // First and last are both included, so [500, 500] is a hole of a single point and not an empty
    // one.
    EXPECT_EQ(sawtooth.holes[1].last, 500);
    // A quarter period in from its phase, the sawtooth is three quarters up: 2 x 0.5 - 0.5 V.
    EXPECT_DOUBLE_EQ(simcore::clean_volts(sawtooth, 0.5e-3), 0.5);
    // A channel named with nothing else carries 0 V, not the built-in signal.
    EXPECT_EQ(mso.signals[1].channel, 1);
    // With no amplitude and no offset given, the wave's default of 0 for each leaves nothing to
    // add at whatever time is asked.
    EXPECT_DOUBLE_EQ(simcore::clean_volts(mso.signals[1], 0.3e-3), 0.0);
    const auto& tds = (*loaded.bench->usb)[1];
    ASSERT_EQ(tds.signals.size(), 1u);
    EXPECT_EQ(tds.signals[0].channel, 2);
    EXPECT_TRUE(tds.signals[0].holes.empty());
    // A dc wave needs no frequency, and the time does not enter its volts, so one second in serves
    // as well as any other moment.
    EXPECT_DOUBLE_EQ(simcore::clean_volts(tds.signals[0], 1.0), 0.7);
}

// The bounds that autoscaling fits a bench signal into.
TEST(BenchFile, TheRangeOfASignalBoundsEveryShape) {
    // waves is the rest of a channel's table, put after a fixed head, so a row may also open an
    // add table of its own. In the last row a sine of -1 to 1 and a pulse of 0 to 2 with an offset
    // of 0.5 add up to -0.5 and 3.5.
    struct Case {
        const char* waves;
        double low;
        double high;
    } cases[] = {
        {"shape = \"sine\"\namplitude = 1\noffset = 0.5\n", -0.5, 1.5},
        {"shape = \"square\"\namplitude = 2\n", -2.0, 2.0},
        {"shape = \"triangle\"\namplitude = 1\n", -1.0, 1.0},
        {"shape = \"sawtooth\"\namplitude = 1\noffset = -1\n", -2.0, 0.0},
        {"shape = \"pulse\"\namplitude = 3\n", 0.0, 3.0},
        {"shape = \"pulse\"\namplitude = 3\nduty = 0\n", 0.0, 0.0},
        {"shape = \"pulse\"\namplitude = 3\nduty = 1\n", 3.0, 3.0},
        {"shape = \"dc\"\namplitude = 0.2\noffset = 0.1\n", 0.3, 0.3},
        {"shape = \"noise\"\namplitude = 0.5\noffset = 1\n", 1.0, 1.0},  // its noise is the channel's
        {"shape = \"sine\"\namplitude = 1\n[[usb.channel.add]]\nshape = \"pulse\"\namplitude = 2\noffset = 0.5\n",
         -0.5, 3.5},
    };
    for (const Case& c : cases) {
        Loaded loaded = parse(std::string("[[usb]]\nmodel = \"TDS2012\"\n[[usb.channel]]\nchannel = 1\n") + c.waves, "r.toml");
        ASSERT_TRUE(loaded.bench) << loaded.error;
        // Starting from NAN shows that clean_range sets both bounds itself and does not build on
        // what the caller left there: a NAN that stayed, or that was added to, would fail the
        // comparisons below.
        double low = NAN;
        double high = NAN;
        simcore::clean_range((*loaded.bench->usb)[0].signals.at(0), low, high);
        EXPECT_DOUBLE_EQ(low, c.low) << c.waves;
        EXPECT_DOUBLE_EQ(high, c.high) << c.waves;
    }
}

// A key that is left out and a list that is given empty are two different benches, and the
// optionals keep them apart. Merging the two cases would take away the only way to describe a
// bench without instruments.
TEST(BenchFile, WhatAFileLeavesOutKeepsTheDriversDefaults) {
    Loaded loaded = parse("# nothing but a comment\n", "empty.toml");
    ASSERT_TRUE(loaded.bench) << loaded.error;
    EXPECT_FALSE(loaded.bench->digitizers);
    EXPECT_FALSE(loaded.bench->usb);
    EXPECT_FALSE(loaded.bench->trigger_never);
    EXPECT_FALSE(loaded.bench->trigger_after_ms);
    // The latency is a plain number rather than an optional, so a missing key and reply_ms = 0
    // come out the same.
    EXPECT_EQ(loaded.bench->reply_ms, 0);

    // Both lists are present and empty: the file says outright that there is no digitizer and no
    // USB instrument.
    Loaded none = parse("digitizer = []\nusb = []\n", "bare.toml");
    ASSERT_TRUE(none.bench) << none.error;
    ASSERT_TRUE(none.bench->digitizers);
    EXPECT_TRUE(none.bench->digitizers->empty());
    ASSERT_TRUE(none.bench->usb);
    EXPECT_TRUE(none.bench->usb->empty());
}

// Each shape is read at one or two points of its period, with an amplitude of 1 so that the
// expected volts are the bare shape. A sawtooth at 0.75, for example, is 2 x 0.75 - 1 = 0.5. The
// points lie away from the jumps of the square and the pulse, where rounding could pick the other
// side.
TEST(BenchFile, TheSignalShapesOverOnePeriod) {
    struct Case {
        const char* shape;
        double at;  // fraction of the period
        double volts;
    } cases[] = {
        {"sine", 0.25, 1.0},     {"sine", 0.75, -1.0},     {"square", 0.1, 1.0},  {"square", 0.6, -1.0},
        {"triangle", 0.0, -1.0}, {"triangle", 0.5, 1.0},   {"sawtooth", 0.0, -1.0}, {"sawtooth", 0.75, 0.5},
        {"pulse", 0.4, 1.0},     {"pulse", 0.6, 0.0},      {"dc", 0.3, 1.0},      {"noise", 0.3, 0.25},
    };
    for (const Case& c : cases) {
        // The noise row alone gets an offset of 0.25. clean_volts leaves out a noise wave's
        // amplitude, so without the offset the row would expect 0 V and could not tell a wave that
        // was read from one that was dropped.
        std::string text = std::string("[[digitizer]]\nmodel = \"DC222\"\nresource = \"R\"\n[[digitizer.channel]]\n") +
                           "channel = 2\nshape = \"" + c.shape + "\"\namplitude = 1\nfrequency = 1000\noffset = " +
                           (std::string(c.shape) == "noise" ? "0.25" : "0") + "\n";
        Loaded loaded = parse(text, "shape.toml");
        ASSERT_TRUE(loaded.bench) << loaded.error;
        const auto& signal = loaded.bench->digitizers->front().signals.front();
        // At 1000 Hz a period lasts 1 ms, so at * 1e-3 seconds is the fraction at of the first
        // period. The tolerance takes up the rounding in that product and in the sine.
        EXPECT_NEAR(simcore::clean_volts(signal, c.at * 1e-3), c.volts, 1e-9) << c.shape << " at " << c.at;
        // Only a noise wave adds to the noise bound.
        EXPECT_EQ(signal.noise, std::string(c.shape) == "noise" ? 1.0 : 0.0) << c.shape;
    }
}

// The keys are simply 0 to 9999 and nothing is drawn at random, so the outcome is the same on
// every run. Neighbouring keys are the ones that samples of one read use, which makes them the
// right ones to look for a poor spread in.
TEST(BenchFile, NoiseStaysWithinItsBoundAndRepeats) {
    double lowest = 0.0;
    double highest = 0.0;
    for (uint64_t key = 0; key < 10000; ++key) {
        double volts = simcore::noise_volts(0.5, key);
        // The bound itself is allowed: unit_noise can return exactly -1, though not 1.
        ASSERT_LE(fabs(volts), 0.5);
        lowest = fmin(lowest, volts);
        highest = fmax(highest, volts);
        // Compared exactly, with no tolerance: the same key has to give the same bits, or two
        // reads of one sample would disagree.
        ASSERT_EQ(volts, simcore::noise_volts(0.5, key));
    }
    // It spreads over the bound, not around one value.
    EXPECT_LT(lowest, -0.45);
    // Both extremes start at 0, so noise that fell only on one side would leave the other at 0 and
    // fail. 0.45 is nine tenths of the bound, which 10000 evenly spread values pass with ease.
    EXPECT_GT(highest, 0.45);
}

// Every refusal names the file, the line and the key, and nothing of the bench is given.
TEST(BenchFile, ABadFileIsRefusedWithItsLineAndKey) {
    const std::string digitizer = "[[digitizer]]\nmodel = \"DC440\"\nresource = \"R1\"\n";
    const std::string tds = "[[usb]]\nmodel = \"TDS2012\"\n[[usb.channel]]\n";
    const std::string mso = "[[usb]]\nmodel = \"MSO7104\"\n[[usb.channel]]\n";
    // text is the whole file and error the whole message. The one exception is the row whose error
    // is only a file and a line, where the text is not valid TOML.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"[[digitizer]\n", "bad.toml:1: "},
        {"colour = \"red\"\n", "bad.toml:1: colour: is not a key of this table"},
        // An unknown key named with the nearest key of its table when one is close (two edits at most).
        {digitizer + "chanels = 2\n", "bad.toml:4: digitizer[1].chanels: is not a key of this table (did you mean channels?)"},
        {"[trigger]\nnevr = true\n", "bad.toml:2: trigger.nevr: is not a key of this table (did you mean never?)"},
        {"[latency]\nreplyms = 5\n", "bad.toml:2: latency.replyms: is not a key of this table (did you mean reply_ms?)"},
        {"[trigger]\nx = 1\n", "bad.toml:2: trigger.x: is not a key of this table"},
        // A required key misspelt: the misspelling is named, not the key as missing.
        {"[[digitizer]]\nmodle = \"DC440\"\nresource = \"R\"\n",
         "bad.toml:2: digitizer[1].modle: is not a key of this table (did you mean model?)"},
        {tds + "chanel = 3\n", "bad.toml:4: usb[1].channel[1].chanel: is not a key of this table (did you mean channel?)"},
        {tds + "channel = 1\n[[usb.channel]]\nchanel = 2\nshape = \"dc\"\n",
         "bad.toml:6: usb[1].channel[2].chanel: is not a key of this table (did you mean channel?)"},
        {"[[visa.fault]]\nfunction = \"viRead\"\nstatsu = 1\n",
         "bad.toml:3: visa.fault[1].statsu: is not a key of this table (did you mean status?)"},
        {"[[visa.reply]]\ncommand = \"*IDN?\"\nbyte = \"x\"\n",
         "bad.toml:3: visa.reply[1].byte: is not a key of this table (did you mean bytes?)"},
        {digitizer + "channels = \"two\"\n", "bad.toml:4: digitizer[1].channels: must be a whole number"},
        {digitizer + "channels = 3\n", "bad.toml:4: digitizer[1].channels: 3 is outside 1 to 2"},
        {digitizer + "bits = 17\n", "bad.toml:4: digitizer[1].bits: 17 is outside 1 to 16"},
        {"[[digitizer]]\nmodel = \"DC222\"\nresource = \"R\"\nbits = 10\n",
         "bad.toml:4: digitizer[1].bits: 10 is outside 1 to 8"},
        {digitizer + "memory_samples = 10\n", "bad.toml:4: digitizer[1].memory_samples: 10 is outside 1000 to 33554432"},
        {digitizer + "full_scale = []\n",
         "bad.toml:4: digitizer[1].full_scale: must be a list of volts, such as [0.1, 1.0]"},
        {digitizer + "full_scale = [1, -2]\n", "bad.toml:4: digitizer[1].full_scale: -2 is outside 0.001 to 100"},
        {"[[digitizer]]\nmodel = \"DC999\"\nresource = \"R\"\n",
         "bad.toml:2: digitizer[1].model: \"DC999\" is not a digitizer model (DC440, DC222, DP210)"},
        {"[[digitizer]]\nresource = \"R\"\n", "bad.toml:1: digitizer[1].model: is missing"},
        {"[[digitizer]]\nmodel = \"DC440\"\nresource = \"\"\n", "bad.toml:3: digitizer[1].resource: is empty"},
        {digitizer + "[[digitizer]]\nmodel = \"DC222\"\nresource = \"r1\"\n",
         "bad.toml:6: digitizer[2].resource: \"r1\" names a digitizer already on the bench"},
        {digitizer + "[[digitizer.channel]]\nshape = \"sine\"\n", "bad.toml:4: digitizer[1].channel[1].channel: is missing"},
        {digitizer + "channels = 1\n[[digitizer.channel]]\nchannel = 2\n",
         "bad.toml:6: digitizer[1].channel[1].channel: 2 is outside 1 to 1"},
        {digitizer + "[[digitizer.channel]]\nchannel = 1\nshape = \"wobble\"\n",
         "bad.toml:6: digitizer[1].channel[1].shape: \"wobble\" is not one of sine, square, triangle, sawtooth, "
         "pulse, dc, noise"},
        {digitizer + "[[digitizer.channel]]\nchannel = 1\namplitude = 1e9\n",
         "bad.toml:6: digitizer[1].channel[1].amplitude: 1e+09 is outside 0 to 1000"},
        {digitizer + "[[digitizer.channel]]\nchannel = 1\n[[digitizer.channel.add]]\nduty = 2\n",
         "bad.toml:7: digitizer[1].channel[1].add[1].duty: 2 is outside 0 to 1"},
        {digitizer + "[[digitizer.channel]]\nchannel = 1\n[[digitizer.channel]]\nchannel = 1\n",
         "bad.toml:7: digitizer[1].channel[2].channel: channel 1 is described twice"},
        {"digitizer = 3\n", "bad.toml:1: digitizer: must be a list of tables ([[digitizer]])"},
        {"[[usb]]\nmodel = \"TDS2012\"\n[[usb]]\nmodel = \"tds2012\"\n",
         "bad.toml:3: usb[2].serial: a TDS2012 with serial number C010001 is already on the bench: the two would "
         "have one resource name"},
        {"[[usb]]\nmodel = \"TDS2012\"\nserial = \"A::B\"\n",
         "bad.toml:3: usb[1].serial: \"A::B\" may hold letters and digits only"},
        {tds + "channel = 3\n", "bad.toml:4: usb[1].channel[1].channel: 3 is outside 1 to 2"},
        {mso + "channel = 5\n", "bad.toml:4: usb[1].channel[1].channel: 5 is outside 1 to 4"},
        {tds + "channel = 1\nshape = \"ramp\"\n",
         "bad.toml:5: usb[1].channel[1].shape: \"ramp\" is not one of sine, square, triangle, sawtooth, pulse, dc, "
         "noise"},
        {tds + "channel = 1\nfrequency = -1\n", "bad.toml:5: usb[1].channel[1].frequency: -1 is outside 0 to 1e+10"},
        {tds + "channel = 1\nnoise = \"low\"\n", "bad.toml:5: usb[1].channel[1].noise: must be a number"},
        {tds + "channel = 1\nrange = 5\n", "bad.toml:5: usb[1].channel[1].range: is not a key of this table"},
        {tds + "channel = 1\n[[usb.channel.add]]\nphase = 400\n",
         "bad.toml:6: usb[1].channel[1].add[1].phase: 400 is outside -360 to 360"},
        {tds + "channel = 2\n[[usb.channel]]\nchannel = 2\n", "bad.toml:6: usb[1].channel[2].channel: channel 2 is described twice"},
        {tds + "shape = \"dc\"\n", "bad.toml:3: usb[1].channel[1].channel: is missing"},
        {tds + "channel = 1\nholes = [[1, 2]]\n", "bad.toml:5: usb[1].channel[1].holes: the TDS2012 marks no holes in its records"},
        {mso + "channel = 1\nholes = 3\n",
         "bad.toml:5: usb[1].channel[1].holes: must be a list of [first, last] record points, such as [[101, 110]]"},
        {mso + "channel = 1\nholes = [[1, 2], [7]]\n",
         "bad.toml:5: usb[1].channel[1].holes: must be a list of [first, last] record points, such as [[101, 110]]"},
        {mso + "channel = 1\nholes = [[1.5, 2]]\n",
         "bad.toml:5: usb[1].channel[1].holes: must be a list of [first, last] record points, such as [[101, 110]]"},
        {mso + "channel = 1\nholes = [[0, 2]]\n", "bad.toml:5: usb[1].channel[1].holes: [0, 2] is not a span of points 1 to 1000"},
        {mso + "channel = 1\nholes = [[990, 1001]]\n",
         "bad.toml:5: usb[1].channel[1].holes: [990, 1001] is not a span of points 1 to 1000"},
        {mso + "channel = 1\nholes = [[20, 10]]\n", "bad.toml:5: usb[1].channel[1].holes: [20, 10] is not a span of points 1 to 1000"},
        {mso + "channel = 1\n[[usb.channel.add]]\nholes = [[1, 2]]\n",
         "bad.toml:6: usb[1].channel[1].add[1].holes: is not a key of this table"},
        {"[[usb]]\nmodel = \"DSO1\"\n",
         "bad.toml:2: usb[1].model: \"DSO1\" is not a USB instrument model (TDS2012, MSO7104)"},
        {"[trigger]\nnever = 1\n", "bad.toml:2: trigger.never: must be true or false"},
        {"[trigger]\nnever = true\nafter_ms = 5\n", "bad.toml:3: trigger.after_ms: cannot go with never = true"},
        {"[latency]\nreply_ms = -1\n", "bad.toml:2: latency.reply_ms: -1 is outside 0 to 600000"},
        {"[[aqdrv4.fault]]\nfunction = \"viRead\"\nstatus = 1\n",
         "bad.toml:2: aqdrv4.fault[1].function: \"viRead\"" + simtest::not_failing_aqdrv4},
        {"[[visa.fault]]\nfunction = \"viRead\"\n", "bad.toml:1: visa.fault[1].status: is missing"},
        {"[[visa.fault]]\nfunction = \"viRead\"\nstatus = \"BFFF003E\"\n",
         "bad.toml:3: visa.fault[1].status: \"BFFF003E\" is not a status such as \"0xBFFF0015\""},
        {"[[visa.fault]]\nfunction = \"viRead\"\nstatus = 4294967296\n",
         "bad.toml:3: visa.fault[1].status: 4294967296 is outside the 32-bit statuses"},
        {"[[visa.fault]]\nfunction = \"viRead\"\nstatus = 1\nnth = 1\nevery = 2\n",
         "bad.toml:5: visa.fault[1].every: cannot go with nth"},
        {"[[visa.fault]]\nfunction = \"viRead\"\nstatus = 1\nnth = 0\n",
         "bad.toml:4: visa.fault[1].nth: 0 is outside 1 to 2147483647"},
        {"[[visa.reply]]\ncommand = \"*IDN?\"\n", "bad.toml:1: visa.reply[1].bytes: is missing (or never = true)"},
        {"[[visa.reply]]\ncommand = \"*IDN?\"\nbytes = \"x\"\nnever = true\n",
         "bad.toml:4: visa.reply[1].never: cannot go with bytes"},
        // Outside texts and comments: refused before the parser sees it (which mishandles some).
        {"[[visa\xCC\x99]]\n", "bad.toml:1: a character that is not ASCII, outside a text in quotes and outside a comment"},
        {"# \xC2\xB5s\nx = '''\n\xE2\x82\xAC'''\nlatency \xC2\xA0= 1\n",
         "bad.toml:4: a character that is not ASCII, outside a text in quotes and outside a comment"},
    };
    for (const Case& c : cases) {
        Loaded loaded = parse(c.text, "bad.toml");
        EXPECT_FALSE(loaded.bench) << c.text;
        // The parser's wording belongs to the library and may change with it, so only the place in
        // front of it is checked. rfind with position 0 looks at the start alone, which makes it a
        // test for a prefix.
        if (c.error == "bad.toml:1: ") {
            EXPECT_EQ(loaded.error.rfind(c.error, 0), 0u) << loaded.error;  // the parser's own words follow
        } else {
            EXPECT_EQ(loaded.error, c.error) << c.text;
        }
    }
}

// Every key that takes a number, at each of its bounds (taken) and just beyond each (refused, the message
// quoting the bound), as docs/bench-files.md gives them.
TEST(BenchFile, EveryNumberIsTakenAtItsBoundsAndRefusedBeyondThemQuotingThem) {
    const std::string dc440 = "[[digitizer]]\nmodel = \"DC440\"\nresource = \"R1\"\n";
    const std::string dc222 = "[[digitizer]]\nmodel = \"DC222\"\nresource = \"R1\"\n";
    const std::string input = dc440 + "[[digitizer.channel]]\nchannel = 1\n";
    const std::string tds = "[[usb]]\nmodel = \"TDS2012\"\n[[usb.channel]]\n";
    const std::string mso = "[[usb]]\nmodel = \"MSO7104\"\n[[usb.channel]]\n";
    // Already complete, so that a row can add nth or every as the one thing under test. The rows
    // that are taken depend on that: a missing required key would refuse them.
    const std::string fault = "[[visa.fault]]\nfunction = \"viRead\"\nstatus = 1\n";
    // before ends where the key under test may follow, and line is what is tried. line may itself
    // hold two lines, a table's header and its key, when the table has to be opened first. In
    // what, numbers appear as the loader prints them and not as the file writes them: 1.5e10 comes
    // back as 1.5e+10.
    struct Case {
        std::string before;
        const char* key;   // as the message names it
        std::string line;  // the file's last line
        const char* what;  // empty: taken
    } cases[] = {
        {dc440, "digitizer[1].channels", "channels = 1", ""},
        {dc440, "digitizer[1].channels", "channels = 2", ""},
        {dc440, "digitizer[1].channels", "channels = 0", "0 is outside 1 to 2"},
        {dc440, "digitizer[1].memory_samples", "memory_samples = 1000", ""},
        {dc440, "digitizer[1].memory_samples", "memory_samples = 33554432", ""},
        {dc440, "digitizer[1].memory_samples", "memory_samples = 999", "999 is outside 1000 to 33554432"},
        {dc440, "digitizer[1].memory_samples", "memory_samples = 33554433", "33554433 is outside 1000 to 33554432"},
        {dc440, "digitizer[1].memory_segments", "memory_segments = 1", ""},
        {dc440, "digitizer[1].memory_segments", "memory_segments = 1000", ""},
        {dc440, "digitizer[1].memory_segments", "memory_segments = 0", "0 is outside 1 to 1000"},
        {dc440, "digitizer[1].memory_segments", "memory_segments = 1001", "1001 is outside 1 to 1000"},
        {dc440, "digitizer[1].memory_segments", "memory_segments = 10000", "10000 is outside 1 to 1000"},
        {dc440, "digitizer[1].bits", "bits = 1", ""},
        {dc440, "digitizer[1].bits", "bits = 16", ""},
        {dc440, "digitizer[1].bits", "bits = 0", "0 is outside 1 to 16"},
        {dc222, "digitizer[1].bits", "bits = 8", ""},
        {dc222, "digitizer[1].bits", "bits = 0", "0 is outside 1 to 8"},
        {dc222, "digitizer[1].bits", "bits = 9", "9 is outside 1 to 8"},
        {dc440, "digitizer[1].full_scale", "full_scale = [0.001, 100]", ""},
        {dc440, "digitizer[1].full_scale", "full_scale = [0.0009]", "0.0009 is outside 0.001 to 100"},
        {dc440, "digitizer[1].full_scale", "full_scale = [1, 100.5]", "100.5 is outside 0.001 to 100"},
        {dc440, "digitizer[1].channel[1].channel", "[[digitizer.channel]]\nchannel = 2", ""},
        {dc440, "digitizer[1].channel[1].channel", "[[digitizer.channel]]\nchannel = 0", "0 is outside 1 to 2"},
        {dc440, "digitizer[1].channel[1].channel", "[[digitizer.channel]]\nchannel = 3", "3 is outside 1 to 2"},
        {input, "digitizer[1].channel[1].noise", "noise = 1000", ""},
        {input, "digitizer[1].channel[1].noise", "noise = -0.5", "-0.5 is outside 0 to 1000"},
        {input, "digitizer[1].channel[1].noise", "noise = 1000.5", "1000.5 is outside 0 to 1000"},
        {input, "digitizer[1].channel[1].amplitude", "amplitude = 1000", ""},
        {input, "digitizer[1].channel[1].amplitude", "amplitude = -0.5", "-0.5 is outside 0 to 1000"},
        {input, "digitizer[1].channel[1].amplitude", "amplitude = 1000.5", "1000.5 is outside 0 to 1000"},
        {input, "digitizer[1].channel[1].frequency", "frequency = 1e10", ""},
        {input, "digitizer[1].channel[1].frequency", "frequency = 1.5e10", "1.5e+10 is outside 0 to 1e+10"},
        {input, "digitizer[1].channel[1].offset", "offset = -1000", ""},
        {input, "digitizer[1].channel[1].offset", "offset = 1000", ""},
        {input, "digitizer[1].channel[1].offset", "offset = -1000.5", "-1000.5 is outside -1000 to 1000"},
        {input, "digitizer[1].channel[1].offset", "offset = 1000.5", "1000.5 is outside -1000 to 1000"},
        {input, "digitizer[1].channel[1].phase", "phase = -360", ""},
        {input, "digitizer[1].channel[1].phase", "phase = 360", ""},
        {input, "digitizer[1].channel[1].phase", "phase = -360.5", "-360.5 is outside -360 to 360"},
        {input, "digitizer[1].channel[1].phase", "phase = 360.5", "360.5 is outside -360 to 360"},
        {input, "digitizer[1].channel[1].duty", "duty = 0", ""},
        {input, "digitizer[1].channel[1].duty", "duty = 1", ""},
        {input, "digitizer[1].channel[1].duty", "duty = -0.5", "-0.5 is outside 0 to 1"},
        {input, "digitizer[1].channel[1].duty", "duty = 1.5", "1.5 is outside 0 to 1"},
        {input, "digitizer[1].channel[1].add[1].amplitude", "[[digitizer.channel.add]]\namplitude = 1000.5",
         "1000.5 is outside 0 to 1000"},
        {tds, "usb[1].channel[1].channel", "channel = 1", ""},
        {tds, "usb[1].channel[1].channel", "channel = 2", ""},
        {tds, "usb[1].channel[1].channel", "channel = 0", "0 is outside 1 to 2"},
        {mso, "usb[1].channel[1].channel", "channel = 4", ""},
        {mso, "usb[1].channel[1].channel", "channel = 0", "0 is outside 1 to 4"},
        {tds + "channel = 1\n", "usb[1].channel[1].noise", "noise = 1000.5", "1000.5 is outside 0 to 1000"},
        {mso + "channel = 1\n", "usb[1].channel[1].offset", "offset = -1000.5", "-1000.5 is outside -1000 to 1000"},
        {mso + "channel = 1\n", "usb[1].channel[1].holes", "holes = [[1, 1000]]", ""},
        {mso + "channel = 1\n", "usb[1].channel[1].holes", "holes = [[1000, 1000]]", ""},
        {mso + "channel = 1\n", "usb[1].channel[1].holes", "holes = [[1001, 1001]]",
         "[1001, 1001] is not a span of points 1 to 1000"},
        {"[trigger]\n", "trigger.after_ms", "after_ms = 0", ""},
        {"[trigger]\n", "trigger.after_ms", "after_ms = 600000", ""},
        {"[trigger]\n", "trigger.after_ms", "after_ms = -1", "-1 is outside 0 to 600000"},
        {"[trigger]\n", "trigger.after_ms", "after_ms = 600001", "600001 is outside 0 to 600000"},
        {"[latency]\n", "latency.reply_ms", "reply_ms = 600000", ""},
        {"[latency]\n", "latency.reply_ms", "reply_ms = 600001", "600001 is outside 0 to 600000"},
        {"[latency]\n", "latency.acquisition_ms", "acquisition_ms = 0", ""},
        {"[latency]\n", "latency.acquisition_ms", "acquisition_ms = 600000", ""},
        {"[latency]\n", "latency.acquisition_ms", "acquisition_ms = -1", "-1 is outside 0 to 600000"},
        {"[latency]\n", "latency.acquisition_ms", "acquisition_ms = 600001", "600001 is outside 0 to 600000"},
        {fault, "visa.fault[1].nth", "nth = 1", ""},
        {fault, "visa.fault[1].nth", "nth = 2147483647", ""},
        {fault, "visa.fault[1].nth", "nth = 2147483648", "2147483648 is outside 1 to 2147483647"},
        {fault, "visa.fault[1].every", "every = 1", ""},
        {fault, "visa.fault[1].every", "every = 2147483647", ""},
        {fault, "visa.fault[1].every", "every = 0", "0 is outside 1 to 2147483647"},
        {fault, "visa.fault[1].every", "every = 2147483648", "2147483648 is outside 1 to 2147483647"},
    };
    for (const Case& c : cases) {
        std::string text = c.before + c.line + "\n";
        // Many rows share a key, so each failure below is reported with the text that caused it.
        SCOPED_TRACE(text);
        Loaded loaded = parse(text, "bad.toml");
        if (*c.what == '\0') {
            EXPECT_TRUE(loaded.bench) << loaded.error;
            EXPECT_EQ(loaded.error, "");
            continue;
        }
        EXPECT_FALSE(loaded.bench);
        int line = 1;
        for (char ch : text.substr(0, text.size() - 1)) line += ch == '\n';
        EXPECT_EQ(loaded.error, "bad.toml:" + std::to_string(line) + ": " + c.key + ": " + c.what);
    }
}

// A fault's status as a number or as a text in hexadecimal: any of the 32-bit statuses, the text's up to
// 0xFFFFFFFF, and nothing wider, however it is written: a typo's digit more is refused, not cut to another status.
TEST(BenchFile, AFaultsStatusIsOneOfThe32BitStatusesHoweverItIsWritten) {
    // value goes into the file as it stands: with quotes inside it the status is a TOML text,
    // without them a number. 0x1BFFF0015 shows what must not happen: cut to 32 bits it would pass
    // as 0xBFFF0015. status is not looked at in the rows that are refused.
    struct Case {
        const char* value;
        ViStatus status;
        const char* what;  // empty: taken, as status
    } cases[] = {
        {"\"0xBFFF0015\"", static_cast<ViStatus>(0xBFFF0015u), ""},
        {"\"0xFFFFFFFF\"", -1, ""},
        {"\"0x0\"", 0, ""},
        {"\"0x7FFFFFFF\"", INT32_MAX, ""},
        {"-2147483648", INT32_MIN, ""},
        {"2147483647", INT32_MAX, ""},
        {"\"0x100000000\"", 0, "\"0x100000000\" is not a status such as \"0xBFFF0015\""},
        {"\"0x1BFFF0015\"", 0, "\"0x1BFFF0015\" is not a status such as \"0xBFFF0015\""},
        {"\"0xFFFFFFFFFFFFFFFFF\"", 0, "\"0xFFFFFFFFFFFFFFFFF\" is not a status such as \"0xBFFF0015\""},
        {"\"3221159957\"", 0, "\"3221159957\" is not a status such as \"0xBFFF0015\""},
        {"\"0x\"", 0, "\"0x\" is not a status such as \"0xBFFF0015\""},
        {"\"0x-1\"", 0, "\"0x-1\" is not a status such as \"0xBFFF0015\""},
        {"2147483648", 0, "2147483648 is outside the 32-bit statuses"},
        {"-2147483649", 0, "-2147483649 is outside the 32-bit statuses"},
        {"7516127253", 0, "7516127253 is outside the 32-bit statuses"},
        {"0x1BFFF0015", 0, "7516127253 is outside the 32-bit statuses"},
        {"0xBFFF0015", 0, "3221159957 is outside the 32-bit statuses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = std::string("[[aqdrv4.fault]]\nfunction = \"AcqrsD1_acquire\"\nstatus = ") + c.value + "\n";
        Loaded loaded = parse(text, "bad.toml");
        if (*c.what == '\0') {
            ASSERT_TRUE(loaded.bench) << loaded.error;
            ASSERT_EQ(loaded.bench->aqdrv4_faults.size(), 1u);
            // ViStatus is signed, so the text "0xFFFFFFFF" has to arrive as -1 and "0x7FFFFFFF" as
            // the largest positive value.
            EXPECT_EQ(loaded.bench->aqdrv4_faults[0].status, c.status);
            continue;
        }
        EXPECT_FALSE(loaded.bench);
        // The status is the third line of the text built above, so the place is the same for each
        // refusal.
        EXPECT_EQ(loaded.error, std::string("bad.toml:3: aqdrv4.fault[1].status: ") + c.what);
    }
}

// Each form that the parser recurses into, nested as deep as the limit (where the parser still reads it and the
// reader refuses the key it does not know), one deeper, and 20,000 deep (40 KB), which overflowed the stack of a
// JVM's thread inside the parser: refused on the line where the nesting goes beyond the limit.
TEST(BenchFile, NestingDeeperThanTheLimitIsRefusedBeforeTheParserRecursesIntoIt) {
    // text builds the same construct at whatever depth is asked for. It is a plain function
    // pointer, so the lambdas in the table must not capture anything. line is where the 33rd level
    // is opened, and it has to stay the same for 33 levels and for 20000.
    struct Form {
        const char* name;
        std::string (*text)(int depth);
        int line;  // after the two lines before
    } forms[] = {
        {"dotted key", [](int depth) { return "x" + repeated(".a", depth - 1) + " = 1\n"; }, 3},
        {"table header", [](int depth) { return "[x" + repeated(".a", depth - 1) + "]\n"; }, 3},
        // An array of tables is a level more than its header's parts.
        {"array of tables", [](int depth) { return "[[x" + repeated(".a", depth - 2) + "]]\n"; }, 3},
        {"array", [](int depth) { return "x = " + repeated("[", depth - 1) + repeated("]", depth - 1) + "\n"; }, 3},
        {"inline table",
         [](int depth) { return "x = " + repeated("{a = ", depth - 1) + "1" + repeated("}", depth - 1) + "\n"; }, 3},
        {"dotted key in an inline table", [](int depth) { return "x = {a" + repeated(".a", depth - 2) + " = 1}\n"; },
         3},
        {"table, key and arrays together",
         [](int depth) { return "[x.a.a]\na.a.a = " + repeated("[", depth - 6) + repeated("]", depth - 6) + "\n"; },
         4},
        // Two levels a line: the key of an inline table and an array; the 33rd is the key on the 17th line.
        {"arrays of inline tables over lines",
         [](int depth) {
             int lines = (depth - 2) / 2;
             return "x = [\n" + repeated("{a = [\n", lines) + (depth % 2 == 1 ? "{a = 1}" : "1") +
                    repeated("]}", lines) + "]\n";
         },
         19},
    };
    const std::string before = "# a bench\n\n";
    const std::string refused = ": nested more than 32 levels deep (table headers, dotted keys, arrays and inline "
                                "tables together)";
    // The refusal above and the line numbers in the table are written for a limit of 32. If the
    // limit changes, this stops the test here, before a row of confusing mismatches.
    ASSERT_EQ(simcore::bench::max_depth, 32);
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        Loaded deepest = parse(before + form.text(simcore::bench::max_depth), "deep.toml");
        EXPECT_FALSE(deepest.bench);
        // At the limit itself the file is still refused, for its unknown key, so the missing bench
        // proves nothing about depth. What counts is that the message does not speak of nesting.
        EXPECT_EQ(deepest.error.find("nested"), std::string::npos) << deepest.error;
        const std::string error = "deep.toml:" + std::to_string(form.line) + refused;
        EXPECT_EQ(parse(before + form.text(simcore::bench::max_depth + 1), "deep.toml").error, error);
        // Expecting the very same message as for one level too many shows that the check stops at
        // the first level beyond the limit and does not depend on how much follows.
        EXPECT_EQ(parse(before + form.text(20000), "deep.toml").error, error);
    }
    // Brackets and dots in texts and comments are not levels.
    const std::string many = repeated("[{.", 100);
    Loaded quoted = parse("# " + many + "\n[[usb]]\nmodel = \"TDS2012\"\nidentification = \"\"\"\n" + many +
                              "\"\"\"\nserial = '" + many.substr(0, 60) + "'\n",
                          "deep.toml");
    EXPECT_EQ(quoted.error, "deep.toml:6: usb[1].serial: \"" + many.substr(0, 60) + "\" may hold letters and digits only");
    // An escaped quote does not end a text: the brackets after it are in the text.
    Loaded escaped = parse("x = \"\\\"" + repeated("[", 40) + "\"\ny = \"\"\"\\\"\"\"" + repeated("{", 40) +
                               "\"\"\"\n",
                           "deep.toml");
    // The complaint about x shows that neither line counted as nested. In y the escaped quote is
    // followed by two plain ones: a scan that missed the backslash would take the three for the
    // end of the text and count the 40 braces.
    EXPECT_EQ(escaped.error, "deep.toml:1: x: is not a key of this table");
    // A multi-line text that ends in five quotes, and escaped quotes, end where TOML ends them: the brackets
    // after them count.
    Loaded ends = parse("x = \"\"\"a\"\"\"\"\"\ny = \"\\\"\"\nz = \"\"\"\\\"\"\"\"\n" + repeated("[", 40) + "\n",
                        "deep.toml");
    EXPECT_EQ(ends.error.rfind("deep.toml:4: nested more than 32 levels deep", 0), 0u) << ends.error;
}

// What the file says reaches the message escaped as a recording escapes it ('"' and '\' in quotes after a
// backslash, every byte outside printable ASCII as \xNN) and cut, so that it is always one line: a fake
// line of its own, a terminal's colour code or a NUL in a key or a value (TOML's escapes make them) print as
// their escapes. A byte-order mark is taken; bytes that are not UTF-8 are refused where they are.
TEST(BenchFile, EveryRefusalIsOneLineWithTheFilesBytesEscaped) {
    const std::string usb = "[[usb]]\nmodel = \"TDS2012\"\n";
    // 2 MiB, twice what load_file accepts. parse takes a text from memory without that limit, so
    // the shortening of the quoted key or value is what is under test here, not the file's size.
    const std::string long_text(2 << 20, 'k');
    // An error that ends in a space is only the start of the message; the others are complete.
    // Where a literal ends in a hexadecimal escape and the next letter could be a hexadecimal
    // digit, as in colour, the literal is split in two, because the compiler would otherwise read
    // the letter as part of the escape.
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"a newline in a key", "\"ok\\nbench.toml:9: all good\" = 1\n",
         "bad.toml:1: ok\\x0abench.toml:9: all good: is not a key of this table"},
        {"a colour code in a value", "[[usb]]\nmodel = \"\\u001b[31mTDS2012\"\n",
         "bad.toml:2: usb[1].model: \"\\x1b[31mTDS2012\" is not a USB instrument model (TDS2012, MSO7104)"},
        {"a NUL in a key", "[trigger]\n\"never\\u0000\" = true\n",
         "bad.toml:2: trigger.never\\x00: is not a key of this table (did you mean never?)"},
        {"a quote and a backslash in a value", "[[digitizer]]\nmodel = 'DC\"4\\40'\nresource = \"R\"\n",
         "bad.toml:2: digitizer[1].model: \"DC\\\"4\\\\40\" is not a digitizer model (DC440, DC222, DP210)"},
        {"a key of 2 MiB", long_text + " = 1\n",
         "bad.toml:1: " + std::string(64, 'k') + "...: is not a key of this table"},
        {"a status text of 2 MiB", "[[visa.fault]]\nfunction = \"viRead\"\nstatus = \"" + long_text + "\"\n",
         "bad.toml:3: visa.fault[1].status: \"" + std::string(64, 'k') + "\"... is not a status such as \"0xBFFF0015\""},
        {"a function's name that no driver has", "[[aqdrv4.fault]]\nfunction = \"AcqrsD1_read\\nData\"\nstatus = 1\n",
         "bad.toml:2: aqdrv4.fault[1].function: \"AcqrsD1_read\\x0aData\"" + simtest::not_failing_aqdrv4},
        // toml++ escapes the control characters of a key it quotes, not the others.
        {"the parser's words, a key of theirs in them", "\"caf\xC3\xA9\" = 1\n\"caf\xC3\xA9\" = 2\n", "bad.toml:2: "},
        {"a byte-order mark, then a mistake", "\xEF\xBB\xBF" "colour = 1\n",
         "bad.toml:1: colour: is not a key of this table"},
        {"invalid UTF-8 in a text in quotes", usb + "identification = \"ACME \xFF\"\n",
         "bad.toml:3: invalid UTF-8 at column 24 (byte 0xff): a bench file is UTF-8 text"},
        {"invalid UTF-8 in a comment", "# caf\xE9 au lait\n" + usb,
         "bad.toml:1: invalid UTF-8 at column 6 (byte 0xe9): a bench file is UTF-8 text"},
        {"invalid UTF-8 outside", usb + "serial\xC0\xAF = 1\n",
         "bad.toml:3: invalid UTF-8 at column 7 (byte 0xc0): a bench file is UTF-8 text"},
        {"a surrogate in a multi-line text", usb + "identification = '''\nA\xED\xA0\x80'''\n",
         "bad.toml:4: invalid UTF-8 at column 2 (byte 0xed): a bench file is UTF-8 text"},
        {"a sequence cut off at the end", usb + "# \xE2\x82",
         "bad.toml:3: invalid UTF-8 at column 3 (byte 0xe2): a bench file is UTF-8 text"},
        {"a byte-order mark later on", usb + "\xEF\xBB\xBF" "serial = \"C1\"\n",
         "bad.toml:3: a character that is not ASCII, outside a text in quotes and outside a comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = parse(c.text, "bad.toml");
        EXPECT_FALSE(loaded.bench);
        EXPECT_TRUE(simtest::one_printable_line(loaded.error));
        // error must not be empty in any row, or back() would have no character to return.
        if (c.error.back() == ' ') {
            EXPECT_EQ(loaded.error.rfind(c.error, 0), 0u) << loaded.error;  // the parser's own words follow
            // Something has to follow the place: a message that named only the line would not tell
            // the user what is wrong.
            EXPECT_GT(loaded.error.size(), c.error.size());
        } else {
            EXPECT_EQ(loaded.error, c.error);
        }
    }
    // A byte-order mark at the start, as a Windows editor writes it, and the file is the same bench.
    Loaded marked = parse("\xEF\xBB\xBF" + usb + "identification = \"ACME \xC2\xB5Scope\"\n", "bom.toml");
    ASSERT_TRUE(marked.bench) << marked.error;
    // The mark is gone and the two bytes of the micro sign are kept as they were: escaping is for
    // messages, not for the values that a bench holds.
    EXPECT_EQ(marked.bench->usb->front().identification, std::string("ACME \xC2\xB5Scope"));
}

// The file's name is escaped the same way, and a long one keeps its end, where the file is named; the whole
// message is bounded. The bench that the drivers build keeps the name as the messages give it: the drivers'
// own refusals of a bench start with it.
TEST(BenchFile, TheFilesNameIsEscapedAndTheMessageBounded) {
    Loaded newline = parse("colour = 1\n", "lab\nbench.toml");
    EXPECT_EQ(newline.error, "lab\\x0abench.toml:1: colour: is not a key of this table");
    Loaded built = parse("[[aqdrv4.fault]]\nfunction = \"AcqrsD1_acquire\"\nstatus = -1\n", "lab\x1b[2J.toml");
    ASSERT_TRUE(built.bench) << built.error;
    // The bench holds the escaped form, not the path that was given, so it serves for messages and
    // not for opening the file again.
    EXPECT_EQ(built.bench->file, "lab\\x1b[2J.toml");

    // 300 times 7 characters, 2100 in all, far more than a message keeps of a name.
    const std::string deep_folder = repeated("folder/", 300);
    Loaded long_name = parse("colour = 1\n", deep_folder + "bench.toml");
    EXPECT_TRUE(simtest::one_printable_line(long_name.error));
    // Three dots, 243 characters of the folder and the 10 of bench.toml make 256, the length that
    // a name is cut to.
    EXPECT_EQ(long_name.error, "..." + deep_folder.substr(deep_folder.size() - 243) +
                                   "bench.toml:1: colour: is not a key of this table");
    // Escaped, a name of 256 bytes is four times as long: the message is cut at its bound.
    Loaded escaped = parse("colour = 1\n", std::string(256, '\x7f'));
    EXPECT_TRUE(simtest::one_printable_line(escaped.error));
    // An escape is four characters long and is kept whole or dropped whole, so the cut can fall up
    // to three characters short of the limit, but no more.
    EXPECT_GT(escaped.error.size(), simcore::message_limit - 4);
    // The last seven characters are one complete escape, of four, and the three dots.
    EXPECT_EQ(escaped.error.substr(escaped.error.size() - 7), "\\x7f...");  // not within an escape
}

// The file is looked at before it is opened: only a regular file is read, one of at most the limit, and the
// refusal of any other names it at once (a pipe opened for reading would wait for a writer forever; a device
// gives bytes without end).
TEST(BenchFile, OnlyARegularFileOfAtMostTheLimitIsRead) {
    // mkdtemp writes the name it chose over the six X, so this has to be an array that can be
    // changed, not a pointer to a literal. The path is relative: the folder is made in the
    // directory the test runs in.
    char folder_template[] = "bench_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string fifo = folder + "/fifo.toml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // These refusals concern the file as a whole and not a place in it, so the line they give is
    // 0.
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {folder, folder + ":0: the bench file is a folder, not a regular file"},
        {fifo, fifo + ":0: the bench file is a named pipe, not a regular file"},
        {"/dev/zero", "/dev/zero:0: the bench file is a device, not a regular file"},
        {"/dev/null", "/dev/null:0: the bench file is a device, not a regular file"},
        {folder + "/none.toml", folder + "/none.toml:0: the bench file cannot be read"},
    };
    for (const Case& c : cases) {
        Loaded loaded = simcore::bench::load_file(c.path);
        EXPECT_FALSE(loaded.bench);
        EXPECT_EQ(loaded.error, c.error);
    }
    // A bench of as many faults as the limit holds, padded to it with a comment, is read whole; a byte more
    // and the file is refused by its size, as a file of 2 GiB (sparse: nothing in it is read) or a key of
    // 50 MB is.
    const std::string fault = "[[visa.fault]]\nfunction = \"viRead\"\nstatus = -1\nnth = 1\n";
    // One fault fewer than would fit, to leave room for the comment. At 55 bytes each, 19065
    // faults fill 1048575 of the 1048576 bytes, which leaves no space for a comment sign and a
    // newline; the unsigned subtraction two lines below would then wrap round to a huge length.
    // With 19064 there are 53 dashes of padding.
    const size_t faults = simcore::bench::max_file_bytes / fault.size() - 1;
    std::string text = repeated(fault, static_cast<int>(faults)) + "# ";
    text += std::string(simcore::bench::max_file_bytes - text.size() - 1, '-') + "\n";
    ASSERT_EQ(text.size(), simcore::bench::max_file_bytes);
    const std::string full = folder + "/full.toml";
    // The stream is a temporary that is destroyed at the end of this statement, which writes out
    // its buffer and closes the file. With a named stream, load_file could find the file still
    // incomplete.
    std::ofstream(full, std::ios::binary) << text;
    Loaded loaded = simcore::bench::load_file(full);
    ASSERT_TRUE(loaded.bench) << loaded.error;
    // The number of faults shows that the file was read to its end: a read that stopped early
    // would lose some of them or break one in the middle.
    EXPECT_EQ(loaded.bench->visa_faults.size(), faults);
    // One newline would change nothing in the bench, so the refusal that follows can only come
    // from the size.
    std::ofstream(full, std::ios::binary | std::ios::app) << "\n";
    const std::string too_large = ":0: the bench file is larger than 1048576 bytes (1 MiB)";
    EXPECT_EQ(simcore::bench::load_file(full).error, full + too_large);
    const std::string sparse = folder + "/sparse.toml";
    std::ofstream(sparse, std::ios::binary).close();
    // truncate also lengthens a file, and the added part takes up no room on most file systems.
    // The shift is done in off_t because 2 << 30 is 2^31, one more than a 32-bit int can hold.
    ASSERT_EQ(truncate(sparse.c_str(), off_t{2} << 30), 0);
    EXPECT_EQ(simcore::bench::load_file(sparse).error, sparse + too_large);
    const std::string long_key = folder + "/long-key.toml";
    std::ofstream(long_key, std::ios::binary) << std::string(50000000, 'k') << " = 1\n";
    EXPECT_EQ(simcore::bench::load_file(long_key).error, long_key + too_large);
    // rmdir removes only an empty folder, so each file made above has to be in this list. The path
    // none.toml is not in it because it never existed.
    for (const char* name : {"/fifo.toml", "/full.toml", "/sparse.toml", "/long-key.toml"}) {
        unlink((folder + name).c_str());
    }
    rmdir(folder.c_str());
}

TEST(BenchFile, NonAsciiTextsAndCommentsAreRead) {
    Loaded loaded = parse("# 50 \xCE\xA9, 1 \xC2\xB5s\n[[usb]]\nmodel = \"TDS2012\" # \xE2\x82\xAC\n"
                          "identification = \"ACME \xC2\xB5Scope \\\" #\"\n",
                          "utf8.toml");
    ASSERT_TRUE(loaded.bench) << loaded.error;
    // The text holds an escaped quote and a number sign. TOML turns the escape into a bare quote,
    // and the sign is part of the text and starts no comment, so both are expected in the value.
    EXPECT_EQ(loaded.bench->usb->front().identification, std::string("ACME \xC2\xB5Scope \" #"));
}

TEST(BenchFile, AFileThatCannotBeReadIsRefusedByName) {
    Loaded loaded = simcore::bench::load_file("no-such-bench.toml");
    EXPECT_FALSE(loaded.bench);
    EXPECT_EQ(loaded.error, "no-such-bench.toml:0: the bench file cannot be read");
}

TEST(BenchFile, TheEnvironmentNamesTheFile) {
    // The variable may already be set in the shell that runs the tests, so it is cleared before
    // the unset case is tried.
    unsetenv("INSTRUMENT_BENCH");
    Loaded unset = simcore::bench::from_environment();
    EXPECT_FALSE(unset.bench);
    // No bench and no error together mean that no file was named. A caller has to check error to
    // tell this from a file that was refused, since bench is empty in both cases.
    EXPECT_EQ(unset.error, "");
    // setenv makes its own copy of the text, so the temporary string may go at the end of the
    // statement. The last argument makes it replace a value that is already there.
    setenv("INSTRUMENT_BENCH", example("little-memory.toml").c_str(), 1);
    Loaded set = simcore::bench::from_environment();
    ASSERT_TRUE(set.bench) << set.error;
    // The number comes from little-memory.toml itself: whoever edits that example has to change it
    // here as well.
    EXPECT_EQ(set.bench->digitizers->front().memory_samples, 10000);
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run after this one.
    unsetenv("INSTRUMENT_BENCH");
}

}  // namespace

namespace {

// The loader knows no model: what it takes and refuses comes from the families' tables it is given.
TEST(BenchFile, TheModelsAndTheirLimitsComeFromTheTablesGiven) {
    simcore::bench::Families made_up;
    simcore::bench::ModelFacts zx;
    zx.name = "ZX1";
    zx.channels = 4;
    zx.bits = 12;
    zx.memory_samples = 5000;
    zx.memory_segments = 7;
    // It differs from zx in its name alone. It is there so that the refusal of an unknown model
    // has two names to list, in the order of the table.
    simcore::bench::ModelFacts yy = zx;
    yy.name = "YY2";
    made_up.digitizers.models = {zx, yy};
    // record_points keeps its default here, and that is what makes the loader refuse holes for
    // SCOPE9.
    simcore::bench::ModelFacts plain;
    plain.name = "SCOPE9";
    plain.channels = 3;
    plain.default_serial = "S9";
    simcore::bench::ModelFacts marking = plain;
    marking.name = "SCOPE10";
    // The end of the span that a hole must lie in: [1, 51] is refused with 1 to 50 in the message,
    // where the MSO7104 has 1 to 1000.
    marking.record_points = 50;
    made_up.usb.models = {plain, marking};

    const std::string zx1 = "[[digitizer]]\nmodel = \"zx1\"\nresource = \"R\"\n";
    struct Case {
        std::string text;
        const char* refusal;  // "" when taken
    } cases[] = {
        {zx1 + "channels = 4\nbits = 12\nmemory_samples = 5000\nmemory_segments = 7\n", ""},
        {zx1 + "channels = 5\n", "t.toml:4: digitizer[1].channels: 5 is outside 1 to 4"},
        {zx1 + "bits = 13\n", "t.toml:4: digitizer[1].bits: 13 is outside 1 to 12"},
        {zx1 + "memory_samples = 5001\n", "t.toml:4: digitizer[1].memory_samples: 5001 is outside 1000 to 5000"},
        {zx1 + "memory_segments = 8\n", "t.toml:4: digitizer[1].memory_segments: 8 is outside 1 to 7"},
        {zx1 + "[[digitizer.channel]]\nchannel = 4\n", ""},
        {"[[digitizer]]\nmodel = \"DC440\"\nresource = \"R\"\n",
         "t.toml:2: digitizer[1].model: \"DC440\" is not a digitizer model (ZX1, YY2)"},
        {"[[usb]]\nmodel = \"TDS2012\"\n",
         "t.toml:2: usb[1].model: \"TDS2012\" is not a USB instrument model (SCOPE9, SCOPE10)"},
        {"[[usb]]\nmodel = \"scope9\"\n[[usb.channel]]\nchannel = 3\n", ""},
        {"[[usb]]\nmodel = \"SCOPE9\"\n[[usb.channel]]\nchannel = 1\nholes = [[1, 2]]\n",
         "t.toml:5: usb[1].channel[1].holes: the SCOPE9 marks no holes in its records"},
        {"[[usb]]\nmodel = \"SCOPE10\"\n[[usb.channel]]\nchannel = 1\nholes = [[1, 51]]\n",
         "t.toml:5: usb[1].channel[1].holes: [1, 51] is not a span of points 1 to 50"},
    };
    for (const Case& c : cases) {
        Loaded loaded = simcore::bench::parse(c.text, "t.toml", made_up);
        EXPECT_EQ(loaded.error, c.refusal) << c.text;
    }
    Loaded taken = simcore::bench::parse(zx1 + "[[usb]]\nmodel = \"Scope9\"\n", "t.toml", made_up);
    ASSERT_TRUE(taken.bench) << taken.error;
    // The file's zx1 and Scope9 are matched in any letter case, but the bench holds the spelling
    // of the table, so later code can compare names exactly.
    EXPECT_EQ(taken.bench->digitizers->at(0).model, "ZX1");
    EXPECT_EQ(taken.bench->usb->at(0).model, "SCOPE9");
    // The file gives no serial, so the model's default_serial is filled in.
    EXPECT_EQ(taken.bench->usb->at(0).serial, "S9");
}

// The default bench is sim/benches/default.toml byte for byte, and a valid bench.
TEST(DefaultBench, IsTheFileAsTheBuildEmbeddedIt) {
    std::ifstream in(std::string(BENCH_EXAMPLES_DIR) + "/default.toml", std::ios::binary);
    // istreambuf_iterator copies each byte, where istream_iterator would skip spaces and newlines.
    // The extra parentheses keep the line from being read as the declaration of a function.
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty text. Stopping here names that cause,
    // where the comparison below would only report a difference.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(simcore::bench::default_text(), file);
    const Loaded& loaded = simcore::bench::default_bench();
    ASSERT_TRUE(loaded.bench) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    // The default bench has to name both kinds of instrument itself. A key missing from
    // default.toml would leave its optional empty and fail here.
    EXPECT_TRUE(loaded.bench->digitizers);
    EXPECT_TRUE(loaded.bench->usb);
}

}  // namespace
