// Writes the seed inputs of the corpora into the folder given (tests/fuzz/corpus): the instruments'
// real dialogues, the cases of IEEE 488.2 blocks (#10, #0, a length larger or smaller than the data, a
// newline in the data, no newline after it, reply headers on), the sizes and statuses at the edges of
// the digitizer read, and JVM failures.
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace {

using fuzz::Output;

// The seed functions pack their arguments into an Output in the order in which the matching
// harness reads them back, then hand the bytes to write(). Field order and width are therefore a
// contract with the harness: a byte added on one side alone shifts everything after it. Texts of
// varying length go out as chunks, except the last, which is the rest of the input, so nothing can
// follow it. main sets this folder before the first seed, because write() builds its paths from
// it.
std::filesystem::path root;

// Target and name together identify a seed: opening the stream truncates, so a second seed of the
// same name in one corpus replaces the first. Binary mode keeps newline bytes in block data
// untranslated.
void write(const std::string& target, const std::string& name, const Output& out) {
    std::filesystem::create_directories(root / target);
    std::ofstream file(root / target / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.bytes().data()), static_cast<std::streamsize>(out.bytes().size()));
}

// Building a std::string keeps zero bytes, at which a plain C string would end. Values above 0x7F
// wrap to the char with the same bits.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// injectFault ignores function values of 18 and more, so 0xFF leaves VISA undisturbed, whatever
// the status and nth bytes say.
const uint8_t no_fault = 0xFF;
// failJniOnce's selectors.
const uint8_t fail_new_array = 0, fail_elements = 4, fail_critical = 8, fail_string = 12;

// The TDS2012: flags, VISA fault (function, status, nth), JVM fault, channel, the three replies, the curve.
void tds2012Curve() {
    auto seed = [](const std::string& name, uint8_t flags, const std::string& length, const std::string& yoff,
                   const std::string& ymult, const std::string& curve, uint8_t function = no_fault, uint8_t status = 0,
                   uint8_t nth = 0, uint8_t jni = no_fault, uint8_t channel = 1) {
        Output out;
        out.u8(flags).u8(function).u8(status).u8(nth).u8(jni).u8(channel).chunk(length).chunk(yoff).chunk(ymult).rest(curve);
        write("tds2012_curve", name, out);
    };
    // The bits are those of Flags in the curve harness: 1 makes it call nativeConfigure, while 2,
    // 4, 8 and 16 keep the instrument's own length, YOFF, YMULT and curve. A reply whose bit is
    // set is not overridden, so its text stays empty in the seeds below.
    const uint8_t off = 1, own = 2 | 4 | 8 | 16;
    seed("instrument_dialogue", off | own, "", "", "", "");
    seed("instrument_dialogue_channel2", off | own, "", "", "", "", no_fault, 0, 0, no_fault, 2);
    seed("instrument_headers_on", own, "", "", "", "");
    seed("instrument_scales_given_curve", off | 2 | 4 | 8, "", "", "", "#15" + bytes({0, 1, 0x7F, 0x80, 0xFF}) + "\n");
    std::string sixteen = "#216";
    // Sixteen points 17 apart span the signed byte range: i = 0 gives -128 and i = 15 gives 127.
    for (int i = 0; i < 16; ++i) sixteen += static_cast<char>(i * 17 - 128);
    seed("instrument_format", off, "16\n", "0.0E+00\n", "4.0E-02\n", sixteen + "\n");
    // Points are signed bytes, so these five are 0, 1, 127, -128 and -1, and a multiplier of 0.5
    // makes them 0, 0.5, 63.5, -64 and -0.5.
    seed("five_points", off, "5\n", "0\n", "0.5\n", "#15" + bytes({0, 1, 0x7F, 0x80, 0xFF}) + "\n");
    // The offset is subtracted before scaling: 0x0A gives (10 - 10) * 2 = 0 and 0xF6 gives (-10 -
    // 10) * 2 = -40.
    seed("offset_and_scale", off, "2\n", "10\n", "2\n", "#12" + bytes({0x0A, 0xF6}) + "\n");
    seed("empty_block", off, "0\n", "0\n", "1\n", "#10\n");
    // A digit count of 0 announces no length, so the points start right after it and only the
    // record length of 3 says how many there are.
    seed("indefinite_block", off, "3\n", "0\n", "1\n", "#0abc\n");
    seed("length_larger_than_record", off, "3\n", "0\n", "1\n", "#15abcde\n");
    // The reference needs 3 header bytes and 5 points, 8 bytes in all. The reply has 7 even with
    // its newline, so no waveform is possible.
    seed("fewer_points_than_record", off, "5\n", "0\n", "1\n", "#13abc\n");
    seed("newline_in_data", off, "4\n", "0\n", "1\n", "#14a\nbc\n");
    seed("no_final_newline", off, "3\n", "0\n", "1\n", "#13abc");
    seed("reply_headers_on", off, ":HORIZONTAL:RECORDLENGTH 3\n", ":WFMPRE:YOFF 0\n", ":WFMPRE:YMULT 1\n", ":CURVE #13abc\n");
    seed("curve_header_on", off, "3\n", "0\n", "1\n", ":CURVE #13abc\n");
    seed("digit_count_not_digit", off, "3\n", "0\n", "1\n", "#x3abc\n");
    seed("length_not_digits", off, "3\n", "0\n", "1\n", "#2x3abc\n");
    seed("negative_record", off, "-1\n", "0\n", "1\n", "#10\n");
    // This is 2^20 + 1, a value that still fits 32 bits; the next seed's does not.
    seed("record_too_large", off, "1048577\n", "0\n", "1\n", "#10\n");
    seed("record_beyond_32_bits", off, "99999999999\n", "0\n", "1\n", "#10\n");
    seed("no_record_reply", off, "", "0\n", "1\n", "#10\n");
    seed("record_reply_blank", off, "\n", "0\n", "1\n", "#10\n");
    seed("offset_reply_blank", off, "2\n", "\n", "1\n", "#12ab\n");
    seed("multiplier_reply_blank", off, "2\n", "0\n", " \n", "#12ab\n");
    // 1e39 fits a double but lies above the largest float, about 3.4e38, and the harness's
    // reference narrows both numbers to float before scaling.
    seed("scale_overflow", off, "2\n", "1e39\n", "-1e39\n", "#12ab\n");
    // injectFault halves the function value to index its table: 8 is viScanf, 6 is viFlush and 0
    // is viSetAttribute. The statuses of these three seeds are VI_ERROR_TMO, VI_ERROR_IO and
    // VI_ERROR_INV_OBJECT.
    seed("scan_fails_in_data", off, "5\n", "0\n", "1\n", "#15abcde\n", 8, 0, 5);
    seed("flush_fails", off, "1\n", "0\n", "1\n", "#11a\n", 6, 1, 3);
    seed("attribute_refused", off, "1\n", "0\n", "1\n", "#11a\n", 0, 3, 0);
    seed("array_not_made", off, "3\n", "0\n", "1\n", "#13abc\n", no_fault, 0, 0, fail_new_array);
    seed("elements_not_lent", off, "3\n", "0\n", "1\n", "#13abc\n", no_fault, 0, 0, fail_elements);
}

