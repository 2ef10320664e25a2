// The MSO7104's command parser and state, talked to directly (no VISA in between).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "mso7104.h"

using visasim::Mso7104;

namespace {

// A scope driven by plain messages, with no bus or session between. The fixture is built anew for
// each test, so settings, acquisitions and queued errors never carry over from one test to the
// next. Messages go through ask(), and preamble() and data() decode its replies for the tests that
// look at waveforms. Refusals are not visible in a command's own reply: a test reads them
// afterwards from the error queue, oldest first, or from the event status register.
struct Mso : ::testing::Test {
    Mso7104 scope{*visasim::find_usb_model("MSO7104"), "USB0::0x0957::0x175D::MY47000001::INSTR", "MY47000001"};

    std::string ask(const std::string& message) {
        std::vector<std::uint8_t> bytes;
        if (!scope.query_direct(message, bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<double> preamble() {
        std::vector<double> values;
        std::stringstream in(ask(":WAVEFORM:PREAMBLE?"));
        std::string item;
        while (std::getline(in, item, ',')) values.push_back(std::stod(item));
        return values;
    }
    // The data bytes of the :WAVEFORM:DATA? block, after checking its frame.
    std::string data() {
        // The frame is "#8", eight decimal digits of length, the data and a newline. For 1000 data
        // bytes that is "#800001000", the data and "\n", 1011 bytes in all; an empty block is 11
        // bytes.
        std::string reply = ask(":WAVEFORM:DATA?");
        EXPECT_GE(reply.size(), 11u);
        EXPECT_EQ(reply.substr(0, 2), "#8");
        std::size_t length = std::stoul(reply.substr(2, 8));
        EXPECT_EQ(reply.size(), 10 + length + 1);
        EXPECT_EQ(reply.back(), '\n');
        return reply.substr(10, length);
    }
};

}  // namespace

TEST_F(Mso, IdentifiesItselfWithoutHeaders) {
    EXPECT_EQ(ask("*IDN?"), "AGILENT TECHNOLOGIES,MSO7104A,MY47000001,05.50.0000\n");
    // The reply uses the short form of the channel name, and channel 1 is the source from the
    // start.
    EXPECT_EQ(ask(":WAVEFORM:SOURCE?"), "CHAN1\n");
}

TEST_F(Mso, AcceptsShortAndLongFormsOnly) {
    // Case does not matter and the leading colon may be left out. 1000 is the count a fresh scope
    // starts with.
    const char* const accepted[] = {":WAVEFORM:POINTS?", ":WAV:POIN?", "wav:poin?", "WAVeform:POINts?"};
    for (const char* form : accepted) EXPECT_EQ(ask(form), "1000\n") << form;
    // A keyword is either its whole short form or its whole long form: WAVE lies between WAV and
    // WAVEFORM, POINT between POIN and POINTS.
    const char* const refused[] = {":WAVE:POIN?", ":WAV:POINT?"};
    for (const char* form : refused) EXPECT_EQ(ask(form), "<none>") << form;
    EXPECT_EQ(ask(":SYST:ERR?"), "-113,\"Undefined header\"\n");
}

TEST_F(Mso, PointsPickTheNearestAllowedCount) {
    struct Case {
        const char* request;
        const char* points;
    };
    // 600 is 100 away from 500 but 400 away from 1000, so it becomes 500. Requests outside the
    // list end at its nearest end: 2000 gives 1000, and 1 gives 100.
    const Case cases[] = {{"1000", "1000"}, {"2000", "1000"}, {"MAX", "1000"}, {"600", "500"},
                          {"260", "250"},   {"1", "100"},      {"999", "1000"}};
    for (const Case& c : cases) {
        ask(std::string(":WAVEFORM:POINTS ") + c.request);
        EXPECT_EQ(ask(":WAVEFORM:POINTS?"), std::string(c.points) + "\n") << c.request;
    }
    // The count must govern the block and the preamble alike, or a reader would size its buffer
    // wrongly.
    ask(":WAVEFORM:POINTS 250");
    EXPECT_EQ(data().size(), 250u);
    EXPECT_EQ(preamble()[2], 250);
}

TEST_F(Mso, PreambleHasTenValuesThatDescribeTheData) {
    // Autoscale also switches channels on; a channel that is off would give an empty block. Full
    // completion is needed for the check below that no byte is 0.
    ask("*RST;:AUTOSCALE;:ACQUIRE:COMPLETE 100");
    for (int ch = 1; ch <= 4; ++ch) {
        SCOPED_TRACE(ch);
        std::string c = std::to_string(ch);
        // The source decides which channel the preamble and the data describe, so it is set again
        // for each channel.
        ask(":WAVEFORM:SOURCE CHAN" + c + ";:WAVEFORM:POINTS 1000;:WAVEFORM:FORMAT BYTE");
        ask("DIGITIZE CHAN" + c);
        std::vector<double> p = preamble();
        ASSERT_EQ(p.size(), 10u);
        EXPECT_EQ(p[0], 0);     // BYTE
        EXPECT_EQ(p[2], 1000);  // points
        EXPECT_EQ(p[9], 128);   // y reference
        std::string bytes = data();
        ASSERT_EQ(bytes.size(), 1000u);
        double low = 1e9, high = -1e9;
        // Read as unsigned: where plain char is signed, levels above 127 would turn negative and
        // spoil the voltages.
        for (unsigned char b : bytes) {
            EXPECT_GE(b, 1);  // no holes with the acquisition complete
            // Volts are (level - y reference) * y increment + y origin. With an increment of
            // 0.015625 and an origin of 0, level 192 is (192 - 128) * 0.015625 = 1 V.
            double v = (b - p[9]) * p[7] + p[8];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Indexed by channel less one. Channel 2 runs from 0 to 1.2 V, not evenly about zero, so a
        // wrong y origin shows there.
        const double lows[] = {-1.0, 0.0, -0.8, -0.55};
        const double highs[] = {1.0, 1.2, 0.8, 0.55};
        EXPECT_NEAR(low, lows[ch - 1], 0.06);
        EXPECT_NEAR(high, highs[ch - 1], 0.06);
    }
}

TEST_F(Mso, AutoscaleFitsTheSignals) {
    EXPECT_EQ(ask(":CHANNEL2:DISPLAY?"), "0\n");
    ask(":AUTOSCALE");
    EXPECT_EQ(ask(":CHANNEL2:DISPLAY?"), "1\n");
    EXPECT_EQ(ask(":CHAN1:SCAL?"), "+5.00000000E-01\n");
    // 0.6 V is the middle of channel 2's signal, which runs from 0 to 1.2 V.
    EXPECT_EQ(ask(":CHAN2:OFFS?"), "+6.00000000E-01\n");
    ask("*RST");
    EXPECT_EQ(ask(":CHAN1:SCAL?"), "+1.00000000E+00\n");
}

TEST_F(Mso, ClippedLevelsAtTheEnds) {
    // At 10 mV a division a signal of 1 V either side goes far beyond the range of levels.
    ask(":CHANNEL1:SCALE 0.01;:CHANNEL1:OFFSET 0");
    ask("DIGITIZE CHAN1");
    std::string bytes = data();
    bool low = false, high = false;
    for (unsigned char b : bytes) {
        // Clipped samples take the levels 1 and 255. Level 0 stays out of use for them because it
        // stands for a hole in the record.
        low = low || b == 1;
        high = high || b == 255;
        EXPECT_NE(b, 0);
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST_F(Mso, DigitizeAcquiresAfresh) {
    // DIGITIZE acquires the channel it names, whatever the waveform source is; the source only
    // picks what is read back.
    ask("DIGITIZE CHAN4");
    ask(":WAVEFORM:SOURCE CHAN4");
    std::string first = data();
    EXPECT_EQ(data(), first);  // the same acquisition read twice
    ask("DIGITIZE CHAN4");
    EXPECT_NE(data(), first);  // a new one: other noise
}

TEST_F(Mso, ARecordIsTheAcquisitionItWasTakenIn) {
    ask("DIGITIZE CHAN4");
    ask(":WAVEFORM:SOURCE CHAN4");
    std::string at_once = data();
    // Another scope in the same state, whose channel 4 is read only after channel 1 acquired again.
    Mso7104 later{*visasim::find_usb_model("MSO7104"), "USB0::0x0957::0x175D::MY47000001::INSTR", "MY47000001"};
    std::vector<std::uint8_t> bytes;
    // Both scopes have the same identity and start in the same state, so their first acquisitions
    // carry the same noise. The second DIGITIZE must not alter the record of channel 4, although
    // that is read only afterwards.
    ASSERT_TRUE(later.query_direct("DIGITIZE CHAN4;DIGITIZE CHAN1;:WAVEFORM:SOURCE CHAN4;:WAVEFORM:DATA?", bytes));
    std::string reply(bytes.begin(), bytes.end());
    // Stops here on a short reply, because the size less 11 below would wrap around.
    ASSERT_GT(reply.size(), 11u);
    EXPECT_EQ(reply.substr(10, reply.size() - 11), at_once);
}

TEST_F(Mso, ChannelSwitchedOffGivesAnEmptyBlock) {
    ask(":WAVEFORM:SOURCE CHAN3");
    // The query is still answered, with a length of zero, and queues an error as well, so a reader
    // that looks only at the block sees no failure.
    EXPECT_EQ(ask(":WAVEFORM:DATA?"), "#800000000\n");
    EXPECT_EQ(ask(":SYSTEM:ERROR?").substr(0, 5), "-222,");
}

// A setting within the instrument's range (1 MOhm) is taken; beyond it, or INF or NAN, it is refused with
// -222 and keeps its value: time base 2 ns to 50 s a division, channel scale 2 mV to 5 V a division,
// offset within 2 V either side up to 200 mV/div and 50 V above.
TEST_F(Mso, SettingsBeyondTheirRangesAreRefusedAndChangeNothing) {
    const std::string taken = "+0,\"No error\"\n", refused = "-222,\"Data out of range\"\n";
    const std::string zero = "+0.00000000E+00\n";
    // Each limit itself is taken and a value just past it refused. A refused setting reads back as
    // its reset value: 1E-4 s a division, 1 V a division or offset 0. The offset limit follows the
    // scale: 2.01 V is refused at 0.2 V a division but taken at 0.5.
    struct Case {
        std::string setup, command, query, error, value;
    } cases[] = {
        {"", ":TIMEBASE:SCALE 2E-9", ":TIMEBASE:SCALE?", taken, "+2.00000000E-09\n"},
        {"", ":TIMEBASE:SCALE 50", ":TIMEBASE:SCALE?", taken, "+5.00000000E+01\n"},
        {"", ":TIMEBASE:SCALE 51", ":TIMEBASE:SCALE?", refused, "+1.00000000E-04\n"},
        {"", ":TIMEBASE:SCALE 1E-9", ":TIMEBASE:SCALE?", refused, "+1.00000000E-04\n"},
        {"", ":TIMEBASE:SCALE NAN", ":TIMEBASE:SCALE?", refused, "+1.00000000E-04\n"},
        {"", ":CHANNEL1:SCALE 0.002", ":CHANNEL1:SCALE?", taken, "+2.00000000E-03\n"},
        {"", ":CHANNEL1:SCALE 5", ":CHANNEL1:SCALE?", taken, "+5.00000000E+00\n"},
        {"", ":CHANNEL1:SCALE 0.0019", ":CHANNEL1:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL1:SCALE 5.01", ":CHANNEL1:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE 1E9", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE 1E300", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE INF", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE -INF", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE NAN", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE 0", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {"", ":CHANNEL4:SCALE -1", ":CHANNEL4:SCALE?", refused, "+1.00000000E+00\n"},
        {":CHANNEL2:SCALE 0.2", ":CHANNEL2:OFFSET -2", ":CHANNEL2:OFFSET?", taken, "-2.00000000E+00\n"},
        {":CHANNEL2:SCALE 0.2", ":CHANNEL2:OFFSET 2.01", ":CHANNEL2:OFFSET?", refused, zero},
        {":CHANNEL2:SCALE 0.5", ":CHANNEL2:OFFSET 2.01", ":CHANNEL2:OFFSET?", taken, "+2.01000000E+00\n"},
        {":CHANNEL2:SCALE 5", ":CHANNEL2:OFFSET -50", ":CHANNEL2:OFFSET?", taken, "-5.00000000E+01\n"},
        {":CHANNEL2:SCALE 5", ":CHANNEL2:OFFSET 50.1", ":CHANNEL2:OFFSET?", refused, zero},
        {"", ":CHANNEL3:OFFSET 1E300", ":CHANNEL3:OFFSET?", refused, zero},
        {"", ":CHANNEL3:OFFSET INF", ":CHANNEL3:OFFSET?", refused, zero},
        {"", ":CHANNEL3:OFFSET -INF", ":CHANNEL3:OFFSET?", refused, zero},
        {"", ":CHANNEL3:OFFSET NAN", ":CHANNEL3:OFFSET?", refused, zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup + ";" + c.command);
        // The cases share one scope. *RST restores the settings but leaves queued errors, so *CLS
        // is needed too.
        ask("*RST;*CLS");
        if (!c.setup.empty()) ask(c.setup);
        // A setup that failed would leave its own error at the head of the queue, to be mistaken
        // for the command's.
        ASSERT_EQ(ask(":SYSTEM:ERROR?"), taken);
        ask(c.command);
        EXPECT_EQ(ask(":SYSTEM:ERROR?"), c.error);
        EXPECT_EQ(ask(":SYSTEM:ERROR?"), taken);  // one error, not one for each check
        EXPECT_EQ(ask(c.query), c.value);
    }
}

TEST_F(Mso, ChannelsBeyondFourAreRefused) {
    ask(":WAVEFORM:SOURCE CHAN5");
    EXPECT_EQ(ask(":WAVEFORM:SOURCE?"), "CHAN1\n");
    ask("DIGITIZE CHAN0");
    // One error for each refused command, CHAN5 and CHAN0; the third reading shows that nothing
    // else was queued.
    EXPECT_EQ(ask(":SYST:ERR?"), "-224,\"Illegal parameter value\"\n");
    EXPECT_EQ(ask(":SYST:ERR?"), "-224,\"Illegal parameter value\"\n");
    EXPECT_EQ(ask(":SYST:ERR?"), "+0,\"No error\"\n");
}

TEST_F(Mso, WordFormatHasTwoBytesAPoint) {
    ask(":WAVEFORM:FORMAT WORD;:WAVEFORM:POINTS 100");
    EXPECT_EQ(ask(":WAVEFORM:FORMAT?"), "WORD\n");
    std::vector<double> p = preamble();
    EXPECT_EQ(p[0], 1);
    // The middle of the 16-bit range, as 128 is for bytes: 128 * 256 = 32768.
    EXPECT_EQ(p[9], 32768);
    EXPECT_EQ(data().size(), 200u);
}

TEST_F(Mso, AcquireComplete) {
    ask(":ACQUIRE:COMPLETE 100");
    EXPECT_EQ(ask(":ACQ:COMP?"), "+100\n");
    ask(":ACQUIRE:COMPLETE 101");
    EXPECT_EQ(ask(":ACQ:COMP?"), "+100\n");
    // 16 is the execution error bit alone. The header was understood, so the command error bit,
    // 32, stays clear.
    EXPECT_EQ(ask("*ESR?"), "+16\n");
}
