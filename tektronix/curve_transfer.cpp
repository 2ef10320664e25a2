// One channel's record, taken out of the TDS2012's curve block one byte per read and converted as it comes.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "../common/conversion.h"
#include "../common/failure.h"
#include "../common/java_boundary.h"
#include "../drivers/visa.h"
#include "bridge_natives.h"

namespace {

// The longest record that is accepted, far beyond the 2500 points of this oscilloscope family: a record
// length beyond it is refused before anything is sized from it.
constexpr ViInt32 longestRecord = 1 << 20;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The definite-length block header: '#', a digit count, that many length digits. The length is not used:
// the record length decides how many points are read.
bool readBlockHeader(Failure* failure) {
    char c = 0;
    ViStatus status = viScanf(instrument, "%c", &c);
    if (status < 0) return driverFailed(failure, status);
    if (c != '#') return failedWith(failure, Failure::refused, "malformed curve block: it does not begin with '#'");
    status = viScanf(instrument, "%c", &c);
    if (status < 0) return driverFailed(failure, status);
    if (!isDigit(c)) return failedWith(failure, Failure::refused, "malformed curve block: its digit count is not a digit");
    unsigned count = static_cast<unsigned>(c - '0');
    for (unsigned i = 0; i < count; ++i) {
        status = viScanf(instrument, "%c", &c);
        if (status < 0) return driverFailed(failure, status);
        if (!isDigit(c)) return failedWith(failure, Failure::refused, "malformed curve block: its length is not a number");
    }
    return true;
}

// The points, each read and converted straight into the array's elements.
bool readPoints(JNIEnv* env, jdoubleArray waveform, ViInt32 samples, float yoffset, float ymult, Failure* failure) {
    DoubleElements native_waveform(env, waveform);
    if (native_waveform.get() == nullptr)
        return failedWith(failure, Failure::out_of_memory, "the JVM could not lend the curve's elements");
    for (ViInt32 i = 0; i < samples; ++i) {
        char c = 0;
        ViStatus status = viScanf(instrument, "%c", &c);
        if (status < 0) return driverFailed(failure, status);  // the elements are released as they are
        native_waveform.get()[i] = convertCurvePoint(static_cast<int8_t>(c), yoffset, ymult);
    }
    return true;
}

bool transferCurve(JNIEnv* env, jint channel, jdoubleArray* waveform, Failure* failure) {
    char command[256];
    // The formatted-I/O buffers keep their contents between reads, so that the block can be taken apart
    // byte by byte. VISA has no such write mode and refuses it; neither result matters.
    viSetAttribute(instrument, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE);
    viSetAttribute(instrument, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);

    // A reply that ends before its number leaves the target as it was, and VISA reports success: the
    // targets start at values that the checks below refuse.
    ViInt32 samples = INT32_MIN;
    ViStatus status = viQueryf(instrument, "HORIZONTAL:RECORDLENGTH?\n", "%ld", &samples);
    if (status < 0) return driverFailed(failure, status);
    if (samples < 0 || samples > longestRecord) {
        snprintf(command, sizeof command, "invalid record length %ld reported by the oscilloscope%s",
                 static_cast<long>(samples), samples == INT32_MIN ? " (or a reply without a number)" : "");
        return failedWith(failure, Failure::refused, command);
    }

    snprintf(command, sizeof command, "SELECT:CH%d ON\n", static_cast<int>(channel));
    if ((status = viPrintf(instrument, command)) < 0) return driverFailed(failure, status);
    snprintf(command, sizeof command, "DATA:SOURCE CH%d\n", static_cast<int>(channel));
    if ((status = viPrintf(instrument, command)) < 0) return driverFailed(failure, status);
    if ((status = viFlush(instrument, VI_WRITE_BUF | VI_READ_BUF_DISCARD)) < 0) return driverFailed(failure, status);
    if ((status = viPrintf(instrument, "DATA:ENCDG RIBINARY;WIDTH 1\n")) < 0) return driverFailed(failure, status);
    snprintf(command, sizeof command, "DATA:START 1;DATA:STOP %ld\n", static_cast<long>(samples));
    if ((status = viPrintf(instrument, command)) < 0) return driverFailed(failure, status);

    float yoffset = NAN;
    float ymult = NAN;
    if ((status = viQueryf(instrument, "WFMPRE:YOFF?\n", "%f", &yoffset)) < 0) return driverFailed(failure, status);
    if ((status = viQueryf(instrument, "WFMPRE:YMULT?\n", "%f", &ymult)) < 0) return driverFailed(failure, status);
    if (isnan(yoffset) || isnan(ymult))
        return failedWith(failure, Failure::refused, "the vertical offset or multiplier reply holds no number");

    if ((status = viPrintf(instrument, "CURVE?\n")) < 0) return driverFailed(failure, status);
    // The request is on its way and the read buffer is empty: the next byte read is the reply's first.
    if ((status = viFlush(instrument, VI_WRITE_BUF | VI_READ_BUF_DISCARD)) < 0) return driverFailed(failure, status);
    viSetAttribute(instrument, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);

    if (!readBlockHeader(failure)) return false;
    *waveform = env->NewDoubleArray(samples);
    if (*waveform == nullptr) return failedWith(failure, Failure::java_pending);
    if (!readPoints(env, *waveform, samples, yoffset, ymult, failure)) return false;

    // Drops what follows the points: the block's line feed, or points beyond the record length.
    if ((status = viFlush(instrument, VI_WRITE_BUF | VI_READ_BUF_DISCARD)) < 0) return driverFailed(failure, status);
    return true;
}

}  // namespace

extern "C" {

// double[] nativeGetData(int channel)
JNIEXPORT jdoubleArray JNICALL DEVICE_JNI(nativeGetData)(JNIEnv* env, jobject, jint channel) {
    Failure failure;
    jdoubleArray waveform = nullptr;
    if (transferCurve(env, channel, &waveform, &failure)) return waveform;
    raise(env, failure);
    return nullptr;
}

}  // extern "C"