// The MSO7104: flags, VISA fault, JVM fault, channel, the preamble, the data block.
void mso7104Waveform() {
    auto seed = [](const std::string& name, uint8_t flags, const std::string& preamble, const std::string& block,
                   uint8_t function = no_fault, uint8_t status = 0, uint8_t nth = 0, uint8_t jni = no_fault,
                   uint8_t channel = 1) {
        Output out;
        out.u8(flags).u8(function).u8(status).u8(nth).u8(jni).u8(channel).chunk(preamble).rest(block);
        write("mso7104_waveform", name, out);
    };
    // The third number, 1000, is the count of points, which data(1000) matches and data(1001)
    // exceeds by one.
    const std::string preamble = "0,0,1000,1,1.0E-06,-5.0E-04,0,1.0E-02,-5.0E-01,128\n";
    auto data = [](size_t count) {
        char header[16];
        snprintf(header, sizeof header, "#8%08zu", count);
        std::string out = header;
        // The bytes step by 7 and wrap. Because 7 is odd, 256 samples in a row take each byte
        // value once, so a long block also holds newlines inside its data.
        for (size_t i = 0; i < count; ++i) out += static_cast<char>(i * 7);
        return out + "\n";
    };
    seed("instrument_dialogue", 1 | 2 | 4, "", "");
    seed("instrument_dialogue_channel4", 1 | 2 | 4, "", "", no_fault, 0, 0, no_fault, 4);
    seed("instrument_unconfigured", 2 | 4, "", "");
    seed("instrument_preamble_given_block", 1 | 2, "", "#14" + bytes({0x80, 0, 0xFF, 0x81}) + "\n");
    // With increment 0.01, origin -0.5 and reference 128, byte 0x80 stands for (128 - 128) * 0.01
    // - 0.5 = -0.5 V and 0xFF for 0.77 V.
    seed("four_levels", 1, preamble, "#14" + bytes({0x80, 0, 0xFF, 0x81}) + "\n");
    seed("full_block", 1, preamble, data(1000));
    seed("block_one_too_long", 1, preamble, data(1001));
    seed("empty_block", 1, preamble, "#10\n");
    seed("indefinite_block", 1, preamble, "#0abc\n");
    // The header announces five bytes, but only two and the newline follow; the next seed
    // announces two and sends four.
    seed("length_larger_than_data", 1, preamble, "#15ab\n");
    seed("length_smaller_than_data", 1, preamble, "#12abcd\n");
    seed("newline_in_data", 1, preamble, "#13a\nb\n");
    seed("no_final_newline", 1, preamble, "#13abc");
    seed("short_preamble", 1, "1,2,3\n", "#13abc\n");
    seed("preamble_header_on", 1, ":WAVEFORM:PREAMBLE " + preamble, "#13abc\n");
    seed("block_header_on", 1, preamble, ":WAVEFORM:DATA #13abc\n");
    seed("blank_reply", 1, preamble, "\n");
    seed("no_data_reply", 1, preamble, "");
    // Each of the three scale numbers fits a double, whose limit is about 1.8e308, but a product
    // of two of them does not.
    seed("huge_scale", 1, "0,0,0,0,0,0,0,1e308,1e308,-1e308\n", "#12" + bytes({0, 0xFF}) + "\n");
    // Status 5 is VI_SUCCESS_MAX_CNT, a completion code and not an error, so this takes a
    // different path from a failing scan.
    seed("scan_warns", 1, preamble, "#13abc\n", 8, 5, 1);
    seed("query_fails", 1, preamble, "#13abc\n", 2, 0, 1);
    seed("array_not_made", 1, preamble, "#13abc\n", no_fault, 0, 0, fail_new_array);
    // The MSO7104 borrows its elements with GetPrimitiveArrayCritical and the TDS2012 with
    // GetDoubleArrayElements, hence a different selector from the curve's seed.
    seed("elements_not_lent", 1, preamble, "#13abc\n", no_fault, 0, 0, fail_critical);
}

