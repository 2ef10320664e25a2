// The records each USB model gives, bit for bit: a digest of whole curves, built-in and bench signals
// alike, so that a change anywhere on the way from a signal to a reply shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "direct_query.h"
#include "visasim.h"

namespace {

// The bench written in the second test gives models but no addresses, and its instruments are
// expected to answer at these same two resources.
const char* const tds_resource = "USB0::0x0699::0x0368::C010001::INSTR";
const char* const mso_resource = "USB0::0x0957::0x175D::MY47000001::INSTR";

// Each channel's curve: the TDS2012's in two-byte binary, the MSO7104's in ASCII (volts, its finest form).
std::vector<std::string> curves(bool autoscale) {
    // The instruments keep their settings between calls, so a second call in one test starts from
    // the state the first one left. The result has six lines in a fixed order, the two TDS2012
    // channels and then the four of the MSO7104, and the expected lists rely on that order.
    std::vector<std::string> result;
    for (int channel = 1; channel <= 2; ++channel) {
        ask(tds_resource, "SELECT:CH" + std::to_string(channel) + " ON");
        // Source, encoding and width shape the reply, so they are set before CURVE? asks for it.
        ask(tds_resource, "DATA:SOURCE CH" + std::to_string(channel) + ";ENCDG RIBINARY;WIDTH 2");
        result.push_back("TDS2012 CH" + std::to_string(channel) + " " + digest(ask(tds_resource, "CURVE?")));
    }
    // All four channels are switched on before the one :DIGITIZE below, and the loop after it only
    // selects a source and reads.
    for (int channel = 1; channel <= 4; ++channel) {
        ask(mso_resource, ":CHANNEL" + std::to_string(channel) + ":DISPLAY ON");
    }
    // Comes after the channels are on and before :DIGITIZE, so the records read below are taken
    // with the settings it chose. Only the MSO7104 gets it.
    if (autoscale) ask(mso_resource, ":AUTOSCALE");
    ask(mso_resource, ":DIGITIZE");
    for (int channel = 1; channel <= 4; ++channel) {
        ask(mso_resource, ":WAVEFORM:SOURCE CHANNEL" + std::to_string(channel) + ";FORMAT ASCII");
        std::string data = ask(mso_resource, ":WAVEFORM:DATA?");
        // The digest covers the whole reply, while the excerpt skips its first ten characters and
        // shows the next thirty, so a mismatch can be judged by eye. One value takes 15
        // characters, so the excerpt holds the first value, a comma and the second value short of
        // its last digit. A reply under ten characters makes substr throw.
        result.push_back("MSO7104 CHAN" + std::to_string(channel) + " " + digest(data) + " " + data.substr(10, 30));
    }
    return result;
}

// Runs after a failed test too. The variable is removed before the reset, so that what the next
// test builds no longer comes from this bench file.
struct Golden : ::testing::Test {
    void TearDown() override {
        unsetenv("INSTRUMENT_BENCH");
        visasim_reset();
    }
};

TEST_F(Golden, TheBuiltInSignalsOfEachModel) {
    // Drops settings left by earlier commands, on which the digests would otherwise depend.
    visasim_reset();
    EXPECT_EQ(curves(false), (std::vector<std::string>{
                  "TDS2012 CH1 361c3980bf65b847",
                  "TDS2012 CH2 f3f7c81bc0cca3a2",
                  "MSO7104 CHAN1 d7bf43dc8077153f +1.00961655E-04,-4.29668461E-0",
                  "MSO7104 CHAN2 852cd655817eb70d +1.19748900E+00,+1.20596388E+0",
                  "MSO7104 CHAN3 3404bd5c93c46377 +8.44204528E-03,+1.96064007E-0",
                  "MSO7104 CHAN4 c4f8831b74806340 +4.61876991E-02,-4.94936752E-0",
              }));
    // The TDS2012 lines repeat those above, since autoscale goes only to the other instrument;
    // they also show that reading a curve again gives the same bytes. The MSO7104 lines all
    // differ.
    EXPECT_EQ(curves(true), (std::vector<std::string>{
                  "TDS2012 CH1 361c3980bf65b847",
                  "TDS2012 CH2 f3f7c81bc0cca3a2",
                  "MSO7104 CHAN1 ca249ebcb835aad6 -3.32762922E-03,+5.82358048E-0",
                  "MSO7104 CHAN2 1a4fc7ceff291fd2 +1.20773924E+00,+1.19519338E+0",
                  "MSO7104 CHAN3 d3691e0f1c0b371c +8.07524608E-01,+7.97886411E-0",
                  "MSO7104 CHAN4 591feb18a2138d1b -4.05207930E-02,+6.82965568E-0",
              }));
}

TEST_F(Golden, EveryShapeOfABenchSignalWithItsNoiseAndHoles) {
    const std::string path = "visasim_golden_test.toml";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the reset below. In TOML a [[usb.channel]] table belongs to the latest [[usb]], and a
    // [[usb.channel.add]] to the latest channel, so the order of these pieces decides which signal
    // each shape joins.
    std::ofstream(path) << "[[usb]]\nmodel = \"TDS2012\"\n"
                           "[[usb.channel]]\nchannel = 1\nshape = \"sine\"\namplitude = 1.5\nfrequency = 1500\n"
                           "phase = 45\nnoise = 0.05\n"
                           "[[usb.channel.add]]\nshape = \"pulse\"\namplitude = 0.3\nfrequency = 8000\nduty = 0.2\n"
                           "[[usb]]\nmodel = \"MSO7104\"\n"
                           "[[usb.channel]]\nchannel = 2\nshape = \"triangle\"\namplitude = 0.6\nfrequency = 700\n"
                           "noise = 0.02\nholes = [[10, 20], [500, 501]]\n"
                           "[[usb.channel.add]]\nshape = \"sawtooth\"\namplitude = 0.2\nfrequency = 3000\n"
                           "[[usb.channel]]\nchannel = 3\nshape = \"square\"\namplitude = 0.25\nfrequency = 2500\n"
                           "offset = 0.1\n"
                           "[[usb.channel.add]]\nshape = \"dc\"\namplitude = 0.05\noffset = -0.1\n"
                           "[[usb.channel.add]]\nshape = \"noise\"\namplitude = 0.03\n";
    // Set before the reset, so that the instruments are built from the file.
    setenv("INSTRUMENT_BENCH", path.c_str(), 1);
    visasim_reset();
    // TDS2012 channel 2 has no entry in the bench and keeps its digest from the built-in test.
    // MSO7104 channels 1 and 4 have no entry either, yet their digests differ from the built-in
    // ones.
    EXPECT_EQ(curves(false), (std::vector<std::string>{
                  "TDS2012 CH1 ecdebbf090acebe5",
                  "TDS2012 CH2 f3f7c81bc0cca3a2",
                  "MSO7104 CHAN1 5c7b0723be32a6eb -4.07192318E-05,+1.98830189E-0",
                  "MSO7104 CHAN2 5945903d939c2b12 +2.50000000E-01,+2.18750000E-0",
                  "MSO7104 CHAN3 abbd4e0dd2c44e59 -1.87500000E-01,-2.18750000E-0",
                  "MSO7104 CHAN4 a3051de95b090aaf +4.34830338E-02,-3.87483779E-0",
              }));
    EXPECT_EQ(curves(true), (std::vector<std::string>{
                  "TDS2012 CH1 ecdebbf090acebe5",
                  "TDS2012 CH2 f3f7c81bc0cca3a2",
                  "MSO7104 CHAN1 4b442436eb8fcd04 -5.93117690E-03,+1.48830225E-0",
                  "MSO7104 CHAN2 082d8a82401e354b -7.81250000E-02,-4.68750000E-0",
                  "MSO7104 CHAN3 60f5b8a14bd74ef1 -2.03125000E-01,-1.84375000E-0",
                  "MSO7104 CHAN4 8ce439fdbdca2f53 +1.52374401E-02,+9.66492082E-0",
              }));
}

}  // namespace
