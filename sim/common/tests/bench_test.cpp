/*
 * Checks the bench loader from the text of a file to the Bench it yields, and the signal functions
 * that turn a loaded channel into volts. Most tests hand a short TOML text to parse and look at
 * either the bench or the error, while a few go through load_file or the INSTRUMENT_BENCH
 * variable. The refusal table fixes the exact wording, line and key path of the messages, so a
 * change to any of these in the loader has to be made here too.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../bench.h"

namespace {

using simcommon::bench::Bench;
using simcommon::bench::Loaded;
using simcommon::bench::parse;
using simcommon::bench::Shape;

// BENCH_EXAMPLES_DIR must be defined by the build as a string literal.
std::string example(const char* name) { return std::string(BENCH_EXAMPLES_DIR) + "/" + name; }

TEST(BenchFile, EveryExampleLoads) {
    // The names are listed by hand, so a new example file is tested once it is added here.
    const char* examples[] = {"default.toml",       "one-scope.toml",     "mso7104-first.toml",
                              "clipping-input.toml", "trigger-never.toml", "little-memory.toml",
                              "slow-instrument.toml", "flaky-usb.toml",     "clipping-tds2012.toml",
                              "clipping-mso7104.toml"};
    for (const char* name : examples) {
        Loaded loaded = simcommon::bench::load_file(example(name));
        EXPECT_TRUE(loaded.bench.has_value()) << name << ": " << loaded.error;
        EXPECT_EQ(loaded.error, "") << name;
    }
}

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
    // The whole number 1 in the file is accepted where volts are expected and becomes 1.0.
    EXPECT_EQ(digitizer.full_scales, (std::vector<double>{0.5, 1.0}));
    ASSERT_EQ(digitizer.signals.size(), 1u);
    const auto& signal = digitizer.signals.front();
    EXPECT_EQ(signal.channel, 1);
    EXPECT_EQ(signal.noise, 0.01);
    // The keys of the channel table itself make the first wave, and each add table appends another
    // in file order. The volts of the signal are the sum of them.
    ASSERT_EQ(signal.waves.size(), 2u);
    EXPECT_EQ(signal.waves[0].shape, Shape::pulse);
    EXPECT_EQ(signal.waves[0].duty, 0.25);
    EXPECT_EQ(signal.waves[1].shape, Shape::dc);
    // 0.3 V for the first quarter of each microsecond, 0 V after, with 0.1 V beneath.
    EXPECT_DOUBLE_EQ(simcommon::bench::clean_volts(signal, 0.1e-6), 0.4);
    // 1.5 us is half way through the second period, past the duty of 0.25, so the pulse gives 0 V
    // and the dc wave's 0.1 V remains.
    EXPECT_DOUBLE_EQ(simcommon::bench::clean_volts(signal, 1.5e-6), 0.1);

    ASSERT_TRUE(bench.usb);
    ASSERT_EQ(bench.usb->size(), 2u);
    EXPECT_EQ((*bench.usb)[0].model, "MSO7104");
    EXPECT_EQ((*bench.usb)[0].serial, "MY1");
    EXPECT_EQ((*bench.usb)[0].identification, std::string("ACME,SCOPE,1,1.0"));
    // The second usb table gives no serial, yet the bench holds one: the loader fills it in, while
    // a missing identification stays unset.
    EXPECT_EQ((*bench.usb)[1].serial, "C010001");  // the model's own serial number by default
    EXPECT_FALSE((*bench.usb)[1].identification);

    EXPECT_FALSE(bench.trigger_never);
    EXPECT_EQ(bench.trigger_after_ms, 20);
    EXPECT_EQ(bench.reply_ms, 5);
    EXPECT_EQ(bench.acquisition_ms, 7);
    ASSERT_EQ(bench.aqdrv4_faults.size(), 1u);
    EXPECT_EQ(bench.aqdrv4_faults[0].function, "AcqrsD1_readData");
    // A status may be written as a signed decimal or as hexadecimal text. -1074118640 is
    // 0xBFFA4010 read as a signed 32-bit number, and the VISA fault below uses the text form.
    EXPECT_EQ(bench.aqdrv4_faults[0].status, static_cast<ViStatus>(0xBFFA4010));
    EXPECT_EQ(bench.aqdrv4_faults[0].nth, 2);
    ASSERT_EQ(bench.visa_faults.size(), 1u);
    EXPECT_EQ(bench.visa_faults[0].status, static_cast<ViStatus>(0xBFFF003E));
    EXPECT_EQ(bench.visa_faults[0].every, 3);
    // With every given, nth stays at 0, so the two ways of choosing a call cannot both be in
    // force.
    EXPECT_EQ(bench.visa_faults[0].nth, 0);
    ASSERT_EQ(bench.visa_replies.size(), 2u);
    EXPECT_EQ(bench.visa_replies[0].bytes, "X\n");
    EXPECT_TRUE(bench.visa_replies[1].never);
}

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
    ASSERT_EQ(mso.signals.size(), 2u);
    // Signals keep the order of the file, not of the channel numbers, so channel 4 comes first
    // here. Look a signal up by its channel field, not by its index.
    const auto& sawtooth = mso.signals[0];
    EXPECT_EQ(sawtooth.channel, 4);
    ASSERT_EQ(sawtooth.waves.size(), 2u);
    EXPECT_EQ(sawtooth.waves[0].shape, Shape::sawtooth);
    // The phase is in degrees, so 90 adds a quarter period. At 0.5 ms the 1 kHz wave is at 0.5 +
    // 0.25 = 0.75 of its period, where a sawtooth from -1 to 1 stands at 0.5.
    EXPECT_EQ(sawtooth.waves[0].phase, 90.0);
    EXPECT_DOUBLE_EQ(sawtooth.noise, 0.05);  // its own noise and the noise wave's
    ASSERT_EQ(sawtooth.holes.size(), 2u);
    EXPECT_EQ(sawtooth.holes[0].first, 1);
    EXPECT_EQ(sawtooth.holes[0].last, 10);
    // A span includes both its ends, so equal numbers mark a single point.
    EXPECT_EQ(sawtooth.holes[1].first, 500);
    EXPECT_EQ(sawtooth.holes[1].last, 500);
    // A quarter period in from its phase, the sawtooth is three quarters up: 2 x 0.5 - 0.5 V.
    EXPECT_DOUBLE_EQ(simcommon::bench::clean_volts(sawtooth, 0.5e-3), 0.5);
    // A channel named with nothing else carries 0 V, not the built-in signal.
    EXPECT_EQ(mso.signals[1].channel, 1);
    EXPECT_DOUBLE_EQ(simcommon::bench::clean_volts(mso.signals[1], 0.3e-3), 0.0);
    const auto& tds = (*loaded.bench->usb)[1];
    ASSERT_EQ(tds.signals.size(), 1u);
    EXPECT_EQ(tds.signals[0].channel, 2);
    EXPECT_TRUE(tds.signals[0].holes.empty());
    // A dc wave ignores the time, so any instant would do.
    EXPECT_DOUBLE_EQ(simcommon::bench::clean_volts(tds.signals[0], 1.0), 0.7);
}

// The bounds that autoscaling fits a bench signal into.
TEST(BenchFile, TheRangeOfASignalBoundsEveryShape) {
    // Each text is appended to an open channel table, so its first keys belong to channel 1, and
    // an add table may follow. Ranges add up wave by wave: a sine of -1 to 1 and a pulse of 0.5 to
    // 2.5 give -0.5 to 3.5. A pulse with duty 0 or 1 never changes level, so its range shrinks to
    // one value.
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
        // NAN equals nothing, itself included, so a bound that clean_range failed to set cannot
        // pass the comparison.
        double low = NAN;
        double high = NAN;
        simcommon::bench::clean_range((*loaded.bench->usb)[0].signals.at(0), low, high);
        EXPECT_DOUBLE_EQ(low, c.low) << c.waves;
        EXPECT_DOUBLE_EQ(high, c.high) << c.waves;
    }
}

TEST(BenchFile, WhatAFileLeavesOutKeepsTheDriversDefaults) {
    // A file without a single key is still a valid bench, not an error.
    Loaded loaded = parse("# nothing but a comment\n", "empty.toml");
    ASSERT_TRUE(loaded.bench) << loaded.error;
    EXPECT_FALSE(loaded.bench->digitizers);
    EXPECT_FALSE(loaded.bench->usb);
    EXPECT_FALSE(loaded.bench->trigger_never);
    EXPECT_FALSE(loaded.bench->trigger_after_ms);
    EXPECT_EQ(loaded.bench->reply_ms, 0);

    // An empty list differs from a missing key. It is set but holds nothing, which asks for a
    // bench without such instruments, whereas a missing key leaves the choice to the driver.
    Loaded none = parse("digitizer = []\nusb = []\n", "bare.toml");
    ASSERT_TRUE(none.bench) << none.error;
    ASSERT_TRUE(none.bench->digitizers);
    EXPECT_TRUE(none.bench->digitizers->empty());
    ASSERT_TRUE(none.bench->usb);
    EXPECT_TRUE(none.bench->usb->empty());
}

TEST(BenchFile, TheSignalShapesOverOnePeriod) {
    // The values follow from amplitude 1: the triangle starts at -1 and peaks at mid-period, and
    // the sawtooth at 0.75 has climbed to -1 + 2 x 0.75 = 0.5. No duty is given, so the pulse rows
    // also hold its default between 0.4 and 0.6 of the period.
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
        // A noise wave contributes nothing but its offset to the clean volts. Its row therefore
        // gets 0.25 V, to have something other than zero to find, and the other shapes get none.
        std::string text = std::string("[[digitizer]]\nmodel = \"DC222\"\nresource = \"R\"\n[[digitizer.channel]]\n") +
                           "channel = 2\nshape = \"" + c.shape + "\"\namplitude = 1\nfrequency = 1000\noffset = " +
                           (std::string(c.shape) == "noise" ? "0.25" : "0") + "\n";
        Loaded loaded = parse(text, "shape.toml");
        ASSERT_TRUE(loaded.bench) << loaded.error;
        const auto& signal = loaded.bench->digitizers->front().signals.front();
        // At 1000 Hz a period lasts 1 ms, which turns the fraction into seconds. The small
        // tolerance allows for rounding in the sine and in the time.
        EXPECT_NEAR(simcommon::bench::clean_volts(signal, c.at * 1e-3), c.volts, 1e-9) << c.shape << " at " << c.at;
        // Only a noise wave adds to the noise bound.
        EXPECT_EQ(signal.noise, std::string(c.shape) == "noise" ? 1.0 : 0.0) << c.shape;
    }
}

// The noise is a function of the bound and the key alone as far as this test sees: asking twice
// with one key must give the same volts, which makes simulated records repeatable.
TEST(BenchFile, NoiseStaysWithinItsBoundAndRepeats) {
    // Starting both at 0 is harmless, since the checks at the end want values far to either side
    // of it.
    double lowest = 0.0;
    double highest = 0.0;
    for (uint64_t key = 0; key < 10000; ++key) {
        double volts = simcommon::bench::noise_volts(0.5, key);
        ASSERT_LE(fabs(volts), 0.5);
        lowest = fmin(lowest, volts);
        highest = fmax(highest, volts);
        ASSERT_EQ(volts, simcommon::bench::noise_volts(0.5, key));
    }
    // It spreads over the bound, not around one value.
    EXPECT_LT(lowest, -0.45);
    // Among 10000 keys some must come within a tenth of the bound on both sides. A generator that
    // was merely small would pass the limit check in the loop but not this.
    EXPECT_GT(highest, 0.45);
}

// Every refusal names the file, the line and the key, and nothing of the bench is given.
TEST(BenchFile, ABadFileIsRefusedWithItsLineAndKey) {
    const std::string digitizer = "[[digitizer]]\nmodel = \"DC440\"\nresource = \"R1\"\n";
    const std::string tds = "[[usb]]\nmodel = \"TDS2012\"\n[[usb.channel]]\n";
    const std::string mso = "[[usb]]\nmodel = \"MSO7104\"\n[[usb.channel]]\n";
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"[[digitizer]\n", "bad.toml:1: "},
        {"colour = \"red\"\n", "bad.toml:1: colour: is not a key of this table"},
        {digitizer + "chanels = 2\n", "bad.toml:4: digitizer[1].chanels: is not a key of this table"},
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
         "bad.toml:2: aqdrv4.fault[1].function: \"viRead\" is not a function of this driver"},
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
        // A row whose expected text stops after the line number is a syntax error. There rfind
        // with position 0 tests that the message starts with this prefix, and the rest of the
        // wording is left open.
        if (std::string(c.error) == "bad.toml:1: ") {
            EXPECT_EQ(loaded.error.rfind(c.error, 0), 0u) << loaded.error;  // the parser's own words follow
        } else {
            EXPECT_EQ(loaded.error, c.error) << c.text;
        }
    }
}

TEST(BenchFile, NonAsciiTextsAndCommentsAreRead) {
    // The text puts an escaped quote and a # inside the quotes. The check for non-ASCII characters
    // must not take the first for the end of the text, nor the second for the start of a comment.
    // When editing, mind that a C++ hex escape swallows all hex digits after it: \xB5 followed by
    // S ends where it should, but followed by a letter from a to f it would not.
    Loaded loaded = parse("# 50 \xCE\xA9, 1 \xC2\xB5s\n[[usb]]\nmodel = \"TDS2012\" # \xE2\x82\xAC\n"
                          "identification = \"ACME \xC2\xB5Scope \\\" #\"\n",
                          "utf8.toml");
    ASSERT_TRUE(loaded.bench) << loaded.error;
    EXPECT_EQ(loaded.bench->usb->front().identification, std::string("ACME \xC2\xB5Scope \" #"));
}

TEST(BenchFile, AFileThatCannotBeReadIsRefusedByName) {
    Loaded loaded = simcommon::bench::load_file("no-such-bench.toml");
    EXPECT_FALSE(loaded.bench);
    EXPECT_EQ(loaded.error, "no-such-bench.toml:0: the bench file cannot be read");
}

TEST(BenchFile, TheEnvironmentNamesTheFile) {
    // The shell that runs the tests may have set the variable, so it is cleared before the unset
    // case is tried.
    unsetenv("INSTRUMENT_BENCH");
    Loaded unset = simcommon::bench::from_environment();
    EXPECT_FALSE(unset.bench);
    EXPECT_EQ(unset.error, "");
    setenv("INSTRUMENT_BENCH", example("little-memory.toml").c_str(), 1);
    Loaded set = simcommon::bench::from_environment();
    ASSERT_TRUE(set.bench) << set.error;
    EXPECT_EQ(set.bench->digitizers->front().memory_samples, 10000);
    // The environment is shared by the whole process, so a value left behind would reach whatever
    // calls from_environment later in it.
    unsetenv("INSTRUMENT_BENCH");
}

}  // namespace