// Identification: flags, VISA fault, JVM fault, the reply.
void identification(const std::string& target, const std::string& idn) {
    auto seed = [&](const std::string& name, uint8_t flags, const std::string& reply, uint8_t function = no_fault,
                    uint8_t status = 0, uint8_t nth = 0, uint8_t jni = no_fault) {
        Output out;
        out.u8(flags).u8(function).u8(status).u8(nth).u8(jni).rest(reply);
        write(target, name, out);
    };
    seed("instrument_reply", 1, "");
    seed("given_reply", 0, idn);
    seed("two_instruments", 1 | 32, "");
    seed("reply_of_300_bytes", 0, std::string(300, 'A') + "\n");
    // The 254 letters make 0xC3 byte 255 and its continuation 0xA9 byte 256, so a cut to 255 bytes
    // splits the character.
    seed("multibyte_cut_at_bound", 0, std::string(254, 'A') + "\xC3\xA9\n");
    // 0xFF and 0xFE occur nowhere in UTF-8, 0xC3 lacks its continuation byte, and the newline cuts
    // a three-byte form short.
    seed("not_utf8", 0, "\xFF\xFE\xC3(\xE2\x82\n");
    seed("lead_followed_by_lead", 0, "\xC3\xC3\xA9 \xE2\x80\xE2\x82\xAC \xE2\xC3\xA9\n");
    seed("lead_followed_by_lead_at_bound", 0, std::string(253, 'A') + "\xC3\xE2\x82\xAC\n");
    // JNI's modified UTF-8 has no four-byte form; it writes such a character as two surrogates of
    // three bytes each.
    seed("four_byte_form", 0, "\xF0\x9F\x98\x80\n");
    // The explicit length of 11 carries the text past its zero byte; without it the string would
    // end after TEK.
    seed("nul_inside", 0, std::string("TEK\0TRONIX\n", 11));
    seed("no_reply", 0, "");
    seed("no_set_description", 2, idn);
    seed("no_set_channels", 4, idn);
    seed("description_throws", 8, idn);
    seed("channels_throws", 16, idn);
    seed("string_not_made", 0, idn, no_fault, 0, 0, fail_string);
    // Function 14 is viOpen with VI_ERROR_IO; in the next seed 2 is viQueryf with VI_ERROR_TMO.
    seed("open_fails", 0, idn, 14, 1, 1);
    seed("query_times_out", 0, idn, 2, 0, 1);
}

