// What the bridges do when the JVM itself cannot serve them: an array it cannot make, elements it cannot
// lend, a string it cannot make. HotSpot does this without an exception for the elements, so the bridges
// must raise OutOfMemoryError themselves and must never write through a null pointer. A real JVM cannot be
// made to fail on cue; the minimal JNI environment can. Besides, what reaches Java when the driver leaves
// out a text it was asked for: an instrument name, the description of a status.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "../sim/acqiris/aqsim.h"
#include "../sim/visa/visasim.h"
#include "bridges.h"
#include "minijni.h"

// A driver whose name query may report success without writing a name. This binary's own
// AcqrsD1_getInstrumentData comes first in the process's symbol lookup, so the bridges call it; it passes
// every call on to the simulated driver unless write_no_name is set.
bool write_no_name = false;

extern "C" __attribute__((visibility("default"))) ViStatus AcqrsD1_getInstrumentData(ViSession instrument,
                                                                                    ViChar name[256],
                                                                                    ViInt32* serial, ViInt32* bus,
                                                                                    ViInt32* slot) {
    if (write_no_name) return 0;
    using Query = ViStatus (*)(ViSession, ViChar*, ViInt32*, ViInt32*, ViInt32*);
    static Query simulated = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "AcqrsD1_getInstrumentData"));
    return simulated(instrument, name, serial, bus, slot);
}

namespace {

// Leaves byte in the stack below the caller's frame, where the entry point that the caller calls next keeps
// its locals.
__attribute__((noinline)) void paint_stack(char byte) {
    volatile char area[16384];
    for (size_t i = 0; i < sizeof area; ++i) area[i] = byte;
}

class JvmFaults : public ::testing::Test {
protected:
    void SetUp() override {
        aqsim_reset();
        visasim_reset();
        jni.defineClass("tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException");
    }

    jobject device(const std::string& class_name) {
        jni.defineMethod(class_name, "setDescription", "(Ljava/lang/String;)V");
        jni.defineMethod(class_name, "setChannels", "(I)V");
        return jni.newObject(class_name);
    }

    bool logged(const char* call) {
        for (int32_t i = 0; i < aqsim_log_count(); ++i) {
            if (std::string(aqsim_log_entry(i)).rfind(call, 0) == 0) return true;
        }
        return false;
    }

    void expectOutOfMemoryAndNothingLent() {
        EXPECT_TRUE(jni.pending());
        EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
        EXPECT_EQ(jni.outstandingElements(), 0u);
        EXPECT_FALSE(jni.inCritical());
    }

    minijni::Env jni;
    JNIEnv* env = jni.env();
};

TEST_F(JvmFaults, DigitizerElementsThatCannotBeLentRaiseOutOfMemoryError) {
    jobject dc440 = device(DC440BRIDGE_CLASS_NAME);
    ASSERT_TRUE(DC440BRIDGE_JNI(nativeInitialize)(env, dc440));
    DC440BRIDGE_JNI(nativeConfigure)(env, dc440, 100, 2, 1e-9, 0.0);
    ASSERT_FALSE(jni.pending());
    jni.failNext(minijni::Fault::GetPrimitiveArrayCritical);
    EXPECT_EQ(DC440BRIDGE_JNI(nativeGetData)(env, dc440, 1, 100, 2, 100), nullptr);
    expectOutOfMemoryAndNothingLent();
}

// A large waveform is lent a part at a time where the JVM lends the elements themselves. Where it lends
// copies (HotSpot under -Xcheck:jni copies the whole array in and out at every lend, so a copy per part
// would make a read quadratic), the parts go through SetDoubleArrayRegion instead. Which of the two the
// bridge asks of a small array of its own. Every lend the environment hands out starts from the array's
// values, so a part written at the wrong place, or into a copy that is then dropped, shows in the values.
class LargeRead : public JvmFaults {
protected:
    static constexpr jint samples = 150000;
    static constexpr jint segments = 3;
    static constexpr double gain = 0.0625;
    static constexpr double offset = -1.5;

