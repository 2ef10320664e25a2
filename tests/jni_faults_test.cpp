// What the bridges do when the JVM itself cannot serve them: an array it cannot make, elements it cannot
// lend, a string it cannot make. HotSpot does this without an exception for the elements, so the bridges
// must raise OutOfMemoryError themselves and must never write through a null pointer. A real JVM cannot be
// made to fail on cue; the minimal JNI environment can.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "../sim/acqiris/aqsim.h"
#include "../sim/visa/visasim.h"
#include "minijni.h"
#include "tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440.h"
#include "tovid_tarsk_olem_k417_serbaun_acqiris_AcqirisDP210.h"
#include "tovid_tarsk_olem_k417_serbaun_agilent_AgilentMSO7104.h"
#include "tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012.h"

namespace {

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
    jobject dc440 = device("tovid/tarsk/olem/k417/plondik/acqiris/AcqirisDC440");
    ASSERT_TRUE(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeInitialize(env, dc440));
    Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeConfigure(env, dc440, 100, 2, 1e-9, 0.0);
    ASSERT_FALSE(jni.pending());
    jni.failNext(minijni::Fault::GetPrimitiveArrayCritical);
    EXPECT_EQ(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeGetData(env, dc440, 1, 100, 2, 100), nullptr);
    expectOutOfMemoryAndNothingLent();
}

TEST_F(JvmFaults, AnArrayThatCannotBeMadeEndsTheReadWhereTheModelMakesIt) {
    jobject dc440 = device("tovid/tarsk/olem/k417/plondik/acqiris/AcqirisDC440");
    ASSERT_TRUE(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeInitialize(env, dc440));
    aqsim_log_clear();
    jni.failNext(minijni::Fault::NewDoubleArray);
    EXPECT_EQ(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeGetData(env, dc440, 1, 100, 1, 100), nullptr);
    EXPECT_TRUE(jni.pending());
    EXPECT_FALSE(logged("AcqrsD1_acquire")) << "the DC440 makes its array before it acquires";
    jni.clearPending();

    jobject dp210 = device("tovid/tarsk/olem/k417/serbaun/acqiris/AcqirisDP210");
    ASSERT_TRUE(Java_tovid_tarsk_olem_k417_serbaun_acqiris_AcqirisDP210_nativeInitialize(env, dp210));
    aqsim_log_clear();
    jni.failNext(minijni::Fault::NewDoubleArray);
    EXPECT_EQ(Java_tovid_tarsk_olem_k417_serbaun_acqiris_AcqirisDP210_nativeGetData(env, dp210, 1, 100, 1, 100), nullptr);
    EXPECT_TRUE(jni.pending());
    EXPECT_TRUE(logged("AcqrsD1_readData")) << "the DP210 makes its array after a successful read";
    EXPECT_FALSE(logged("AcqrsD1_errorMessage")) << "the JVM's own exception is left as it is";
}

TEST_F(JvmFaults, CurveElementsThatCannotBeLentRaiseOutOfMemoryError) {
    visasim_detach_all();
    char resource[256];
    ASSERT_EQ(visasim_attach("TDS2012", "C010001", resource, sizeof resource), 0);
    visasim_set_timeout(100);
    jobject tds = device("tovid/tarsk/olem/k417/serbaun/tektronix/TektronixTDS2012");
    ASSERT_TRUE(Java_tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012_nativeInitialize(env, tds));
    Java_tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012_nativeConfigure(env, tds);
    jni.failNext(minijni::Fault::GetDoubleArrayElements);
    EXPECT_EQ(Java_tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012_nativeGetData(env, tds, 1), nullptr);
    expectOutOfMemoryAndNothingLent();
    jni.clearPending();
    jobject curve = Java_tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012_nativeGetData(env, tds, 1);
    ASSERT_NE(curve, nullptr) << "the next transfer starts clean";
    EXPECT_EQ(jni.doubles(curve).size(), 2500u);
    Java_tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012_nativeClose(env, tds);
}

TEST_F(JvmFaults, WaveformElementsThatCannotBeLentRaiseOutOfMemoryError) {
    visasim_detach_all();
    char resource[256];
    ASSERT_EQ(visasim_attach("MSO7104", "MY47000001", resource, sizeof resource), 0);
    jobject mso = device("tovid/tarsk/olem/k417/serbaun/agilent/AgilentMSO7104");
    ASSERT_TRUE(Java_tovid_tarsk_olem_k417_serbaun_agilent_AgilentMSO7104_nativeInitialize(env, mso));
    Java_tovid_tarsk_olem_k417_serbaun_agilent_AgilentMSO7104_nativeConfigure(env, mso);
    jni.failNext(minijni::Fault::GetPrimitiveArrayCritical);
    EXPECT_EQ(Java_tovid_tarsk_olem_k417_serbaun_agilent_AgilentMSO7104_nativeGetData(env, mso, 1), nullptr);
    expectOutOfMemoryAndNothingLent();
    jni.clearPending();
    Java_tovid_tarsk_olem_k417_serbaun_agilent_AgilentMSO7104_nativeClose(env, mso);
}

TEST_F(JvmFaults, ADescriptionThatCannotBeMadeEndsInitializeBeforeTheCallbacks) {
    jobject dc440 = device("tovid/tarsk/olem/k417/plondik/acqiris/AcqirisDC440");
    jni.failNext(minijni::Fault::NewStringUTF);
    EXPECT_FALSE(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_nativeInitialize(env, dc440));
    EXPECT_TRUE(jni.pending());
    EXPECT_TRUE(jni.calls().empty()) << "neither callback is made";
    EXPECT_FALSE(logged("AcqrsD1_getNbrChannels"));
}

}  // namespace
