// The recording reader and the player: what a recording holds once read, the recordings it refuses and
// the line it names for each, and how a call is held against its record.
#include "../replay.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "../message_text.h"
#include "refusal_told.h"

namespace {

using simcore::replay::Call;
using simcore::replay::Loaded;
using simcore::replay::Match;
using simcore::replay::Outcome;
using simcore::replay::Player;
using simcore::replay::Value;

const std::string header = "instrument-recording 1 driver=\"libAqDrv4.so\"\n";

// Gives each text the same made-up path, which the reader puts before its errors. No list of
// functions is passed, so any well-formed function name is taken, such as the short "f" used
// below.
Loaded parse(const std::string& text) { return simcore::replay::parse(text, "dir/r.rec"); }

TEST(RecordingReader, ReadsEachCallWithItsStatusTimeInputsAndOutputs) {
    Loaded loaded = parse(header +
                          "1 AcqrsD1_InitWithOptions status=0 ns=1500 in resourceName=\"PCI::INSTR0\" idQuery=0 "
                          "options=\"a \\\"b\\\" \\\\ \\x09\" out instrument=1\n"
                          "2 AcqrsD1_readData status=-1074118639 ns=0 in instrument=1 reserved2=-0 out "
                          "rawData=hex:00ff7F segDesc=null vGain=nan\n"
                          "3 AcqrsD1_closeAll status=0 ns=7 in out\n");
    ASSERT_TRUE(loaded.recording) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    const auto& recording = *loaded.recording;
    EXPECT_EQ(recording.driver, "libAqDrv4.so");
    // The header and three calls make four lines.
    EXPECT_EQ(recording.last_line, 4);
    ASSERT_EQ(recording.calls.size(), 3u);

    const Call& init = recording.calls[0];
    EXPECT_EQ(init.line, 2);
    EXPECT_EQ(init.function, "AcqrsD1_InitWithOptions");
    EXPECT_EQ(init.status, 0);
    EXPECT_EQ(init.ns, 1500);
    ASSERT_EQ(init.inputs.size(), 3u);
    ASSERT_NE(init.input("options"), nullptr);
    EXPECT_EQ(init.input("options")->kind, Value::Kind::text);
    EXPECT_EQ(init.input("options")->data, "a \"b\" \\ \t");
    // The inputs are also kept as they were written, escapes included, while data holds the
    // decoded bytes. A divergence quotes this text as the expected call.
    EXPECT_EQ(init.inputs_text, "resourceName=\"PCI::INSTR0\" idQuery=0 options=\"a \\\"b\\\" \\\\ \\x09\"");
    ASSERT_NE(init.output("instrument"), nullptr);
    // Inputs and outputs are looked up apart: instrument is only an output of this call.
    EXPECT_EQ(init.input("instrument"), nullptr);

    const Call& read = recording.calls[1];
    // A status is written as a signed number: -1074118639 is 0xBFFA4011 taken as 32 bits, since
    // 4294967296 - 1074118639 = 3220848657.
    EXPECT_EQ(read.status, static_cast<ViStatus>(0xBFFA4011u));
    EXPECT_EQ(read.output("rawData")->kind, Value::Kind::bytes);
    // The length is given because the first byte is a NUL, which would otherwise end the string at
    // once.
    EXPECT_EQ(read.output("rawData")->data, std::string("\x00\xff\x7f", 3));
    EXPECT_EQ(read.output("segDesc")->kind, Value::Kind::word);
    // The recording has 00ff7F; written() gives the digits back in lower case, so its text can
    // differ from the file's although the bytes are the same.
    EXPECT_EQ(simcore::replay::written(*read.output("rawData")), "hex:00ff7f");
    double real = 0;
    EXPECT_TRUE(simcore::replay::real_of(*read.output("vGain"), real));
    EXPECT_TRUE(std::isnan(real));
    EXPECT_TRUE(simcore::replay::real_of(*read.input("reserved2"), real));
    // -0 equals 0 in a comparison, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(real == 0.0 && std::signbit(real));

    EXPECT_TRUE(recording.calls[2].inputs.empty());
    EXPECT_TRUE(recording.calls[2].outputs.empty());
    EXPECT_EQ(recording.calls[2].inputs_text, "");

    // The longest time a call may have taken: a day.
    Loaded longest = parse(header + "1 f status=0 ns=86400000000000 in out\n");
    // A day is 24 * 3600 s = 86400 s, or 86400000000000 ns. That value itself is still taken; one
    // more is refused in the table of refusals further down.
    ASSERT_TRUE(longest.recording) << longest.error;
    EXPECT_EQ(longest.recording->calls[0].ns, 86400000000000);
}

TEST(RecordingReader, TakesAHeaderAloneAndLineEndsOfWindows) {
    Loaded empty = parse(header);
    ASSERT_TRUE(empty.recording) << empty.error;
    EXPECT_TRUE(empty.recording->calls.empty());
    // The carriage return belongs to the line end. If it stayed on the line, the header's closing
    // quote and the last "out" would each be followed by a stray byte.
    Loaded crlf = parse("instrument-recording 1 driver=\"VISA32.dll\"\r\n1 viClose status=0 ns=1 in vi=3 out\r\n");
    ASSERT_TRUE(crlf.recording) << crlf.error;
    EXPECT_EQ(crlf.recording->driver, "VISA32.dll");
    EXPECT_EQ(crlf.recording->calls.at(0).input("vi")->data, "3");
}

TEST(RecordingReader, RefusesWhatIsNotAWholeValidRecordingNamingTheLine) {
    const std::string ok = "1 f status=0 ns=1 in a=1 out b=2\n";
    // Each text has one fault, and the error must name its line and, for a bad value, its field. A
    // last line without a line end counts as cut off even if its fields are complete. Numbers have
    // two kinds of refusal: status=3000000000 exceeds a signed 32-bit value and
    // ns=9223372036854775808 a signed 64-bit one, so neither is read as a number, while
    // ns=9223372036854775807 is read and then refused as more than a day.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "dir/r.rec:1: an empty file, not an instrument recording"},
        {"instrument-recording 1 driver=\"x\"", "dir/r.rec:1: the line does not end: the recording is cut off"},
        {header + ok + "2 f status=0 ns=1 in out", "dir/r.rec:3: the line does not end: the recording is cut off"},
        {header + "1 f status=0 ns=1 in a=\"cut\n", "dir/r.rec:2: a: a quoted text that does not end"},
        {"instrument-recording 2 driver=\"x\"\n" + ok,
         "dir/r.rec:1: a recording of format version 2, which this driver does not read (it reads version 1)"},
        {"instrument-recording one driver=\"x\"\n", "dir/r.rec:1: the format version \"one\" is not a number"},
        {"a bench file\n", "dir/r.rec:1: not an instrument recording: its first line begins with \"instrument-recording\""},
        {"instrument-recording 1 driver=x\n", "dir/r.rec:1: the header ends in driver=\"<file name>\""},
        {header + ok + "2 f ns=1 in out\n", "dir/r.rec:3: no status=<number> after the function"},
        {header + "1 f status=3000000000 ns=1 in out\n", "dir/r.rec:2: no status=<number> after the function"},
        {header + "1 f status=0 in out\n", "dir/r.rec:2: no ns=<time taken> after the status"},
        {header + "1 f status=0 ns=-5 in out\n", "dir/r.rec:2: no ns=<time taken> after the status"},
        {header + "1 f status=0 ns=100000000000000000 in out\n",
         "dir/r.rec:2: ns=100000000000000000: a call that took more than a day (86400000000000 ns)"},
        {header + ok + "2 f status=0 ns=9223372036854775807 in out\n",
         "dir/r.rec:3: ns=9223372036854775807: a call that took more than a day (86400000000000 ns)"},
        {header + "1 f status=0 ns=86400000000001 in out\n",
         "dir/r.rec:2: ns=86400000000001: a call that took more than a day (86400000000000 ns)"},
        {header + "1 f status=0 ns=9223372036854775808 in out\n", "dir/r.rec:2: no ns=<time taken> after the status"},
        {header + "1 f status=0 ns=1 out\n", "dir/r.rec:2: no \"in\" after the time taken"},
        {header + "1 f status=0 ns=1 in a=1\n", "dir/r.rec:2: no \"out\" after the inputs"},
        {header + "f status=0 ns=1 in out\n", "dir/r.rec:2: a call's line begins with its number"},
        {header + "2 f status=0 ns=1 in out\n", "dir/r.rec:2: call 2 where call 1 comes next"},
        {header + ok + ok, "dir/r.rec:3: call 1 where call 2 comes next"},
        {header + "1 f-g status=0 ns=1 in out\n", "dir/r.rec:2: \"f-g\" is not a function's name"},
        {header + "1 f status=0 ns=1 in a=\"\\q\" out\n",
         "dir/r.rec:2: a: an escape that is not \\\", \\\\ or \\x and two hex digits"},
        {header + "1 f status=0 ns=1 in a=\"\\x4\" out\n",
         "dir/r.rec:2: a: an escape that is not \\\", \\\\ or \\x and two hex digits"},
        {header + "1 f status=0 ns=1 in a=\"\x01\" out\n",
         "dir/r.rec:2: a: a byte that is not printable ASCII in a quoted text"},
        {header + "1 f status=0 ns=1 in a=\"x\"y out\n", "dir/r.rec:2: a: no space after a quoted text"},
        {header + "1 f status=0 ns=1 in out a=hex:abc\n", "dir/r.rec:2: a: an odd number of hex digits"},
        {header + "1 f status=0 ns=1 in out a=hex:0g\n", "dir/r.rec:2: a: a byte that is not two hex digits"},
        {header + "1 f status=0 ns=1 in a=12x out\n", "dir/r.rec:2: a: \"12x\" is not a value"},
        {header + "1 f status=0 ns=1 in a= out\n", "dir/r.rec:2: a: no value"},
        {header + "1 f status=0 ns=1 in junk out\n", "dir/r.rec:2: a field that is not name=value"},
        {header + "1 f status=0 ns=1 in a=1  b=2 out\n", "dir/r.rec:2: a field that is not name=value"},
        {header + "1 f status=0 ns=1 in a=1 a=2 out\n", "dir/r.rec:2: a: given twice"},
        {header + ok + "\n", "dir/r.rec:3: a call's line begins with its number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Loaded loaded = parse(c.text);
        // A refusal gives no partial recording: the valid calls before the fault are not handed
        // out either.
        EXPECT_FALSE(loaded.recording);
        EXPECT_EQ(loaded.error, c.error);
    }
}

TEST(RecordingReader, TakesTheSameNameAsInputAndOutputAndOnlyTheDriversFunctions) {
    // Names must be unique among the inputs and among the outputs, but the same name may stand
    // once on each side.
    Loaded both = parse(header + "1 f status=0 ns=1 in reserved2=1 out reserved2=2\n");
    ASSERT_TRUE(both.recording) << both.error;
    EXPECT_EQ(both.recording->calls[0].output("reserved2")->data, "2");
    Loaded other = simcore::replay::parse(header + "1 f status=0 ns=1 in out\n2 viClose status=0 ns=1 in out\n",
                                            "r.rec", {"f", "g"});
    EXPECT_EQ(other.error, "r.rec:3: viClose is not a function of this driver");
}

TEST(RecordingReader, ARecordingThatCannotBeReadIsRefusedAtLineZero) {
    Loaded loaded = simcore::replay::load_file("no such folder/r.rec");
    EXPECT_FALSE(loaded.recording);
    EXPECT_EQ(loaded.error, "no such folder/r.rec:0: the recording cannot be read");
}

TEST(RecordingReader, NumbersAsIntegersAndReals) {
    // Builds a number as the reader would hand it on, with its text not yet converted. The
    // conversion, and with it the check of the range, happens only in integer_of() and real_of().
    auto number = [](const char* text) {
        Value value;
        value.kind = Value::Kind::number;
        value.data = text;
        return value;
    };
    long long integer = 0;
    double real = 0;
    EXPECT_TRUE(simcore::replay::integer_of(number("-9223372036854775808"), integer));
    // The lowest 64-bit value is taken, while its positive counterpart 9223372036854775808 is one
    // above the highest and must be refused, not wrapped round or cut to the limit.
    EXPECT_EQ(integer, INT64_MIN);
    EXPECT_FALSE(simcore::replay::integer_of(number("9223372036854775808"), integer));
    EXPECT_FALSE(simcore::replay::integer_of(number("0.5"), integer));
    EXPECT_TRUE(simcore::replay::real_of(number("0.10000000000000001"), real));
    // Seventeen significant digits are enough to name one double exactly, so the longer text reads
    // back as the same value as 0.1.
    EXPECT_EQ(real, 0.1);
    EXPECT_TRUE(simcore::replay::real_of(number("-inf"), real));
    EXPECT_TRUE(std::isinf(real) && real < 0);
    // The kind is left as a new Value has it; with "null" as its text it must not pass for an
    // integer.
    Value word;
    word.data = "null";
    EXPECT_FALSE(simcore::replay::integer_of(word, integer));
}

// What the file says reaches the message escaped as the recording itself escapes a text, and cut: a NUL in a
// token neither cuts the message nor a terminal's colour code reaches the screen.
TEST(RecordingReader, EveryRefusalIsOneLineWithTheFilesBytesEscaped) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"a NUL in a token", header + "1 f status=0 ns=1 in a=x" + std::string(1, '\0') + "y out\n",
         "dir/r.rec:2: a: \"x\\x00y\" is not a value"},
        {"a carriage return in a token", header + "1 f status=0 ns=1 in a=x\ry out\n",
         "dir/r.rec:2: a: \"x\\x0dy\" is not a value"},
        {"a colour code in a function's name", header + "1 f\x1b[31m status=0 ns=1 in out\n",
         "dir/r.rec:2: \"f\\x1b[31m\" is not a function's name"},
        {"a quote and a backslash", header + "1 f status=0 ns=1 in a=\\\"q out\n",
         "dir/r.rec:2: a: \"\\\\\\\"q\" is not a value"},
        {"a long token", header + "1 f status=0 ns=1 in a=" + std::string(100, 'b') + "X out\n",
         "dir/r.rec:2: a: \"" + std::string(64, 'b') + "\"... is not a value"},
        {"a NUL in the version", "instrument-recording 1" + std::string(1, '\0') + " driver=\"x\"\n",
         "dir/r.rec:1: the format version \"1\\x00\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = parse(c.text);
        EXPECT_FALSE(loaded.recording);
        EXPECT_EQ(loaded.error, c.error);
        EXPECT_TRUE(simtest::one_printable_line(loaded.error));
    }
    // The file's name, and what the environment says, the same way.
    EXPECT_EQ(simcore::replay::parse("", "lab\nr.rec").error, "lab\\x0ar.rec:1: an empty file, not an instrument recording");
    std::string path = testing::TempDir() + "replay_timing_escaped.rec";
    // A header alone is a valid recording, so the only thing left to refuse is the timing below.
    std::ofstream(path) << header;
    setenv("INSTRUMENT_REPLAY", path.c_str(), 1);
    setenv("INSTRUMENT_REPLAY_TIMING", "\x1b[2J", 1);
    EXPECT_EQ(simcore::replay::from_environment({}).error,
              path + ":0: INSTRUMENT_REPLAY_TIMING is \"\\x1b[2J\", neither \"full\" nor \"recorded\"");
    // The environment belongs to the whole process: a variable left set would reach the tests that
    // run after this one.
    unsetenv("INSTRUMENT_REPLAY_TIMING");
    unsetenv("INSTRUMENT_REPLAY");
    remove(path.c_str());
}