    void SetUp() override {
        JvmFaults::SetUp();
        aqsim_set_plain_signal(1);
        aqsim_set_gain_offset(gain, offset);
        dc440 = device(DC440BRIDGE_CLASS_NAME);
        ASSERT_TRUE(DC440BRIDGE_JNI(nativeInitialize)(env, dc440));
        DC440BRIDGE_JNI(nativeConfigure)(env, dc440, samples, segments, 1e-9,
                                                                                0.0);
        ASSERT_FALSE(jni.pending());
    }

    jdoubleArray read() {
        return DC440BRIDGE_JNI(nativeGetData)(env, dc440, 1, samples,
                                                                                     segments, 100);
    }

    // The values that differ from the simulator's plain signal, and the first of them.
    void expectEveryValue(jdoubleArray waveform, const char* lending) {
        std::vector<double> volts = jni.doubles(waveform);
        ASSERT_EQ(volts.size(), size_t{samples} * segments) << lending;
        size_t wrong = 0;
        size_t first_wrong = 0;
        for (jint segment = 0; segment < segments; ++segment) {
            for (jint sample = 0; sample < samples; ++sample) {
                const size_t i = static_cast<size_t>(segment) * samples + sample;
                const double raw = (segment * 37 + sample) % 200 - 100;  // the simulator's plain signal
                if (volts[i] != raw * gain - offset && wrong++ == 0) first_wrong = i;
            }
        }
        EXPECT_EQ(wrong, 0u) << lending << ": first wrong value at " << first_wrong;
    }

