// The TDS2012's command parser and state, talked to directly (no VISA in between).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tds2012.h"

using visasim::Tds2012;

namespace {

// gtest builds a new fixture for each TEST_F, and with it a scope in its power-up state, so a
// header mode, data range or queued event from one test does not reach the next; within a test it
// carries over from one ask to the following. The dereference needs a TDS2012 row in the model
// table, as find_usb_model gives null for a model it does not have.
struct Tds : ::testing::Test {
    Tds2012 scope{*visasim::find_usb_model("TDS2012"), "USB0::0x0699::0x0368::C010001::INSTR", "C010001"};

    // The reply as sent, or "<none>".
    std::string ask(const std::string& message) {
        std::vector<std::uint8_t> bytes;
        // A separate text for "nothing was sent" keeps a silent command apart from a reply that is
        // merely empty.
        if (!scope.query_direct(message, bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }
};

}  // namespace

TEST_F(Tds, IdentifiesItself) {
    EXPECT_EQ(ask("*IDN?"), "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n");
}

TEST_F(Tds, HeadersAreOnAtPowerUpAndAfterReset) {
    // With headers on, the reply opens with a colon and the full upper-case header, then a space
    // and the value.
    EXPECT_EQ(ask("HORIZONTAL:RECORDLENGTH?"), ":HORIZONTAL:RECORDLENGTH 2500\n");
    EXPECT_EQ(ask("HEADER?"), ":HEADER 1\n");
    ask("HEADER OFF");
    EXPECT_EQ(ask("HORIZONTAL:RECORDLENGTH?"), "2500\n");
    EXPECT_EQ(ask("HEADER?"), "0\n");
    // A reset undoes HEADER OFF too, so a test that wants bare values after *RST must send HEADER
    // OFF again.
    ask("*RST");
    EXPECT_EQ(ask("HEADER?"), ":HEADER 1\n");
}

TEST_F(Tds, AcceptsShortAndTruncatedFormsCaseInsensitively) {
    ask("HEADER OFF");
    // The spellings run from the short form HOR:RECO through partly cut words to the full one; a
    // leading colon changes nothing.
    const char* const forms[] = {"HOR:RECO?", "hor:reco?", "HORIZ:RECORDL?", ":HORIZONTAL:RECORDLENGTH?"};
    for (const char* form : forms) EXPECT_EQ(ask(form), "2500\n") << form;
    EXPECT_EQ(ask("HO:RECO?"), "<none>");  // shorter than the short form
    // One letter more than the full word is not a shortening of it, so the header is not
    // recognised.
    EXPECT_EQ(ask("HOR:RECORDLENGTHS?"), "<none>");
}

TEST_F(Tds, NumbersInTheInstrumentsFormat) {
    struct Case {
        double value;
        const char* text;
    };
    // The mantissa has one digit before the point and at least one after it, and the exponent
    // carries no plus sign or padding: 153 is 1.53E2, 25 is 2.5E1, and zero still has both parts,
    // 0.0E0.
    const Case cases[] = {{25, "2.5E1"}, {0.04, "4.0E-2"}, {0, "0.0E0"}, {-50, "-5.0E1"}, {153, "1.53E2"}, {2e-6, "2.0E-6"}};
    for (const Case& c : cases) EXPECT_EQ(Tds2012::number(c.value), c.text) << c.value;
}

TEST_F(Tds, ScaleOfTheCurrentSourceAndEncoding) {
    // Channel 1 has an offset of 25 steps, so the unsigned encoding reports 25 + 128 = 153, and
    // the signed one below the plain 25.
    EXPECT_EQ(ask("WFMPRE:YOFF?"), ":WFMPRE:YOFF 1.53E2\n");  // RPBINARY at power-up: offset + 128
    ask("HEADER OFF;DATA:ENCDG RIBINARY");
    EXPECT_EQ(ask("WFMPRE:YOFF?"), "2.5E1\n");
    EXPECT_EQ(ask("WFMPRE:YMULT?"), "4.0E-2\n");
    EXPECT_EQ(ask("WFMPRE:YZERO?"), "0.0E0\n");
    ask("DATA:SOURCE CH2");
    // The scale queries follow DATA:SOURCE. YMU? has no WFMPRE: of its own and continues at the
    // level of the query before it, and the two values come back in one reply joined by a
    // semicolon.
    EXPECT_EQ(ask("WFMP:YOF?;YMU?"), "-5.0E1;2.0E-2\n");
}

TEST_F(Tds, CompoundHeadersContinueAtTheSameLevel) {
    ask("HEADER OFF");
    ask("DATA:ENCDG RIBINARY;WIDTH 2");
    EXPECT_EQ(ask("DATA:WIDTH?"), "2\n");
    EXPECT_EQ(ask("DATA:ENCDG?"), "RIBINARY\n");
    // Repeating the whole path after a semicolon works although the level is already DATA; so does
    // the leading colon used further down, which starts again from the root.
    ask("DATA:START 10;DATA:STOP 20");
    EXPECT_EQ(ask("DATA:START?;STOP?"), "10;20\n");
    ask("DATA:START 1;:DATA:STOP 2500");
    EXPECT_EQ(ask("DATA:STOP?"), "2500\n");
}

TEST_F(Tds, CurveIsADefiniteBlockOfTheRequestedPoints) {
    ask("HEADER OFF;DATA:ENCDG RIBINARY;WIDTH 1;DATA:START 1;DATA:STOP 2500");
    std::string curve = ask("CURVE?");
    // The six leading bytes are '#', the digit 4 for the length of the count, and the count 2500;
    // then come the points at one byte each and a newline.
    ASSERT_EQ(curve.size(), 6u + 2500u + 1u);
    EXPECT_EQ(curve.substr(0, 6), "#42500");
    EXPECT_EQ(curve.back(), '\n');
    // Volts = (curve - YOFF) * YMULT: channel 1 is a 1 V sine at 1 kHz, 2 us a point, centred on the trigger.
    for (int i = 0; i < 2500; i += 125) {
        // Point 1250 is time zero. A step of 125 points is 250 us, a quarter of the 1 kHz period,
        // so the loop samples zero crossings and peaks: i = 1375 gives sine 1, which is curve
        // value 25 + 1 / 0.04 = 50.
        double t = (i - 1250) * 2e-6;
        // Whether plain char is signed depends on the platform, so the cast is needed to read
        // values below zero.
        double v = (static_cast<signed char>(curve[6 + i]) - 25.0) * 0.04;
        EXPECT_NEAR(v, std::sin(2 * 3.14159265358979323846 * 1000 * t), 0.05) << i;
    }
    // Both ends are included: 104 - 100 + 1 = 5 points, so the block is "#15", five bytes and the
    // newline.
    ask("DATA:START 100;DATA:STOP 104");
    EXPECT_EQ(ask("CURVE?").substr(0, 3), "#15");
    EXPECT_EQ(ask("CURVE?").size(), 3u + 5u + 1u);
}

// Out of range, the points of the record are forced to its ends: "DATA:STOP 10000" is how clients ask for
// the whole record. A width other than one or two bytes a point is refused with "Data out of range", an
// execution error, and the width set before stays. The curve sent always matches what the queries read back.
TEST_F(Tds, DataSettingsOutOfRangeAreForcedIntoTheRecordOrRefused) {
    struct Case {
        const char* setup;    // from the defaults: width 1, the whole record
        const char* command;  // the value under test
        const char* settings; // DATA:WIDTH?;START?;STOP? afterwards
        int event;            // the event queued, 0 for none
    };
    // Fractions are rounded before the check, so width 1.6 becomes 2 and 1.4 becomes 1. INF, NAN,
    // a word or a missing value is event 224 and changes nothing, unlike a number that is too
    // large, which is forced: START 3000 becomes 2500 and leaves a single point.
    const Case cases[] = {
        {"", "DATA:WIDTH 2", "2;1;2500", 0},
        {"", "DATA:WIDTH 1.6", "2;1;2500", 0},
        {"DATA:WIDTH 2", "DATA:WIDTH 1.4", "1;1;2500", 0},
        {"DATA:WIDTH 2", "DATA:WIDTH 3", "2;1;2500", 222},
        {"DATA:WIDTH 2", "DATA:WIDTH 4", "2;1;2500", 222},
        {"", "DATA:WIDTH 0", "1;1;2500", 222},
        {"", "DATA:WIDTH -1", "1;1;2500", 222},
        {"DATA:WIDTH 2", "DATA:WIDTH TWO", "2;1;2500", 224},
        {"DATA:STOP 100", "DATA:STOP 10000", "1;1;2500", 0},
        {"DATA:STOP 100", "DATA:STOP 99999", "1;1;2500", 0},
        {"DATA:STOP 100", "DATA:STOP 1E10", "1;1;2500", 0},
        {"", "DATA:STOP 0", "1;1;1", 0},
        {"DATA:START 10", "DATA:START 0", "1;1;2500", 0},
        {"DATA:START 10", "DATA:START -5", "1;1;2500", 0},
        {"", "DATA:START 3000", "1;2500;2500", 0},
        {"", "DATA:START 2.5E3", "1;2500;2500", 0},
        {"DATA:STOP 100", "DATA:STOP INF", "1;1;100", 224},
        {"DATA:STOP 100", "DATA:STOP NAN", "1;1;100", 224},
        {"DATA:START 10", "DATA:START", "1;10;2500", 224},
    };
    for (const Case& c : cases) {
        // HEADER OFF has to come after *RST, which switches headers on; *CLS drops the events of
        // the row before, which would otherwise show up in this row's ALLEV?.
        ask("*RST;*CLS;HEADER OFF");
        if (*c.setup != '\0') ask(c.setup);
        ask(c.command);
        EXPECT_EQ(ask("DATA:WIDTH?;START?;STOP?"), std::string(c.settings) + "\n") << c.command;
        std::string events = ask("ALLEV?");
        if (c.event == 0) {
            EXPECT_EQ(events, "0,\"No events to report - queue empty\"\n") << c.command;
        } else {
            EXPECT_EQ(events.substr(0, 4), std::to_string(c.event) + ",") << c.command << ": " << events;
            // 16 is bit 4 of the IEEE 488.2 event status register, the execution error.
            EXPECT_EQ(ask("*ESR?"), "16\n") << c.command << ": an execution error";
        }
        // The expected text is also the source of the sizes: "2;1;2500" gives width 2, first 1
        // (stoi stops at the semicolon) and last 2500, hence 2500 points and 5000 bytes. A width
        // of more than one digit would break this parsing.
        int width = c.settings[0] - '0';
        int first = std::stoi(c.settings + 2);
        int last = std::stoi(std::string(c.settings).substr(std::string(c.settings).rfind(';') + 1));
        std::string points = std::to_string(last - first + 1);
        EXPECT_EQ(ask("WFMPRE:NR_PT?"), points + "\n") << c.command;
        std::string bytes = std::to_string((last - first + 1) * width);
        std::string curve = ask("CURVE?");
        // '#', the digit counting the digits, the byte count, the data and the newline: 2 + 4 +
        // 5000 + 1 for the example above.
        EXPECT_EQ(curve.size(), 2 + bytes.size() + (last - first + 1) * width + 1) << c.command;
        EXPECT_EQ(curve.substr(1, 1 + bytes.size()), std::to_string(bytes.size()) + bytes) << c.command;
    }
}

TEST_F(Tds, CurveCarriesItsHeaderWhileHeadersAreOn) {
    ask("DATA:START 1;DATA:STOP 3");
    // ":CURVE " takes seven characters and "#13" three, which makes the ten compared.
    EXPECT_EQ(ask("CURVE?").substr(0, 10), ":CURVE #13");
}

TEST_F(Tds, UnsignedEncodingIsTheSignedOneShifted) {
    ask("HEADER OFF;DATA:START 1;DATA:STOP 50;DATA:ENCDG RIBINARY");
    std::string signed_curve = ask("CURVE?");
    ask("DATA:ENCDG RPBINARY");
    std::string unsigned_curve = ask("CURVE?");
    ASSERT_EQ(signed_curve.size(), unsigned_curve.size());
    // Fifty points give the prefix "#250", so the data starts at index 4, and the bound leaves out
    // the newline.
    for (std::size_t i = 4; i + 1 < signed_curve.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(unsigned_curve[i]), static_cast<signed char>(signed_curve[i]) + 128) << i;
    }
    ask("DATA:ENCDG ASCII");
    std::string text = ask("CURVE?");
    // The text form carries the signed values, even though the unsigned encoding was the one set
    // just before.
    EXPECT_EQ(text.substr(0, text.find(',')), std::to_string(static_cast<signed char>(signed_curve[4])));
}

TEST_F(Tds, CurveOfAChannelSwitchedOffIsNeverSent) {
    // Channel 2 is off at power-up. Choosing it as the source is accepted; it is the CURVE? query
    // that fails.
    ask("HEADER OFF;DATA:SOURCE CH2");
    EXPECT_EQ(ask("CURVE?"), "<none>");
    EXPECT_EQ(ask("*ESR?"), "16\n");  // execution error
    ask("SELECT:CH2 ON");
    EXPECT_EQ(ask("SELECT:CH2?"), "1\n");
    EXPECT_EQ(ask("CURVE?").substr(0, 6), "#42500");
}

TEST_F(Tds, ChannelsBeyondTwoAreRefused) {
    ask("HEADER OFF");
    // The missing channel fails in two ways: as part of a header it is an unknown command, event
    // 113, and as the value of DATA:SOURCE a bad argument, event 224.
    EXPECT_EQ(ask("SELECT:CH3 ON"), "<none>");
    ask("DATA:SOURCE CH3");
    EXPECT_EQ(ask("DATA:SOURCE?"), "CH1\n");
    std::string events = ask("ALLEV?");
    EXPECT_NE(events.find("113,"), std::string::npos) << events;
    EXPECT_NE(events.find("224,"), std::string::npos) << events;
    // Reading the events has emptied the queue.
    EXPECT_EQ(ask("ALLEV?"), "0,\"No events to report - queue empty\"\n");
}

TEST_F(Tds, UnknownCommandsAreIgnoredWithAnError) {
    ask("HEADER OFF");
    // An unknown command does not end the message: the *IDN? after it is still answered.
    EXPECT_EQ(ask("FOO:BAR 1;*IDN?"), "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v22.01\n");
    // 32 is bit 5, the command error; the query clears the register, so the second one reads 0.
    EXPECT_EQ(ask("*ESR?"), "32\n");
    EXPECT_EQ(ask("*ESR?"), "0\n");
}

TEST_F(Tds, ResetRestoresTheDefaults) {
    // Each setting is moved off its default first, so a value that *RST missed would show in the
    // reply.
    ask("HEADER OFF;SELECT:CH2 ON;SELECT:CH1 OFF;DATA:SOURCE CH2;DATA:ENCDG RIBINARY;WIDTH 2;DATA:START 5;DATA:STOP 6");
    ask("*RST;HEADER OFF");
    EXPECT_EQ(ask("SELECT:CH1?;SELECT:CH2?;DATA:SOURCE?;DATA:ENCDG?;DATA:WIDTH?;DATA:START?;DATA:STOP?"),
              "1;0;CH1;RPBINARY;1;1;2500\n");
}

TEST_F(Tds, UnreadReplyIsLostWhenTheNextMessageComes) {
    const std::string idn = "*IDN?\n";
    scope.receive(reinterpret_cast<const std::uint8_t*>(idn.data()), idn.size(), true);
    // No take_response comes between the two messages, so the identification is still waiting when
    // this one arrives. HEADER OFF keeps the reply to the bare number.
    const std::string esr = "HEADER OFF;*ESR?\n";
    scope.receive(reinterpret_cast<const std::uint8_t*>(esr.data()), esr.size(), true);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(scope.take_response(bytes));
    // 4 is bit 2, the query error. The reply holds nothing of the lost identification, and no
    // second reply is queued behind it.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "4\n");  // query error
    EXPECT_FALSE(scope.take_response(bytes));
}

TEST_F(Tds, CanonicalFormOfQueryHeaders) {
    std::string canonical;
    ASSERT_TRUE(scope.canonical_query("CURV?", canonical));
    EXPECT_EQ(canonical, "CURVE?");
    ASSERT_TRUE(scope.canonical_query(":wfmp:yoff?", canonical));
    EXPECT_EQ(canonical, "WFMPRE:YOFF?");
    // Text without a question mark is refused, as is a query whose header the scope does not know.
    EXPECT_FALSE(scope.canonical_query("CURVE", canonical));
    EXPECT_FALSE(scope.canonical_query(":WAVEFORM:DATA?", canonical));
}
