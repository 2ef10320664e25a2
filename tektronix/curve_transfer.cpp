// One channel's record, taken out of the TDS2012's curve block one byte per read and converted as it comes.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "../common/conversion.h"
#include "../common/failure.h"
#include "../common/java_boundary.h"
#include "../common/visa_dialogue.h"
#include "../drivers/visa.h"
#include "bridge_natives.h"

namespace {

// The longest record that is accepted, far beyond the 2500 points of this oscilloscope family: a record
// length beyond it is refused before anything is sized from it.
constexpr ViInt32 longest_record = 1 << 20;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The definite-length block header: '#', a digit count, that many length digits. The length is not used:
// the record length decides how many points are read.
bool read_block_header(Failure* failure) {
    char c = 0;
    if (!scan(failure, "%c", &c)) return false;
    if (c != '#') return failed_with(failure, Failure::refused, "malformed curve block: it does not begin with '#'");
    if (!scan(failure, "%c", &c)) return false;
    if (!is_digit(c)) return failed_with(failure, Failure::refused, "malformed curve block: its digit count is not a digit");
    unsigned count = static_cast<unsigned>(c - '0');
    for (unsigned i = 0; i < count; ++i) {
        if (!scan(failure, "%c", &c)) return false;
        if (!is_digit(c)) return failed_with(failure, Failure::refused, "malformed curve block: its length is not a number");
    }
    return true;
}

// The points, each read and converted straight into the array's elements.
bool read_points(JNIEnv* env, jdoubleArray waveform, ViInt32 samples, float yoffset, float ymult, Failure* failure) {
    DoubleElements native_waveform(env, waveform);
    if (native_waveform.get() == nullptr)
        return failed_with(failure, Failure::out_of_memory, "the JVM could not lend the curve's elements");
    for (ViInt32 i = 0; i < samples; ++i) {
        char c = 0;
        if (!scan(failure, "%c", &c)) return false;  // the elements are released as they are
        native_waveform.get()[i] = convert_curve_point(static_cast<int8_t>(c), yoffset, ymult);
    }
    return true;
}

bool transfer_curve(JNIEnv* env, jint channel, jdoubleArray* waveform, Failure* failure) {
    char command[256];
    // The formatted-I/O buffers keep their contents between reads, so that the block can be taken apart
    // byte by byte. VISA has no such write mode and refuses it; neither result matters.
    viSetAttribute(instrument, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE);
    viSetAttribute(instrument, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);

    // A reply that ends before its number leaves the target as it was, and VISA reports success: the
    // targets start at values that the checks below refuse.
    ViInt32 samples = INT32_MIN;
    if (!query(failure, "HORIZONTAL:RECORDLENGTH?\n", "%ld", &samples)) return false;
    if (samples < 0 || samples > longest_record) {
        snprintf(command, sizeof command, "invalid record length %ld reported by the oscilloscope%s",
                 static_cast<long>(samples), samples == INT32_MIN ? " (or a reply without a number)" : "");
        return failed_with(failure, Failure::refused, command);
    }

    snprintf(command, sizeof command, "SELECT:CH%d ON\n", static_cast<int>(channel));
    if (!send(failure, command)) return false;
    snprintf(command, sizeof command, "DATA:SOURCE CH%d\n", static_cast<int>(channel));
    if (!send(failure, command)) return false;
    if (!flush(failure, VI_WRITE_BUF | VI_READ_BUF_DISCARD)) return false;
    if (!send(failure, "DATA:ENCDG RIBINARY;WIDTH 1\n")) return false;
    snprintf(command, sizeof command, "DATA:START 1;DATA:STOP %ld\n", static_cast<long>(samples));
    if (!send(failure, command)) return false;

    float yoffset = NAN;
    float ymult = NAN;
    if (!query(failure, "WFMPRE:YOFF?\n", "%f", &yoffset)) return false;
    if (!query(failure, "WFMPRE:YMULT?\n", "%f", &ymult)) return false;
    if (isnan(yoffset) || isnan(ymult))
        return failed_with(failure, Failure::refused, "the vertical offset or multiplier reply holds no number");

    if (!send(failure, "CURVE?\n")) return false;
    // The request is on its way and the read buffer is empty: the next byte read is the reply's first.
    if (!flush(failure, VI_WRITE_BUF | VI_READ_BUF_DISCARD)) return false;
    viSetAttribute(instrument, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);

    if (!read_block_header(failure)) return false;
    *waveform = env->NewDoubleArray(samples);
    if (*waveform == nullptr) return failed_with(failure, Failure::java_pending);
    if (!read_points(env, *waveform, samples, yoffset, ymult, failure)) return false;

    // Drops what follows the points: the block's line feed, or points beyond the record length.
    return flush(failure, VI_WRITE_BUF | VI_READ_BUF_DISCARD);
}

}  // namespace

extern "C" {

// double[] nativeGetData(int channel)
JNIEXPORT jdoubleArray JNICALL DEVICE_JNI(nativeGetData)(JNIEnv* env, jobject, jint channel) {
    Failure failure;
    jdoubleArray waveform = nullptr;
    if (transfer_curve(env, channel, &waveform, &failure)) return waveform;
    raise(env, failure);
    return nullptr;
}

}  // extern "C"