// A token but hex: bytes is at most max_token_bytes long, its quotes included; hex: bytes and the line at most
// max_line_bytes. Each limit is held exactly: at it the recording goes on (to the fault after it), a byte
// beyond and the recording is refused.
TEST(RecordingReader, ALineAndATokenAreReadUpToTheirLimits) {
    const size_t token = simcore::replay::max_token_bytes;
    const std::string too_long = "a token longer than 1048576 bytes (1 MiB)";
    // A quoted text counts its two quotes, so token - 2 letters are at the limit and token - 1 are
    // beyond it. An empty error means that the whole line is read. The hex: case has 2 * token
    // digits, twice what a word may have, and is still taken. An overlong name is refused without
    // being quoted, as there is no usable name to put before the message.
    struct Case {
        const char* what;
        std::string line;
        std::string error;
    } cases[] = {
        {"a quoted text at the limit", "in a=\"" + std::string(token - 2, 'q') + "\" out", ""},
        {"a quoted text beyond", "in a=\"" + std::string(token - 1, 'q') + "\" out", "a: " + too_long},
        {"a word at the limit", "in a=" + std::string(token, 'w') + " out", ""},
        {"a word beyond", "in a=" + std::string(token + 1, 'w') + " out", "a: " + too_long},
        {"a number beyond", "in a=" + std::string(token + 1, '1') + " out", "a: " + too_long},
        {"a name beyond", "in " + std::string(token + 1, 'n') + "=1 out", too_long},
        {"hex: bytes beyond", "in out a=hex:" + std::string(2 * token, 'f'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = parse(header + "1 f status=0 ns=1 " + c.line + "\n");
        EXPECT_EQ(loaded.error, c.error.empty() ? "" : "dir/r.rec:2: " + c.error);
    }
    // The limit holds for a function's name as well as for the fields.
    Loaded function = parse(header + "1 " + std::string(token + 1, 'f') + " status=0 ns=1 in out\n");
    EXPECT_EQ(function.error, "dir/r.rec:2: " + too_long);

    // A line of max_line_bytes whose hex: bytes go wrong at once: read on to its fault. One byte more: refused
    // by its length, before a byte of it is taken apart.
    const size_t line = simcore::replay::max_line_bytes;
    // ns=12 rather than ns=1 makes this start 32 characters long. The line limit is even too, so
    // an even number of digits follows in a line at the limit; with an odd number the refusal
    // could be for that instead of for the bad digits.
    const std::string start = "1 f status=0 ns=12 in out a=hex:";  // of an even length: so are the hex digits
    // line + 1 - start.size() letters bring the line to one byte beyond the limit, its line end
    // not counted.
    std::string text = header + start + std::string(line + 1 - start.size(), 'z') + "\n";
    EXPECT_EQ(parse(text).error, "dir/r.rec:2: the line is longer than 268435456 bytes (256 MiB)");
    // Takes away the last 'z', the character before the line end, which leaves a line of exactly
    // the limit. The text is changed in place because a second copy would take another 256 MiB.
    text.erase(text.size() - 2, 1);
    EXPECT_EQ(parse(text).error, "dir/r.rec:2: a: a byte that is not two hex digits");
}

// Many fields to a line (a recording of a call with 100,000 of them) are read whole, each name once: a name
// given twice is found among the few fields of a call and among very many.
TEST(RecordingReader, ALineOfManyFieldsIsReadWhole) {
    std::string fields;
    // The value of each field repeats the number in its name, so a lookup that lands on the wrong
    // field shows at once.
    for (int i = 0; i < 100000; ++i) fields += " f" + std::to_string(i) + "=" + std::to_string(i);
    Loaded many = parse(header + "1 f status=0 ns=1 in" + fields + " out" + fields + "\n");
    ASSERT_TRUE(many.recording) << many.error;
    ASSERT_EQ(many.recording->calls[0].inputs.size(), 100000u);
    EXPECT_EQ(many.recording->calls[0].outputs.size(), 100000u);
    EXPECT_EQ(many.recording->calls[0].inputs[99999].name, "f99999");
    EXPECT_EQ(many.recording->calls[0].output("f77777")->data, "77777");
    // The repeated f3 comes after 100000 other fields, so it has to be found far from its first
    // place; the next case does the same with only five fields before it.
    EXPECT_EQ(parse(header + "1 f status=0 ns=1 in" + fields + " f3=0 out\n").error, "dir/r.rec:2: f3: given twice");
    EXPECT_EQ(parse(header + "1 f status=0 ns=1 in f0=0 f1=1 f2=2 f3=3 f4=4 f3=0 out\n").error,
              "dir/r.rec:2: f3: given twice");
}

// The file is looked at before it is opened: only a regular file is read, one of at most the limit, a piece at a
// time; a line goes on across pieces as it does within one.
TEST(RecordingReader, OnlyARegularFileOfAtMostTheLimitIsReadAPieceAtATime) {
    // mkdtemp writes the name it has chosen over the six X's, so it needs an array that can be
    // changed, not a literal.
    char folder_template[] = "recording_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string fifo = folder + "/fifo.rec";
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // so here, so a reader that opened the file before looking at its kind would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse files, of one byte beyond the limit, and at the limit: a header, then zeros.
    const std::string beyond = folder + "/beyond.rec";
    const std::string at_limit = folder + "/at-limit.rec";
    for (const std::string& path : {beyond, at_limit}) {
        std::ofstream(path, std::ios::binary) << header;
        // The two files differ by one byte: the limit itself is still taken by its size, one more
        // is refused.
        off_t size = static_cast<off_t>(simcore::replay::max_recording_bytes) + (path == beyond ? 1 : 0);
        // truncate() lengthens the file with zeros that need not take up space on a disk that
        // supports sparse files, so the gigabyte is not written out.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
    }
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {folder, folder + ":0: the recording is a folder, not a regular file"},
        {fifo, fifo + ":0: the recording is a named pipe, not a regular file"},
        {"/dev/zero", "/dev/zero:0: the recording is a device, not a regular file"},
        {beyond, beyond + ":0: the recording is larger than 1073741824 bytes (1 GiB)"},
        // Taken by its size, read until its second line is longer than a line may be.
        {at_limit, at_limit + ":2: the line is longer than 268435456 bytes (256 MiB)"},
    };
    for (const Case& c : cases) {
        Loaded loaded = simcore::replay::load_file(c.path);
        EXPECT_FALSE(loaded.recording);
        EXPECT_EQ(loaded.error, c.error);
    }
    // A long line across many pieces, with Windows line ends, and many short lines across the pieces' ends.
    const std::string pieces = folder + "/pieces.rec";
    std::string bytes;
    // 3 << 20 is 3145728 bytes. Since 7 is odd, i * 7 runs through all 256 byte values before it
    // repeats, so NUL, line end and carriage return are among the recorded bytes, and a byte lost
    // or shifted between two pieces changes the result.
    for (int i = 0; i < 3 << 20; ++i) bytes += static_cast<char>(i * 7);
    std::string text = "instrument-recording 1 driver=\"VISA32.dll\"\r\n1 viScanf status=0 ns=1 in out t0=hex:";
    static const char digits[] = "0123456789abcdef";
    // The bytes are taken as unsigned char so that c >> 4 lies in 0 to 15; a negative char would
    // give an index before the start of digits.
    for (unsigned char c : bytes) text += std::string{digits[c >> 4], digits[c & 15]};
    text += "\r\n";
    // The numbers 2 to 19999 give 19998 calls, with the long first one 19999, and with the header
    // 20000 lines. These lines end in a plain \n after two that end in \r\n, so both kinds are
    // taken in one file.
    for (int i = 2; i < 20000; ++i) text += std::to_string(i) + " viClose status=0 ns=1 in vi=" + std::to_string(i) + " out\n";
    std::ofstream(pieces, std::ios::binary) << text;
    Loaded loaded = simcore::replay::load_file(pieces);
    ASSERT_TRUE(loaded.recording) << loaded.error;
    ASSERT_EQ(loaded.recording->calls.size(), 19999u);
    EXPECT_EQ(loaded.recording->calls[0].output("t0")->data, bytes);
    EXPECT_EQ(loaded.recording->calls[19998].input("vi")->data, "19999");
    EXPECT_EQ(loaded.recording->last_line, 20000);
    // rmdir() removes only an empty folder, so the files in it go first.
    for (const std::string& path : {fifo, beyond, at_limit, pieces}) remove(path.c_str());
    rmdir(folder.c_str());
}

// A player over text, as a driver holds one.
Player player_of(const std::string& text, bool timed = false) {
    Loaded loaded = parse(header + text);
    EXPECT_TRUE(loaded.recording) << loaded.error;
    // A refused text has already failed the check above. The empty recording then stands in,
    // because reading a value out of an empty optional is undefined; ASSERT_TRUE cannot be used to
    // leave early, since it returns nothing and this function returns a Player.
    return Player(loaded.recording ? std::move(*loaded.recording) : simcore::replay::Recording{}, timed);
}

// Two calls for the player to follow. The first has an output in each form that a call can take: a
// number, a text, bytes, a real, a place that was left unread and one that was null. Its status is
// not zero, so a test can tell that it comes from the record.
const char* const read_call =
    "1 read status=1073741824 ns=5 in instrument=1 channel=1 scale=0.5 item=\"Bits\" out count=300 "
    "name=\"DC440\" data=hex:0102 level=-0.25 left=unread none=null\n"
    "2 close status=0 ns=1 in instrument=1 out\n";

// The caller's side of the recorded read. The inputs start out equal to those in read_call, so a
// test changes just the one it wants to differ. The outputs start with values that the recording
// does not have (0, "old", 9, 77), which makes it visible whether a place was written or left
// alone.
struct ReadCall {
    ViSession instrument = 1;
    ViInt32 channel = 1;
    double scale = 0.5;
    const char* item = "Bits";
    ViInt32 count = 0;
    char name[256] = "old";
    unsigned char data[4] = {9, 9, 9, 9};
    // Kept apart from the array's real size so that a test can claim less room than there is.
    size_t room = sizeof data;
    double level = 0;
    ViInt32 left = 77;
    ViInt32* none = nullptr;

    // Names each input with the value given and each output with the place to fill. A match must
    // leave nothing over: the names together are exactly the fields of the recorded call, and the
    // outputs are filled only if the whole call agrees.
    void fields(Match& match) {
        match.integer("instrument", instrument).integer("channel", channel).real("scale", scale).text("item", item);
        match.out_integer("count", &count).out_text("name", name, sizeof name).out_bytes("data", data, room);
        match.out_real("level", &level).out_integer("left", &left).out_integer("none", none);
    }
    Outcome play(Player& player) {
        // The second argument is the call as a failure is to show it when there is no record to
        // compare fields with: another function was recorded, or the recording has ended. The
        // fields themselves reach the player only through fields().
        return player.play("read", "read instrument=1 channel=" + std::to_string(channel),
                           [this](Match& match) { fields(match); });
    }
};

TEST(Player, AMatchingCallGetsTheRecordedStatusAndOutputs) {
    Player player = player_of(read_call);
    ReadCall call;
    Outcome outcome = call.play(player);
    ASSERT_TRUE(outcome.played) << outcome.failure;
    // 1073741824 is the status in the record; the player hands it on as it is, a status other than
    // zero being no failure to play.
    EXPECT_EQ(outcome.status, 1073741824);
    EXPECT_EQ(call.count, 300);
    EXPECT_STREQ(call.name, "DC440");
    EXPECT_EQ(call.data[0], 1);
    EXPECT_EQ(call.data[1], 2);
    EXPECT_EQ(call.data[2], 9);  // beyond the recorded bytes: as it was
    EXPECT_EQ(call.level, -0.25);
    EXPECT_EQ(call.left, 77);  // unread: as it was
    EXPECT_EQ(player.played(), 1u);
    // The player has moved on by itself: this call is held against the second record.
    Outcome close = player.play("close", "close", [](Match& match) { match.integer("instrument", 1); });
    EXPECT_TRUE(close.played) << close.failure;
}

TEST(Player, ACallThatDoesNotMatchItsRecordFailsSayingWhereAndWhatWasExpectedAndWritesNothing) {
    const std::string expected = "; expected read instrument=1 channel=1 scale=0.5 item=\"Bits\"";
    // Each change makes one field differ. 0.5000000000000001 is the next double above 0.5, and it
    // is shown with 17 digits so that the two do not look alike. The outputs are compared too:
    // data offers 1 byte where 2 were recorded, and none gives a place where the record has null,
    // so filling it in silence would hide that the caller now asks for more.
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*change)(ReadCall&);
        std::string failure;
    } cases[] = {
        {"another channel", [](ReadCall& c) { c.channel = 2; },
         "r.rec:2: replay diverged at call 1: channel=2 where the recording has 1" + expected},
        {"another real", [](ReadCall& c) { c.scale = 0.5000000000000001; },
         "r.rec:2: replay diverged at call 1: scale=0.50000000000000011 where the recording has 0.5" + expected},
        {"another text", [](ReadCall& c) { c.item = "bits"; },
         "r.rec:2: replay diverged at call 1: item=\"bits\" where the recording has \"Bits\"" + expected},
        {"a null text", [](ReadCall& c) { c.item = nullptr; },
         "r.rec:2: replay diverged at call 1: item=null where the recording has \"Bits\"" + expected},
        {"less room", [](ReadCall& c) { c.room = 1; },
         "r.rec:2: replay diverged at call 1: data has room for 1 bytes, where the recording has 2" + expected},
        {"a place where none was given", [](ReadCall& c) { c.none = &c.left; },
         "r.rec:2: replay diverged at call 1: none has a place, where the recorded call gave none" + expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player = player_of(read_call);
        ReadCall call;
        c.change(call);
        Outcome outcome = call.play(player);
        EXPECT_FALSE(outcome.played);
        EXPECT_EQ(outcome.failure, c.failure);
        // The outputs before the field that differs are not written either.
        EXPECT_EQ(call.count, 0);
        EXPECT_STREQ(call.name, "old");
        // A call that diverges is not counted as played.
        EXPECT_EQ(player.played(), 0u);
    }
}

