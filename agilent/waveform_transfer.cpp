// One channel digitized afresh and its waveform read as one block, scaled with that acquisition's preamble.
#include <cmath>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <new>

#include "../common/conversion.h"
#include "../common/failure.h"
#include "../common/java_boundary.h"
#include "../common/visa_dialogue.h"
#include "../drivers/visa.h"
#include "block_count.h"
#include "bridge_natives.h"

// The points asked of the instrument and the length of every waveform returned.
ViInt32 samples = 1000;

namespace {

bool transfer_waveform(JNIEnv* env, jint channel, jdoubleArray* waveform, Failure* failure) {
    ViInt32 waveform_size = block_room(samples);
    std::unique_ptr<uint8_t[]> waveform_data(new (std::nothrow) uint8_t[static_cast<size_t>(waveform_size)]);
    if (waveform_data == nullptr) return failed_with(failure, Failure::out_of_memory, "no memory for the waveform block");

    char command[256];
    snprintf(command, sizeof command, ":WAVEFORM:SOURCE CHAN%d\n", static_cast<int>(channel));
    if (!send(failure, command)) return false;
    snprintf(command, sizeof command, ":WAVEFORM:POINTS %ld\n", static_cast<long>(samples));
    if (!send(failure, command)) return false;
    if (!send(failure, ":WAVEFORM:FORMAT BYTE\n")) return false;
    snprintf(command, sizeof command, "DIGITIZE CHAN%d\n", static_cast<int>(channel));
    if (!send(failure, command)) return false;

    // A value that the reply did not supply stays NaN, so that a short preamble is told from a full one.
    double preamble[10];
    for (double& value : preamble) value = NAN;
    if (!query(failure, ":WAVEFORM:PREAMBLE?\n", "%,10lf\n", preamble)) return false;
    for (double value : preamble) {
        if (std::isnan(value)) return failed_with(failure, Failure::refused, "waveform preamble with fewer than ten values");
    }

    if (!send(failure, ":WAVEFORM:DATA?\n")) return false;
    if (!scan(failure, "%#b\n", &waveform_size, waveform_data.get())) return false;
    if (!check_block_count(waveform_size, samples, command)) return failed_with(failure, Failure::refused, command);

    // All VISA traffic is over: only now is the array made, and filled in one pass.
    *waveform = env->NewDoubleArray(samples);
    if (*waveform == nullptr) return failed_with(failure, Failure::java_pending);
    const uint8_t* levels = waveform_data.get();
    auto points = [&](jdouble* native_waveform, size_t count, conversion::Stores stores) {
        conversion::levels(levels, count, preamble[7], preamble[8], preamble[9], native_waveform, stores);
        levels += count;
    };
    if (!fill_array(env, *waveform, static_cast<size_t>(waveform_size), ArrayValues(points)))
        return failed_with(failure, Failure::java_pending);  // OutOfMemoryError pending
    return true;
}

}  // namespace

extern "C" {

// double[] nativeGetData(int channel)
JNIEXPORT jdoubleArray JNICALL DEVICE_JNI(nativeGetData)(JNIEnv* env, jobject, jint channel) {
    Failure failure;
    jdoubleArray waveform = nullptr;
    if (transfer_waveform(env, channel, &waveform, &failure)) return waveform;
    raise(env, failure);
    return nullptr;
}

}  // extern "C"