// The digitizer read: flags, memory set (samples, segments), read (samples, segments), channel, timeout,
// segment pad, memory reported (samples, segments), gain, offset, three driver faults, JVM fault, raw values.
struct Read {
    uint8_t flags = 1;
    uint16_t config_samples = 1000, config_segments = 1, samples = 1000, segments = 1;
    // A value of -1 here means that the ordinary size field is written; from 0 up it is the
    // selector passed to extreme(), which takes that field's place.
    int extreme_samples = -1, extreme_segments = -1;
    uint16_t pad = 0, memory_samples = 1000, memory_segments = 1;
    int extreme_pad = -1, extreme_memory = -1;
    double gain = 1.0 / 128, offset = 0;
    uint8_t faults[3][3] = {{no_fault, 0, 0}, {no_fault, 0, 0}, {no_fault, 0, 0}};
    uint8_t jni = no_fault;
    std::string raw = bytes({1, 2, 3, 4, 5, 6, 0x7F, 0x80, 0xFF, 0});
};

void digitizerRead(const std::string& name, const Read& r) {
    Output out;
    out.u8(r.flags).size(r.config_samples).size(r.config_segments);
    if (r.extreme_samples >= 0) out.extreme(static_cast<uint8_t>(r.extreme_samples)); else out.size(r.samples);
    if (r.extreme_segments >= 0) out.extreme(static_cast<uint8_t>(r.extreme_segments)); else out.size(r.segments);
    out.u8(1).u8(10);
    if (r.extreme_pad >= 0) out.extreme(static_cast<uint8_t>(r.extreme_pad)); else out.size(r.pad);
    if (r.extreme_memory >= 0) out.extreme(static_cast<uint8_t>(r.extreme_memory)); else out.size(r.memory_samples);
    out.size(r.memory_segments).f64(r.gain).f64(r.offset);
    for (const auto& fault : r.faults) out.u8(fault[0]).u8(fault[1]).u8(fault[2]);
    out.u8(r.jni).rest(r.raw);
    // One input serves all three models, so a change to the layout above must suit each of their
    // harnesses.
    for (const char* model : {"dc440_read", "dc222_read", "dp210_read"}) write(model, name, out);
}

void digitizerReads() {
    // The Read objects below are changed and written again, so a seed inherits whatever earlier
    // ones set. Moving a seed changes its content.
    Read r;
    digitizerRead("default_memory", r);
    r.config_samples = r.samples = 3;
    r.config_segments = r.segments = 2;
    r.gain = 1;
    digitizerRead("three_by_two", r);
    r.gain = 0.5;
    r.offset = 0.25;
    // As signed bytes these are 127, -128 and -1. With raw * gain - offset they become 63.25,
    // -64.25 and -0.75.
    r.raw = bytes({0x7F, 0x80, 0xFF});
    digitizerRead("signed_bytes", r);
    r.gain = 0.25;
    r.offset = 1;
    // As 16-bit words, low byte first, these are 4, -4 and -200, which scale to 0, -2 and -51.
    r.raw = bytes({4, 0, 0xFC, 0xFF, 0x38, 0xFF});
    digitizerRead("signed_words", r);
    Read pad;
    pad.flags = 1 | 2 | 4;
    pad.config_samples = pad.samples = pad.memory_samples = 50;
    pad.config_segments = pad.segments = pad.memory_segments = 4;
    pad.pad = 14;
    digitizerRead("segment_pad", pad);
    Read faults;
    faults.faults[0][0] = 2;  // both waits time out
    digitizerRead("waits_time_out", faults);
    // This nth value stays at 1 for all later seeds made from this object.
    faults.faults[0][2] = 1;  // the first only
    digitizerRead("first_wait_times_out", faults);
    faults.faults[0][0] = 2;
    faults.faults[0][1] = 1;  // the first wait fails otherwise
    digitizerRead("wait_fails", faults);
    faults.faults[0][0] = 0;  // acquire fails
    digitizerRead("acquire_fails", faults);
    faults.faults[0][0] = 12;  // readData fails
    faults.faults[0][1] = 3;
    digitizerRead("read_fails", faults);
    faults.faults[0][0] = 10;  // getMemory fails
    digitizerRead("memory_query_fails", faults);
    faults.faults[0][0] = 8;  // getInstrumentInfo warns
    faults.faults[0][1] = 4;
    digitizerRead("pad_query_warns", faults);
    faults.faults[0][0] = 14;  // no message for the status
    // A second fault makes readData fail, so that there is a status whose message is then asked
    // for.
    faults.faults[1][0] = 12;
    digitizerRead("no_message", faults);
    Read small;
    small.flags = 1 | 4;
    small.memory_samples = 10;
    digitizerRead("memory_reported_small", small);
    small.flags = 1 | 2;
    small.extreme_pad = 2;  // -1
    digitizerRead("negative_pad", small);
    // Added to the 1000 samples of a segment, this pad passes the 32-bit range.
    small.extreme_pad = 4;  // INT32_MAX
    digitizerRead("pad_overflows", small);
    Read sizes;
    sizes.samples = 0;
    digitizerRead("no_samples", sizes);
    sizes.extreme_samples = 4;  // INT32_MAX
    // Twice INT32_MAX is 4294967294, too large for a signed 32-bit product.
    sizes.segments = 2;
    digitizerRead("product_overflows", sizes);
    // 46341 is the smallest whole number whose square, 2147488281, exceeds INT32_MAX.
    sizes.extreme_samples = sizes.extreme_segments = 6;  // 46341 squared
    digitizerRead("square_overflows", sizes);
    sizes.extreme_samples = 2;  // -1
    // This -1 is not a size: it switches the segments back to the ordinary field, still 2 from
    // above.
    sizes.extreme_segments = -1;
    digitizerRead("negative_samples", sizes);
    sizes.extreme_samples = -1;
    sizes.samples = 100;
    sizes.extreme_segments = 15;  // segment descriptors beyond 32 bits
    digitizerRead("descriptors_overflow", sizes);
    Read jvm;
    jvm.jni = fail_new_array;
    digitizerRead("array_not_made", jvm);
    jvm.jni = fail_critical;
    digitizerRead("elements_not_lent", jvm);
    Read grow;
    grow.config_samples = grow.samples = 4000;
    grow.config_segments = grow.segments = 3;
    digitizerRead("larger_buffer", grow);
}