// A recorded real matches only the same double: its sign (a zero's too) and its last bit count, and a NaN
// matches a NaN.
TEST(Player, ARealMatchesOnlyTheSameDoubleItsSignIncluded) {
    // The doubles are chosen where a looser comparison would let them pass: the two zeros are
    // equal to ==, 0.1 + 0.2 and 0.3 differ only in the last bits, and the smallest number above
    // zero and the largest finite one stand next to 0 and infinity. NaN is the opposite case, as
    // it is not equal even to itself and needs a rule of its own to match.
    struct Case {
        const char* recorded;
        double given;
        const char* failure;  // empty: the call matches
    } cases[] = {
        {"-0", 0.0, "scale=0 where the recording has -0"},
        {"0", -0.0, "scale=-0 where the recording has 0"},
        {"-0", -0.0, ""},
        {"0", 0.0, ""},
        {"0.30000000000000004", 0.3, "scale=0.29999999999999999 where the recording has 0.30000000000000004"},
        {"0.30000000000000004", 0.1 + 0.2, ""},
        {"4.9406564584124654e-324", 0.0, "scale=0 where the recording has 4.9406564584124654e-324"},
        {"1.7976931348623157e+308", INFINITY, "scale=inf where the recording has 1.7976931348623157e+308"},
        {"nan", 1.0, "scale=1 where the recording has nan"},
        {"1", NAN, "scale=nan where the recording has 1"},
        {"nan", NAN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        // The recorded number goes into the text as it stands, and the failure quotes it in that
        // same form, while the given value is written out afresh.
        Player player = player_of(std::string("1 f status=0 ns=1 in scale=") + c.recorded + " out\n");
        Outcome outcome = player.play("f", "f", [&](Match& m) { m.real("scale", c.given); });
        // An empty failure in the table stands for a call that plays, so both results are checked
        // from one column.
        EXPECT_EQ(outcome.played, *c.failure == '\0');
        EXPECT_EQ(outcome.failure, *c.failure == '\0' ? ""
                                                       : "r.rec:2: replay diverged at call 1: " + std::string(c.failure) +
                                                             "; expected f scale=" + c.recorded);
    }
}

// A field that the recording has and the call does not take (an output of another read, an input that the
// call no longer has) is a divergence too, not a field left aside.
TEST(Player, ARecordedFieldThatTheCallDoesNotTakeDiverges) {
    // Puts one change into read_call. The text to replace must occur in it: otherwise find() gives
    // npos and replace() throws. The first occurrence is the one changed, and the \n after
    // none=null ties that change to the end of the first line.
    auto changed = [](const std::string& from, const std::string& to) {
        std::string text = read_call;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string expected = "; expected read instrument=1 channel=1 scale=0.5 item=\"Bits\"";
    // An extra input appears in the expected text (gain=2) because that text is the record's
    // inputs; an extra output does not. In the last case the call does take a channel, but as an
    // input, which must not count for the output of the same name.
    struct Case {
        const char* name;
        std::string recording;
        std::string failure;
    } cases[] = {
        {"an output more", changed(" none=null\n", " none=null spare=7\n"),
         "r.rec:2: replay diverged at call 1: the recorded call has an output spare, which this call does not take" +
             expected},
        {"an input more", changed(" item=\"Bits\" out", " item=\"Bits\" gain=2 out"),
         "r.rec:2: replay diverged at call 1: the recorded call has an input gain, which this call does not take" +
             expected + " gain=2"},
        {"an output named as an input", changed(" none=null\n", " none=null channel=1\n"),
         "r.rec:2: replay diverged at call 1: the recorded call has an output channel, which this call does not take" +
             expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player = player_of(c.recording);
        ReadCall call;
        Outcome outcome = call.play(player);
        EXPECT_FALSE(outcome.played);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(call.count, 0);
        EXPECT_EQ(player.played(), 0u);
    }
    // A field named twice is still one field: the one left aside is found all the same.
    Player twice = player_of("1 f status=0 ns=1 in a=1 b=2 out\n");
    // Two fields are asked for and two are recorded, so comparing the numbers alone would find 2 =
    // 2 and miss that b was never taken.
    Outcome outcome = twice.play("f", "f", [](Match& m) { m.integer("a", 1).integer("a", 1); });
    EXPECT_EQ(outcome.failure,
              "r.rec:2: replay diverged at call 1: the recorded call has an input b, which this call does not take; "
              "expected f a=1 b=2");
}

TEST(Player, AnotherFunctionOrACallBeyondTheEndDiverges) {
    Player player = player_of(read_call);
    // The function is compared before the fields: the failure speaks of the function, although
    // this call names none of the recorded fields either.
    Outcome other = player.play("close", "close instrument=1", [](Match&) {});
    EXPECT_EQ(other.failure,
              "r.rec:2: replay diverged at call 1: close instrument=1 is not the recorded function; expected read "
              "instrument=1 channel=1 scale=0.5 item=\"Bits\"");
    Player short_one = player_of("1 close status=0 ns=1 in instrument=1 out\n");
    // The text for failures may be empty here, since this call matches and it is not needed.
    EXPECT_TRUE(short_one.play("close", "", [](Match& m) { m.integer("instrument", 1); }).played);
    Outcome beyond = short_one.play("close", "close instrument=1", [](Match& m) { m.integer("instrument", 1); });
    EXPECT_FALSE(beyond.played);
    EXPECT_EQ(beyond.failure, "r.rec:2: replay diverged at call 2, after the last recorded call: close instrument=1");
}

// A recording's name from the environment reaches a divergence with its bytes escaped: one printable line.
TEST(Player, TheRecordingsNameInADivergenceIsEscaped) {
    Loaded loaded = simcore::replay::parse(header + "1 close status=0 ns=1 in instrument=1 out\n",
                                             "lab/r\n\x1b[0m.rec");
    ASSERT_TRUE(loaded.recording) << loaded.error;
    Player player(std::move(*loaded.recording), false);
    Outcome other = player.play("read", "read instrument=1", [](Match&) {});
    // Only the last part of the path is shown, so "lab/" is gone. The escaped name takes 16
    // characters, as the line end and the escape byte become four each, and the 48th character is
    // the "r" that begins the text of the call.
    EXPECT_EQ(other.failure.substr(0, 48), "r\\x0a\\x1b[0m.rec:2: replay diverged at call 1: r");
}

TEST(Player, ARecordThatCannotFillItsOutputIsAFailureAsWell) {
    // 4294967296 is 2 to the power of 32 and cannot be held by a 32-bit output; cut down to 32
    // bits it would become 0 and look like a proper count.
    Player player = player_of("1 f status=0 ns=1 in out count=4294967296 name=\"" + std::string(300, 'n') + "\"\n");
    ViInt32 count = 0;
    // name is not taken by this call either, but the failure reported is the one for count, the
    // value that does not fit.
    Outcome outcome = player.play("f", "f", [&](Match& m) { m.out_integer("count", &count); });
    EXPECT_EQ(outcome.failure,
              "r.rec:2: replay diverged at call 1: the recorded count=4294967296 is not a value of that output; "
              "expected f");
    Player text = player_of("1 f status=0 ns=1 in out name=\"" + std::string(300, 'n') + "\"\n");
    char name[256];
    // 300 letters do not fit the 256 bytes. The text is not cut to fit, since the caller would
    // then get something that was never recorded.
    outcome = text.play("f", "f", [&](Match& m) { m.out_text("name", name, sizeof name); });
    EXPECT_FALSE(outcome.played);
    EXPECT_NE(outcome.failure.find("the recorded name=\"nnnn"), std::string::npos) << outcome.failure;
    // The recorded text alone is longer than a failure may be, so the message is what gets
    // shortened.
    EXPECT_LE(outcome.failure.size(), 255u);
    Player missing = player_of("1 f status=0 ns=1 in out\n");
    // The reverse of a field left over: the call gives an input that the record does not have.
    // With no recorded inputs the expected call is just the function's name.
    outcome = missing.play("f", "f", [&](Match& m) { m.integer("instrument", 1); });
    EXPECT_EQ(outcome.failure, "r.rec:2: replay diverged at call 1: the recorded call has no input instrument; expected f");
}

TEST(Player, AText256BytesLongFillsItsBufferWithoutTerminator) {
    Player player = player_of("1 f status=0 ns=1 in out name=\"" + std::string(256, 'n') + "\" short=\"ab\"\n");
    char name[256];
    char short_name[8];
    // The filling of x's shows how far the player writes into the buffer.
    memset(short_name, 'x', sizeof short_name);
    Outcome outcome = player.play("f", "f", [&](Match& m) {
        m.out_text("name", name, sizeof name).out_text("short", short_name, sizeof short_name);
    });
    ASSERT_TRUE(outcome.played) << outcome.failure;
    // All 256 bytes are letters and no NUL follows, so the array must be read by its length; as a
    // C string it would be read past its end.
    EXPECT_EQ(std::string(name, 256), std::string(256, 'n'));
    // A shorter text gets its terminator and nothing more: the bytes are a, b, NUL and then an x
    // from the filling, so the rest of the buffer is not cleared.
    EXPECT_EQ(std::string(short_name, 4), std::string("ab\0x", 4));
}

TEST(Player, ALongExpectedCallIsShortenedToWhatAStatusTextHolds) {
    std::string inputs;
    // Forty fields make the expected call alone longer than the 255 characters that a failure may
    // have.
    for (int i = 0; i < 40; ++i) inputs += " field" + std::to_string(i) + "=" + std::to_string(i);
    Player player = player_of("1 f status=0 ns=1 in" + inputs + " out\n");
    Outcome outcome = player.play("f", "f", [](Match& m) { m.integer("field0", 1); });
    // 255 characters and a terminating NUL fill a buffer of 256 bytes exactly.
    EXPECT_EQ(outcome.failure.size(), 255u);
    // rfind() with position 0 looks only at the start, so a result of 0 means that the failure
    // begins with this text. The place and the differing field come first and therefore survive
    // the shortening; the expected call loses its end.
    EXPECT_EQ(outcome.failure.rfind("r.rec:2: replay diverged at call 1: field0=1 where the recording has 0; "
                                    "expected f field0=0 field1=1",
                                    0),
              0u)
        << outcome.failure;
    // The dots are part of the 255 characters: 252 of the message and 3 for them.
    EXPECT_EQ(outcome.failure.substr(252), "...");
}

// The recorded time taken, when asked; full speed otherwise (a recorded minute is not waited for).
TEST(Player, TakesTheRecordedTimeOnlyWhenTimed) {
    // Measures one play() with the steady clock, which does not jump when the system's time is
    // set. The player is built before the clock starts, so reading the recording is not counted.
    auto elapsed = [](bool timed, const char* ns) {
        Player player = player_of(std::string("1 f status=0 ns=") + ns + " in out\n", timed);
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(player.play("f", "f", [](Match&) {}).played);
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(elapsed(true, "150000000"), std::chrono::milliseconds(150));
    // A minute is recorded and half a minute allowed: waiting out the recorded time would break
    // the bound, while a slow machine stays far below it. The bound above is exact instead,
    // because a wait may last longer than asked but not shorter.
    EXPECT_LT(elapsed(false, "60000000000"), std::chrono::seconds(30));
}

TEST(Player, TheTimingComesFromTheEnvironment) {
    std::string path = testing::TempDir() + "replay_timing.rec";
    std::ofstream(path) << header << "1 f status=0 ns=1 in out\n";
    setenv("INSTRUMENT_REPLAY", path.c_str(), 1);
    // A null timing stands for a variable that is not set. Unset, empty and "full" all mean full
    // speed, "recorded" asks for the recorded times, and another word is refused. The errors leave
    // out the path, which is known only when the test runs.
    struct Case {
        const char* timing;
        bool timed;
        const char* error;
    } cases[] = {{nullptr, false, ""}, {"", false, ""}, {"full", false, ""}, {"recorded", true, ""},
                 {"slow", false, ":0: INSTRUMENT_REPLAY_TIMING is \"slow\", neither \"full\" nor \"recorded\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing == nullptr ? "unset" : c.timing);
        // setenv() needs a text, so the unset case has to remove the variable, and with it
        // whatever an earlier round or the surroundings had put there.
        if (c.timing == nullptr) {
            unsetenv("INSTRUMENT_REPLAY_TIMING");
        } else {
            setenv("INSTRUMENT_REPLAY_TIMING", c.timing, 1);
        }
        Loaded loaded = simcore::replay::from_environment({"f"});
        EXPECT_EQ(loaded.timed, c.timed);
        EXPECT_EQ(loaded.error, *c.error == '\0' ? "" : path + c.error);
        // The file is valid in each round, but a timing that is refused holds the recording back
        // as well, so a driver cannot go on at a speed nobody asked for.
        EXPECT_EQ(loaded.recording.has_value(), *c.error == '\0');
    }
    unsetenv("INSTRUMENT_REPLAY_TIMING");
    unsetenv("INSTRUMENT_REPLAY");
    // Without INSTRUMENT_REPLAY there is neither a recording nor an error. A caller must therefore
    // look at the error to tell a recording that was refused from one that was not asked for.
    EXPECT_FALSE(simcore::replay::from_environment({"f"}).recording);
    EXPECT_EQ(simcore::replay::from_environment({"f"}).error, "");
    remove(path.c_str());
}

}  // namespace
