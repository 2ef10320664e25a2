/*
 * Drives the fake JNI environment through the same JNIEnv calls that a bridge makes, then reads
 * back through minijni::Env what it recorded or left pending. The fixture builds a fresh
 * environment for each test, so exceptions, queued faults and recorded calls do not carry over. A
 * pending exception or an open critical region makes most further JNI calls end the process, which
 * decides the order of steps in many tests. The death tests provoke that ending in a child process
 * and match the message it prints.
 */
#include "minijni.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MiniJniTest : public ::testing::Test {
protected:
    // app/Other gets no defineClass call because defineMethod defines the class itself. Its
    // setChannels has the same name and signature as the one on app/Device, so only the owning
    // class tells the two apart.
    void SetUp() override {
        jni.defineClass("app/Device");
        jni.defineMethod("app/Device", "setDescription", "(Ljava/lang/String;)V");
        jni.defineMethod("app/Device", "setChannels", "(I)V");
        jni.defineMethod("app/Device", "mixed", "(ZJD[DLjava/lang/String;F)V");
        jni.defineMethod("app/Other", "setChannels", "(I)V");
        device = jni.newObject("app/Device");
    }

    // Looks the method up through the device's class, as a bridge does. Each call makes a local
    // reference to the class and does not delete it, so keep it out of a span in which
    // liveReferences() is compared. A failed lookup returns null and leaves its exception pending.
    jmethodID method(const char* name, const char* signature) {
        jclass clazz = env->GetObjectClass(device);
        return env->GetMethodID(clazz, name, signature);
    }

    minijni::Env jni;
    // Must stay declared after jni: members are initialised in declaration order, and this one
    // calls into jni.
    JNIEnv* env = jni.env();
    jobject device = nullptr;
};

using MiniJniDeathTest = MiniJniTest;