// The parser alone: directive, capacity, scans, messages (all but the last as chunks), the last message.
void formattedIo() {
    auto seed = [](const std::string& name, uint8_t directive, uint16_t capacity, uint8_t scans,
                   std::initializer_list<std::string> messages) {
        Output out;
        // The list needs at least one message, since the count written is of those before the last
        // and would wrap for an empty list.
        out.u8(directive).size(capacity).u8(scans).u8(static_cast<uint8_t>(messages.size() - 1));
        size_t i = 0;
        for (const std::string& message : messages) {
            if (++i < messages.size()) out.chunk(message); else out.rest(message);
        }
        write("formatted_io", name, out);
    };
    seed("integer", 0, 0, 0, {"2500\n"});
    seed("integer_header_on", 0, 0, 0, {":HORIZONTAL:RECORDLENGTH 2500\n"});
    seed("real", 1, 0, 0, {"4.0E-02\n"});
    seed("real_overflow", 1, 0, 0, {"-1e400\n"});
    // The block's header and its data arrive as two messages: the count byte is 1, the header goes
    // out as a chunk and the data as the rest.
    seed("bytes_one_by_one", 2, 0, 3, {"#15", "abcde\n"});
    seed("preamble", 3, 0, 0, {"0,0,1000,1,1.0E-06,-5.0E-04,0,1.0E-02,-5.0E-01,128\n"});
    seed("preamble_short", 3, 0, 0, {"1,2,3\n"});
    seed("block", 4, 1001, 0, {"#14abcd\n"});
    seed("empty_block", 4, 1001, 0, {"#10\n"});
    seed("indefinite_block", 4, 1001, 0, {"#0ab\ncd\n"});
    // Eight bytes are announced and sent for a capacity of four.
    seed("block_beyond_capacity", 4, 4, 0, {"#18abcdefgh\n"});
    seed("block_length_beyond_data", 4, 1001, 0, {"#19abc\n"});
    seed("block_newline_inside", 4, 1001, 0, {"#14a\nbc\n"});
    seed("block_no_newline", 4, 1001, 0, {"#13abc"});
    seed("block_split", 4, 1001, 0, {"#14a", "bcd\n"});
    seed("block_header_on", 4, 1001, 0, {":WAVEFORM:DATA #13abc\n"});
    seed("block_no_capacity", 4, 0, 0, {"#13abc\n"});
    seed("text", 5, 0, 0, {"TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v11.10\n"});
    seed("text_long", 5, 0, 0, {std::string(400, 'x') + "\n"});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    root = argv[1];
    tds2012Curve();
    mso7104Waveform();
    identification("tds2012_identification", "TEKTRONIX,TDS 2012,C010001,CF:91.1CT FV:v11.10\n");
    identification("mso7104_identification", "AGILENT TECHNOLOGIES,MSO7104A,MY47000001,06.16.0001\n");
    digitizerReads();
    formattedIo();
    return 0;
}