    jobject dc440 = nullptr;
};

TEST_F(LargeRead, EveryValueLandsHoweverTheJvmLendsTheElements) {
    using Lending = minijni::Env::Lending;
    // Parts of 128 Ki values: four for the 450,000 of this read. The small array's lends are given back
    // unwritten (JNI_ABORT); a lend that reports its copy needs no second one.
    const struct {
        const char* what;
        Lending lending;
        std::vector<jint> releases;  // the modes of the critical releases, in order
        size_t region_writes;
    } cases[] = {
        {"the elements themselves: a part under each hold", Lending::elements, {JNI_ABORT, JNI_ABORT, 0, 0, 0, 0}, 0},
        {"copies that say so: a region per part", Lending::copies, {JNI_ABORT}, 4},
        {"copies that say they are not (HotSpot's checks): a region per part", Lending::unreported_copies,
         {JNI_ABORT, JNI_ABORT}, 4},
    };
    for (const auto& c : cases) {
        jni.setCriticalLending(c.lending);
        const size_t before = jni.criticalReleases().size();
        const size_t writes_before = jni.regionWrites();
        const size_t references = jni.liveReferences();
        jdoubleArray waveform = read();
        ASSERT_NE(waveform, nullptr) << c.what;
        EXPECT_EQ(jni.liveReferences(), references + 1) << c.what << ": the waveform's alone";
        ASSERT_FALSE(jni.pending()) << c.what;
        EXPECT_EQ(jni.outstandingElements(), 0u) << c.what;
        EXPECT_FALSE(jni.inCritical()) << c.what;
        const std::vector<jint> releases(jni.criticalReleases().begin() + static_cast<long>(before),
                                         jni.criticalReleases().end());
        EXPECT_EQ(releases, c.releases) << c.what;
        EXPECT_EQ(jni.regionWrites() - writes_before, c.region_writes) << c.what;
        expectEveryValue(waveform, c.what);
    }
}

// A read of one part needs no question: one lend, whatever the JVM lends.
TEST_F(JvmFaults, ASmallReadIsOneLend) {
    jni.setCriticalLending(minijni::Env::Lending::unreported_copies);
    jobject dc440 = device("tovid/tarsk/olem/k417/plondik/acqiris/AcqirisDC440");
    ASSERT_TRUE(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeInitialize(env, dc440));
    Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeConfigure(env, dc440, 1000, 2, 1e-9, 0.0);
    ASSERT_NE(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeGetData(env, dc440, 1, 1000, 2, 100), nullptr);
    EXPECT_EQ(jni.criticalReleases(), std::vector<jint>{0});
    EXPECT_EQ(jni.regionWrites(), 0u);
}

// A lend that fails after others succeeded ends the read as the first one would: OutOfMemoryError, nothing
// left lent, no region open, no lend after it, and the driver not asked for a message.
TEST_F(LargeRead, ALaterPartThatCannotBeLentRaisesOutOfMemoryError) {
    jni.setCriticalLending(minijni::Env::Lending::elements);
    ASSERT_NE(read(), nullptr);
    const size_t lends = jni.criticalRegions();
    ASSERT_GT(lends, 4u);
    // The first two lends are of the small array that tells a copy from the elements; the third writes the
    // first part.
    for (size_t nth : {size_t{1}, size_t{3}, size_t{4}, lends}) {
        aqsim_log_clear();
        jni.failNth(minijni::Fault::GetPrimitiveArrayCritical, static_cast<int>(nth));
        const size_t before = jni.criticalRegions();
        EXPECT_EQ(read(), nullptr) << "lend " << nth << " failed";
        expectOutOfMemoryAndNothingLent();
        EXPECT_EQ(jni.criticalRegions() - before, nth - 1) << "no lend after the failed one";
        EXPECT_NE(jni.pendingMessage().find("elements"), std::string::npos) << jni.pendingMessage();
        EXPECT_TRUE(logged("AcqrsD1_readData"));
        EXPECT_FALSE(logged("AcqrsD1_errorMessage")) << "the JVM's own exception is left as it is";
        jni.clearPending();
    }
    EXPECT_NE(read(), nullptr) << "the next read starts clean";
}

// When the small array cannot be made, or lent, the read ends as when the waveform cannot be lent.
TEST_F(LargeRead, ASmallArrayThatCannotBeMadeOrLentRaisesOutOfMemoryError) {
    const struct {
        const char* what;
        minijni::Fault fault;
        int nth;
    } cases[] = {
        {"the small array not made", minijni::Fault::NewDoubleArray, 2},  // after the waveform's
        {"the small array not lent", minijni::Fault::GetPrimitiveArrayCritical, 1},
        {"the small array not lent again", minijni::Fault::GetPrimitiveArrayCritical, 2},
    };
    jni.setCriticalLending(minijni::Env::Lending::unreported_copies);
    for (const auto& c : cases) {
        jni.failNth(c.fault, c.nth);
        const size_t writes_before = jni.regionWrites();
        EXPECT_EQ(read(), nullptr) << c.what;
        expectOutOfMemoryAndNothingLent();
        EXPECT_EQ(jni.regionWrites(), writes_before) << c.what;
        jni.clearPending();
    }
}

TEST_F(JvmFaults, AnArrayThatCannotBeMadeEndsTheReadWhereTheModelMakesIt) {
    jobject dc440 = device(DC440BRIDGE_CLASS_NAME);
    ASSERT_TRUE(DC440BRIDGE_JNI(nativeInitialize)(env, dc440));
    aqsim_log_clear();
    jni.failNext(minijni::Fault::NewDoubleArray);
    EXPECT_EQ(DC440BRIDGE_JNI(nativeGetData)(env, dc440, 1, 100, 1, 100), nullptr);
    EXPECT_TRUE(jni.pending());
    EXPECT_FALSE(logged("AcqrsD1_acquire")) << "the DC440 makes its array before it acquires";
    jni.clearPending();

    jobject dp210 = device(DP210BRIDGE_CLASS_NAME);
    ASSERT_TRUE(DP210BRIDGE_JNI(nativeInitialize)(env, dp210));
    aqsim_log_clear();
    jni.failNext(minijni::Fault::NewDoubleArray);
    EXPECT_EQ(DP210BRIDGE_JNI(nativeGetData)(env, dp210, 1, 100, 1, 100), nullptr);
    EXPECT_TRUE(jni.pending());
    EXPECT_TRUE(logged("AcqrsD1_readData")) << "the DP210 makes its array after a successful read";
    EXPECT_FALSE(logged("AcqrsD1_errorMessage")) << "the JVM's own exception is left as it is";
}

TEST_F(JvmFaults, CurveElementsThatCannotBeLentRaiseOutOfMemoryError) {
    visasim_detach_all();
    char resource[256];
    ASSERT_EQ(visasim_attach("TDS2012", "C010001", resource, sizeof resource), 0);
    visasim_set_timeout(100);
    jobject tds = device(TDS2012BRIDGE_CLASS_NAME);
    ASSERT_TRUE(TDS2012BRIDGE_JNI(nativeInitialize)(env, tds));
    TDS2012BRIDGE_JNI(nativeConfigure)(env, tds);
    jni.failNext(minijni::Fault::GetDoubleArrayElements);
    EXPECT_EQ(TDS2012BRIDGE_JNI(nativeGetData)(env, tds, 1), nullptr);
    expectOutOfMemoryAndNothingLent();
    jni.clearPending();
    jobject curve = TDS2012BRIDGE_JNI(nativeGetData)(env, tds, 1);
    ASSERT_NE(curve, nullptr) << "the next transfer starts clean";
    EXPECT_EQ(jni.doubles(curve).size(), 2500u);
    TDS2012BRIDGE_JNI(nativeClose)(env, tds);
}

TEST_F(JvmFaults, WaveformElementsThatCannotBeLentRaiseOutOfMemoryError) {
    visasim_detach_all();
    char resource[256];
    ASSERT_EQ(visasim_attach("MSO7104", "MY47000001", resource, sizeof resource), 0);
    jobject mso = device(MSO7104BRIDGE_CLASS_NAME);
    ASSERT_TRUE(MSO7104BRIDGE_JNI(nativeInitialize)(env, mso));
    MSO7104BRIDGE_JNI(nativeConfigure)(env, mso);
    jni.failNext(minijni::Fault::GetPrimitiveArrayCritical);
    EXPECT_EQ(MSO7104BRIDGE_JNI(nativeGetData)(env, mso, 1), nullptr);
    expectOutOfMemoryAndNothingLent();
    jni.clearPending();
    MSO7104BRIDGE_JNI(nativeClose)(env, mso);
}

// A raise releases its local reference to the exception's class (jni_throw.h): the JVM frees a native's local
// references only when it returns, and guarantees room for few of them before.
TEST_F(JvmFaults, ARaiseLeavesNoLocalReferenceBehind) {
    using Native = void (*)(JNIEnv*, jobject);
    struct Case {
        const char* what;
        const char* class_name;
        Native prepare;  // not counted; may be null
        Native call;
    };
    const Native open_mso = [](JNIEnv* env, jobject object) {
        ASSERT_TRUE(MSO7104BRIDGE_JNI(nativeInitialize)(env, object));
        std::string block = "#800001001" + std::string(1001, 'x') + "\n";
        visasim_override_reply(":WAVEFORM:DATA?", reinterpret_cast<const unsigned char*>(block.data()), block.size());
    };
    const Case cases[] = {
        {"the digitizer driver's failure", DC440BRIDGE_CLASS_NAME, nullptr,
         [](JNIEnv* env, jobject object) {
             DC440BRIDGE_JNI(nativeConfigure)(env, object, 100, 1, 1e-9, 0.0);
         }},
        {"VISA's failure", MSO7104BRIDGE_CLASS_NAME, nullptr,
         [](JNIEnv* env, jobject object) { MSO7104BRIDGE_JNI(nativeConfigure)(env, object); }},
        {"the bridge's own refusal", MSO7104BRIDGE_CLASS_NAME, open_mso,
         [](JNIEnv* env, jobject object) {
             EXPECT_EQ(MSO7104BRIDGE_JNI(nativeGetData)(env, object, 1), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        jobject object = device(c.class_name);
        if (c.prepare != nullptr) c.prepare(env, object);
        ASSERT_FALSE(jni.pending());
        size_t references = jni.liveReferences();
        c.call(env, object);
        EXPECT_EQ(jni.pendingClass(), "tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException");
        EXPECT_EQ(jni.liveReferences(), references);
        jni.clearPending();
    }
}

TEST_F(JvmFaults, ADescriptionThatCannotBeMadeEndsInitializeBeforeTheCallbacks) {
    jobject dc440 = device(DC440BRIDGE_CLASS_NAME);
    jni.failNext(minijni::Fault::NewStringUTF);
    EXPECT_FALSE(DC440BRIDGE_JNI(nativeInitialize)(env, dc440));
    EXPECT_TRUE(jni.pending());
    EXPECT_TRUE(jni.calls().empty()) << "neither callback is made";
    EXPECT_FALSE(logged("AcqrsD1_getNbrChannels"));
}

TEST_F(JvmFaults, ANameQueryThatWritesNoNameGivesJavaAnEmptyDescription) {
    struct Digitizer {
        const char* class_name;
        jboolean(JNICALL* initialize)(JNIEnv*, jobject);
    };
    const Digitizer digitizers[] = {
        {DC440BRIDGE_CLASS_NAME,
         DC440BRIDGE_JNI(nativeInitialize)},
        {DP210BRIDGE_CLASS_NAME,
         DP210BRIDGE_JNI(nativeInitialize)},
    };
    for (const Digitizer& digitizer : digitizers) {
        jobject object = device(digitizer.class_name);
        jni.clearCalls();
        write_no_name = true;
        paint_stack('Z');
        jboolean initialized = digitizer.initialize(env, object);
        write_no_name = false;
        EXPECT_TRUE(initialized) << digitizer.class_name;
        ASSERT_EQ(jni.calls().size(), 2u) << digitizer.class_name;
        const minijni::Call& described = jni.calls().front();
        EXPECT_EQ(described.method, "setDescription");
        ASSERT_EQ(described.arguments.size(), 1u);
        EXPECT_EQ(described.arguments[0].text, "") << digitizer.class_name << ": bytes of the stack reached Java";
    }
}

// When the driver cannot describe the failing status, the message names that status, not the one of the
// describing call.
TEST_F(JvmFaults, AStatusWithoutDescriptionIsNamedInTheMessage) {
    struct Case {
        const char* what;
        void (*arrange)();
        const char* class_name;
        void (*configure)(JNIEnv*, jobject);
        const char* message;
    };
    const Case cases[] = {
        {"the digitizer driver's description fails",
         [] {
             aqsim_fail("AcqrsD1_calibrate", AQSIM_ERR_BAD_PARAMETER, 0);
             aqsim_fail("AcqrsD1_errorMessage", AQSIM_ERR_OUT_OF_MEMORY, 0);
         },
         DC440BRIDGE_CLASS_NAME,
         [](JNIEnv* env, jobject object) {
             DC440BRIDGE_JNI(nativeConfigure)(env, object, 100, 1, 1e-9, 0.0);
         },
         "Acqiris driver status -1074118640 (0xBFFA4010), for which the driver gives no description"},
        {"the digitizer driver describes the status with an empty text",
         [] {
             aqsim_fail("AcqrsD1_calibrate", AQSIM_ERR_BAD_PARAMETER, 0);
             aqsim_set_error_text(AQSIM_ERR_BAD_PARAMETER, "");
         },
         DC440BRIDGE_CLASS_NAME,
         [](JNIEnv* env, jobject object) {
             DC440BRIDGE_JNI(nativeConfigure)(env, object, 100, 1, 1e-9, 0.0);
         },
         "Acqiris driver status -1074118640 (0xBFFA4010), for which the driver gives no description"},
        {"the digitizer driver describes the status",
         [] {
             aqsim_fail("AcqrsD1_calibrate", AQSIM_ERR_BAD_PARAMETER, 0);
             aqsim_set_error_text(AQSIM_ERR_BAD_PARAMETER, "a parameter out of range");
         },
         DC440BRIDGE_CLASS_NAME,
         [](JNIEnv* env, jobject object) {
             DC440BRIDGE_JNI(nativeConfigure)(env, object, 100, 1, 1e-9, 0.0);
         },
         "a parameter out of range"},
        {"VISA's description fails",
         [] {
             visasim_fail_call("viPrintf", VI_ERROR_IO, 0);
             visasim_fail_call("viStatusDesc", VI_ERROR_ALLOC, 0);
         },
         TDS2012BRIDGE_CLASS_NAME,
         [](JNIEnv* env, jobject object) {
             TDS2012BRIDGE_JNI(nativeConfigure)(env, object);
         },
         "VISA status -1073807298 (0xBFFF003E), for which the library gives no description"},
    };
    for (const Case& c : cases) {
        aqsim_reset();
        visasim_reset();
        c.arrange();
        c.configure(env, device(c.class_name));
        ASSERT_TRUE(jni.pending()) << c.what;
        EXPECT_EQ(jni.pendingClass(), "tovid/tarsk/olem/k417/serbaun/core/exceptions/DeviceException") << c.what;
        EXPECT_EQ(jni.pendingMessage(), c.message) << c.what;
        jni.clearPending();
    }
}

}  // namespace