TEST_F(MiniJniTest, FindsDefinedClassesAndLeavesNoClassDefFoundErrorForOthers) {
    EXPECT_NE(env->FindClass("app/Device"), nullptr);
    EXPECT_FALSE(jni.pending());
    // The failing lookup comes last because its exception stays pending.
    EXPECT_EQ(env->FindClass("app/Missing"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    EXPECT_EQ(jni.pendingClass(), "java/lang/NoClassDefFoundError");
    EXPECT_EQ(jni.pendingMessage(), "app/Missing");
}

TEST_F(MiniJniTest, ThrowNewLeavesTheExceptionPendingWithItsMessage) {
    // A baseline rather than zero, since the device made in SetUp already counts as a live
    // reference.
    size_t references = jni.liveReferences();
    jclass clazz = env->FindClass("java/lang/OutOfMemoryError");
    EXPECT_EQ(jni.liveReferences(), references + 1);
    EXPECT_EQ(env->ThrowNew(clazz, "no room"), 0);
    env->DeleteLocalRef(clazz);  // allowed with an exception pending
    EXPECT_EQ(jni.liveReferences(), references);
    ASSERT_TRUE(jni.pending());
    EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
    EXPECT_EQ(jni.pendingMessage(), "no room");
    // ExceptionOccurred returns a new local reference, so the counts above are compared before it
    // is called.
    EXPECT_NE(env->ExceptionOccurred(), nullptr);
    env->ExceptionClear();
    EXPECT_FALSE(jni.pending());
    EXPECT_EQ(env->ExceptionOccurred(), nullptr);
}

TEST_F(MiniJniTest, RecordsVoidCallsWithEveryArgumentType) {
    jstring text = env->NewStringUTF("DC440 \xC3\xA9");
    jdoubleArray values = env->NewDoubleArray(3);
    env->CallVoidMethod(device, method("setDescription", "(Ljava/lang/String;)V"), text);
    // The variadic call promotes JNI_TRUE to int and 0.25f to double, so the environment has to
    // read each argument by its signature letter. The jlong needs more than 32 bits: cut to its
    // low half it would read back as -705032704.
    env->CallVoidMethod(device, method("mixed", "(ZJD[DLjava/lang/String;F)V"), JNI_TRUE, jlong{-5000000000LL}, 2.5,
                        values, text, 0.25f);
    // Only the two CallVoidMethod calls count; making the string and the array and looking up the
    // methods add nothing. The check is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(jni.calls().size(), 2u);
    EXPECT_EQ(jni.calls()[0].method, "setDescription");
    EXPECT_EQ(jni.calls()[0].class_name, "app/Device");
    ASSERT_EQ(jni.calls()[0].arguments.size(), 1u);
    EXPECT_EQ(jni.calls()[0].arguments[0].text, "DC440 \xC3\xA9");

    const std::vector<minijni::Value>& mixed = jni.calls()[1].arguments;
    ASSERT_EQ(mixed.size(), 6u);
    EXPECT_EQ(mixed[0].type, 'Z');
    EXPECT_EQ(mixed[0].integer, 1);
    EXPECT_EQ(mixed[1].type, 'J');
    EXPECT_EQ(mixed[1].integer, -5000000000LL);
    EXPECT_EQ(mixed[2].real, 2.5);
    EXPECT_EQ(mixed[3].object, values);
    EXPECT_EQ(mixed[4].text, "DC440 \xC3\xA9");
    EXPECT_EQ(mixed[5].type, 'F');
    // 0.25 is exact in binary, so the trip from float to double allows an exact comparison.
    EXPECT_EQ(mixed[5].real, 0.25);
}

TEST_F(MiniJniTest, CallArrayFormRecordsLikeTheVariadicOne) {
    jvalue argument;
    argument.i = 4;
    env->CallVoidMethodA(device, method("setChannels", "(I)V"), &argument);
    ASSERT_EQ(jni.calls().size(), 1u);
    EXPECT_EQ(jni.calls()[0].arguments[0].integer, 4);
}

TEST_F(MiniJniTest, MissingMethodLeavesNoSuchMethodError) {
    // The name exists on the class but with (I)V, so this shows that the signature takes part in
    // the lookup.
    EXPECT_EQ(method("setChannels", "(J)V"), nullptr);
    EXPECT_EQ(jni.pendingClass(), "java/lang/NoSuchMethodError");
}

TEST_F(MiniJniTest, CallbackHandlerCanThrowFromInsideTheCall) {
    // The handler runs inside CallVoidMethod, so the exception is already pending when that call
    // returns, as after a Java callback that throws.
    jni.onCall([](minijni::Env& e, const minijni::Call& call) {
        if (call.method == "setChannels") e.throwPending("java/lang/IllegalStateException", "rejected");
    });
    env->CallVoidMethod(device, method("setChannels", "(I)V"), 2);
    EXPECT_TRUE(env->ExceptionCheck());
    EXPECT_EQ(jni.pendingMessage(), "rejected");
}

TEST_F(MiniJniTest, ElementsAreCopiesThatReleaseModesWriteBackOrDrop) {
    struct Case {
        jint mode;
        double expected;
        size_t outstanding;
    };
    // Mode 0 writes back and frees the buffer, JNI_COMMIT writes back but keeps it lent, and
    // JNI_ABORT frees it without writing back, so the 7.0 is lost and the element stays 0.0.
    for (Case c : {Case{0, 7.0, 0}, Case{JNI_COMMIT, 7.0, 1}, Case{JNI_ABORT, 0.0, 0}}) {
        jdoubleArray array = env->NewDoubleArray(2);
        // Starts as false so that a true value can only come from the call.
        jboolean is_copy = JNI_FALSE;
        jdouble* elements = env->GetDoubleArrayElements(array, &is_copy);
        ASSERT_NE(elements, nullptr);
        EXPECT_TRUE(is_copy);
        elements[1] = 7.0;
        EXPECT_EQ(jni.doubles(array)[1], 0.0) << "a copy until released";
        env->ReleaseDoubleArrayElements(array, elements, c.mode);
        EXPECT_EQ(jni.doubles(array)[1], c.expected) << "mode " << c.mode;
        EXPECT_EQ(jni.outstandingElements(), c.outstanding) << "mode " << c.mode;
        // The committed buffer is still lent. Without this release the JNI_ABORT case that follows
        // would count one outstanding buffer instead of none.
        if (c.mode == JNI_COMMIT) env->ReleaseDoubleArrayElements(array, elements, JNI_ABORT);
    }
}

TEST_F(MiniJniTest, CriticalRegionOpensAndCloses) {
    jdoubleArray array = env->NewDoubleArray(4);
    EXPECT_EQ(env->GetArrayLength(array), 4);
    double* elements = static_cast<double*>(env->GetPrimitiveArrayCritical(array, nullptr));
    ASSERT_NE(elements, nullptr);
    // Until the release, only methods of jni are used, because a JNI call such as FindClass would
    // end the process here.
    EXPECT_TRUE(jni.inCritical());
    elements[3] = -1.5;
    env->ReleasePrimitiveArrayCritical(array, elements, 0);
    EXPECT_FALSE(jni.inCritical());
    EXPECT_EQ(jni.doubles(array), (std::vector<double>{0, 0, 0, -1.5}));
}

TEST_F(MiniJniTest, ArrayLengthsOutsideTheJavaRangeLeaveTheirException) {
    EXPECT_EQ(env->NewDoubleArray(-1), nullptr);
    EXPECT_EQ(jni.pendingClass(), "java/lang/NegativeArraySizeException");
    // The next NewDoubleArray would otherwise be a JNI call with an exception pending, which ends
    // the process.
    jni.clearPending();
    EXPECT_EQ(env->NewDoubleArray(0x7FFFFFFF), nullptr);
    EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
}

TEST_F(MiniJniTest, ArraysUpToTheLimitAreMadeLongerOnesRunOutOfMemory) {
    // The limit is inclusive: 8 elements are made and 9 are refused.
    jni.setArrayLimit(8);
    jdoubleArray array = env->NewDoubleArray(8);
    ASSERT_FALSE(jni.pending());
    EXPECT_EQ(jni.doubles(array).size(), 8u);
    EXPECT_EQ(env->NewDoubleArray(9), nullptr);
    EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
}

TEST_F(MiniJniTest, InjectedFaultsFailOnceAsAJvmOutOfMemoryDoes) {
    jni.failNext(minijni::Fault::NewDoubleArray);
    EXPECT_EQ(env->NewDoubleArray(2), nullptr);
    EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
    jni.clearPending();
    jdoubleArray array = env->NewDoubleArray(2);
    ASSERT_NE(array, nullptr);

    jni.failNext(minijni::Fault::GetPrimitiveArrayCritical);
    // Unlike NewDoubleArray, this failure shows only in the null result, so a caller that checks
    // just for exceptions would miss it.
    EXPECT_EQ(env->GetPrimitiveArrayCritical(array, nullptr), nullptr);
    EXPECT_FALSE(jni.pending()) << "HotSpot leaves nothing pending here";
    EXPECT_FALSE(jni.inCritical());
}

TEST_F(MiniJniTest, AnInjectedFaultCanWaitForTheNthCall) {
    jdoubleArray array = env->NewDoubleArray(2);
    ASSERT_NE(array, nullptr);
    jni.failNth(minijni::Fault::GetPrimitiveArrayCritical, 3);
    // This fault waits behind the one queued above. If it were counted from the start as well,
    // call 1 would fail instead of call 4.
    jni.failNext(minijni::Fault::GetPrimitiveArrayCritical);
    // Call 1 to 5: the third fails, then the queued one on the next call, then the function works again.
    const bool lent[] = {true, true, false, false, true};
    for (size_t call = 0; call < sizeof lent / sizeof lent[0]; ++call) {
        void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
        EXPECT_EQ(elements != nullptr, lent[call]) << "call " << call + 1;
        if (elements != nullptr) env->ReleasePrimitiveArrayCritical(array, elements, 0);
    }
    EXPECT_FALSE(jni.pending());
}

TEST_F(MiniJniDeathTest, UnimplementedSlotsEndTheProcessWithTheirName) {
    EXPECT_DEATH(env->MonitorEnter(device), "MonitorEnter: not implemented");
    EXPECT_DEATH(env->NewIntArray(2), "NewIntArray: not implemented");
    // The C++ wrapper in jni.h forwards its variadic arguments to the CallIntMethodV slot, hence
    // the V in the message. The null method is never looked at.
    EXPECT_DEATH(env->CallIntMethod(device, nullptr), "CallIntMethodV: not implemented");
}

TEST_F(MiniJniDeathTest, MisuseEndsTheProcess) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture and get the environment
        // and the device as parameters.
        void (*misuse)(JNIEnv*, jobject);
        const char* message;
    };
    const Case cases[] = {
        {"call with an exception pending",
         [](JNIEnv* e, jobject) {
             e->ThrowNew(e->FindClass("java/lang/Throwable"), "x");
             e->NewStringUTF("y");
         },
         "NewStringUTF: JNI call made with exception pending"},
        {"ThrowNew over a pending exception",
         [](JNIEnv* e, jobject) {
             // Looked up before the first throw; afterwards FindClass itself would be the call
             // that ends the process, under the wrong name.
             jclass clazz = e->FindClass("java/lang/Throwable");
             e->ThrowNew(clazz, "x");
             e->ThrowNew(clazz, "y");
         },
         "ThrowNew: JNI call made with exception pending"},
        {"call inside a critical region",
         [](JNIEnv* e, jobject) {
             jdoubleArray array = e->NewDoubleArray(1);
             e->GetPrimitiveArrayCritical(array, nullptr);
             e->FindClass("java/lang/String");
         },
         "FindClass: JNI call inside a critical region"},
        {"four-byte UTF-8", [](JNIEnv* e, jobject) { e->NewStringUTF("\xF0\x9F\x98\x80"); },
         "NewStringUTF: input is not modified UTF-8"},
        {"release of foreign elements",
         [](JNIEnv* e, jobject) {
             jdoubleArray array = e->NewDoubleArray(1);
             double other[1] = {0};
             e->ReleaseDoubleArrayElements(array, other, 0);
         },
         "elements that were not lent"},
        {"a write past the end of lent elements",
         [](JNIEnv* e, jobject) {
             jdoubleArray array = e->NewDoubleArray(3);
             jdouble* elements = e->GetDoubleArrayElements(array, nullptr);
             // Index 3 is one past the three elements. The write is reported at the release, which
             // is why the expected message names that function.
             elements[3] = 1.0;
             e->ReleaseDoubleArrayElements(array, elements, 0);
         },
         "ReleaseDoubleArrayElements: a write past the end of the elements"},
        {"use of a deleted reference",
         [](JNIEnv* e, jobject object) {
             // This deletes the fixture's own device, but only in the child process, so the next
             // case still has it.
             e->DeleteLocalRef(object);
             e->GetObjectClass(object);
         },
         "GetObjectClass: a reference that was deleted"},
        {"a method of another class",
         [](JNIEnv* e, jobject object) {
             jmethodID other = e->GetMethodID(e->FindClass("app/Other"), "setChannels", "(I)V");
             e->CallVoidMethod(object, other, 1);
         },
         "method setChannels of another class"},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(c.misuse(env, device), c.message) << c.what;
    }
}

}  // namespace
