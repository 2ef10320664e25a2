// The benchmark-only JNI library for the MSO7104: the VISA dialogue of the bridge's nativeGetData on its own,
// and the read that a Java developer would write without the bridge (the raw block handed over as a byte[]
// and the preamble as a double[], the levels converted in Java). Its own sessions on the simulated VISA, on
// the oscilloscope that the bridge under test has open: the settings are the instrument's.
#include <jni.h>
#include <stdint.h>
#include <stdio.h>

#include <cmath>
#include <memory>
#include <new>

#include "../../common/jni_throw.h"
#include "../../drivers/visa.h"

namespace {

void fail(JNIEnv* env, const char* what) {
    throw_new(env, "java/lang/IllegalStateException", what);
}

// One raw buffer for the library's life, enlarged only when a read needs more: the dialogue's share
// excludes allocation.
class KeptBuffer {
public:
    uint8_t* reserve(ViInt32 bytes) {
        if (bytes > capacity_) {
            std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
            if (grown == nullptr) return nullptr;
            data_ = std::move(grown);
            capacity_ = bytes;
        }
        return data_.get();
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    ViInt32 capacity_ = 0;
};

KeptBuffer raw_block;

struct RawBlock {
    const uint8_t* levels = nullptr;
    ViInt32 size = 0;
    double preamble[10];
};

// The bridge's dialogue: source, points, byte format, digitize, the preamble query and the block, with the
// same checks of the preamble and of the block's length.
bool readBlock(JNIEnv* env, ViSession vi, jint channel, jint points, RawBlock* block) {
    if (points < 1 || points == INT32_MAX) {
        fail(env, "invalid number of points");
        return false;
    }
    ViInt32 size = points + 1;
    uint8_t* data = raw_block.reserve(size);
    if (data == nullptr) {
        fail(env, "no memory for the waveform block");
        return false;
    }
    char command[256];
    snprintf(command, sizeof command, ":WAVEFORM:SOURCE CHAN%d\n", static_cast<int>(channel));
    bool sent = viPrintf(vi, command) >= 0;
    snprintf(command, sizeof command, ":WAVEFORM:POINTS %ld\n", static_cast<long>(points));
    sent = sent && viPrintf(vi, command) >= 0;
    sent = sent && viPrintf(vi, ":WAVEFORM:FORMAT BYTE\n") >= 0;
    snprintf(command, sizeof command, "DIGITIZE CHAN%d\n", static_cast<int>(channel));
    sent = sent && viPrintf(vi, command) >= 0;
    if (!sent) {
        fail(env, "a waveform command failed");
        return false;
    }
    for (double& value : block->preamble) value = NAN;
    if (viQueryf(vi, ":WAVEFORM:PREAMBLE?\n", "%,10lf\n", block->preamble) < 0) {
        fail(env, "the preamble query failed");
        return false;
    }
    for (double value : block->preamble) {
        if (std::isnan(value)) {
            fail(env, "waveform preamble with fewer than ten values");
            return false;
        }
    }
    if (viPrintf(vi, ":WAVEFORM:DATA?\n") < 0 || viScanf(vi, "%#b\n", &size, data) < 0) {
        fail(env, "the waveform block was not read");
        return false;
    }
    if (size < 0 || size > points) {
        fail(env, "waveform block longer than the points asked for");
        return false;
    }
    block->levels = data;
    block->size = size;
    return true;
}

}  // namespace

extern "C" {

// static int open(): a session of its own on the first USB instrument, as the bridge finds it.
JNIEXPORT jint JNICALL Java_perfharness_VisaRead_open(JNIEnv* env, jclass) {
    ViSession manager = 0;
    ViFindList list = 0;
    ViUInt32 count = 0;
    char descriptor[256] = {};
    ViSession vi = 0;
    if (viOpenDefaultRM(&manager) < 0 || viFindRsrc(manager, "USB?*INSTR", &list, &count, descriptor) < 0 ||
        count == 0 || viOpen(manager, descriptor, 0, 0, &vi) < 0) {
        fail(env, "no USB instrument could be opened");
        return 0;
    }
    return static_cast<jint>(vi);
}

// static long read(int session, int channel, int points)
// The dialogue alone, into a native buffer; returns one level so that the read has a visible result.
JNIEXPORT jlong JNICALL Java_perfharness_VisaRead_read(JNIEnv* env, jclass, jint session, jint channel,
                                                        jint points) {
    RawBlock block;
    if (!readBlock(env, static_cast<ViSession>(session), channel, points, &block)) return 0;
    return block.size == 0 ? 0 : block.levels[block.size / 2];
}

// static byte[] readLevels(int session, int channel, int points, double[] preamble)
JNIEXPORT jbyteArray JNICALL Java_perfharness_VisaRead_readLevels(JNIEnv* env, jclass, jint session,
                                                                   jint channel, jint points,
                                                                   jdoubleArray preamble) {
    RawBlock block;
    if (!readBlock(env, static_cast<ViSession>(session), channel, points, &block)) return nullptr;
    env->SetDoubleArrayRegion(preamble, 0, 10, block.preamble);
    if (env->ExceptionCheck()) return nullptr;
    jbyteArray levels = env->NewByteArray(block.size);
    if (levels == nullptr) return nullptr;
    env->SetByteArrayRegion(levels, 0, block.size, reinterpret_cast<const jbyte*>(block.levels));
    return levels;
}

}  // extern "C"
