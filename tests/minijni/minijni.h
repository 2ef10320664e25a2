// A minimal JNI environment for driving the bridges where no JVM can run: under Wine on Windows, and in
// native harnesses (fuzzing) on Linux. It implements the JNI functions the bridges use, with the rules
// that HotSpot's -Xcheck:jni enforces on them, and records what the bridges did: exceptions left pending,
// arrays and strings made, methods called. Every other JNI function, and every broken rule, ends the
// process with a message that names it.
#pragma once

#include <jni.h>

#include <stddef.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace minijni {

// One argument of a recorded call, by its JNI type letter.
struct Value {
    char type = 'V';     // Z B C S I J F D, or L for a reference
    long long integer = 0;
    double real = 0;
    jobject object = nullptr;
    std::string text;    // the characters of a java/lang/String argument
};

struct Call {
    jobject object = nullptr;
    std::string class_name;
    std::string method;
    std::string signature;
    std::vector<Value> arguments;
};

// JNI functions that can be made to fail once, as a JVM out of memory would.
enum class Fault { NewDoubleArray, NewStringUTF, GetDoubleArrayElements, GetPrimitiveArrayCritical };

class Env {
public:
    Env();
    ~Env();
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    JNIEnv* env();

    // A class that FindClass finds (name with slashes); the common java/lang classes are known already.
    void defineClass(const std::string& name);
    // A method that GetMethodID finds on the class (which is defined if it was not).
    void defineMethod(const std::string& class_name, const std::string& method, const std::string& signature);
    // A new object of a defined class, as a reference the test owns.
    jobject newObject(const std::string& class_name);
    // Runs after each recorded call, e.g. to throw from inside a callback.
    void onCall(std::function<void(Env&, const Call&)> handler);

    // The pending exception: its class name and message; empty when none.
    bool pending() const;
    std::string pendingClass() const;
    std::string pendingMessage() const;
    void clearPending();
    // Leaves an exception pending, as a Java callback that throws would.
    void throwPending(const std::string& class_name, const std::string& message);

    const std::vector<Call>& calls() const;
    void clearCalls();

    // The elements of a double[] that the bridge returned; a violation for anything else.
    std::vector<double> doubles(jobject array) const;
    std::string string(jobject text) const;
    bool isNull(jobject reference) const;
    // Element buffers lent out and not yet released, and critical regions still open.
    size_t outstandingElements() const;
    bool inCritical() const;
    // Local references made and not deleted yet, those the test made itself included. A JVM frees a native's
    // local references when it returns, but only a few are guaranteed room within one native.
    size_t liveReferences() const;
    // Critical regions opened so far (successful GetPrimitiveArrayCritical calls).
    size_t criticalRegions() const { return critical_regions_; }
    // The mode of every ReleasePrimitiveArrayCritical so far, in order.
    const std::vector<jint>& criticalReleases() const { return critical_releases_; }
    // SetDoubleArrayRegion calls so far that wrote into an array.
    size_t regionWrites() const { return region_writes_; }

    // How GetPrimitiveArrayCritical lends a double[]'s elements: a fresh copy each time (the default), as
    // HotSpot does under -Xcheck:jni, reported as a copy or, as HotSpot reports it, not; or the elements
    // themselves, as HotSpot does without the checks.
    enum class Lending { copies, unreported_copies, elements };
    void setCriticalLending(Lending lending) { critical_lending_ = lending; }

    // The next call of the function fails; failNth(fault, n) lets n - 1 calls succeed first and fails the
    // n-th (the calls of a waveform read that lends its elements a part at a time, say). Each fault is
    // queued and fails once; a function's faults are taken in the order they were queued.
    void failNext(Fault fault) { failNth(fault, 1); }
    void failNth(Fault fault, int nth);

    // The longest array that New<Type>Array makes; a longer one raises OutOfMemoryError, as a JVM whose
    // heap cannot hold it does.
    jsize arrayLimit() const { return array_limit_; }
    void setArrayLimit(jsize elements) { array_limit_ = elements; }

    // Ends the process with the message (after the environment's context), as JNI misuse does.
    [[noreturn]] static void violation(const char* function, const std::string& message);

    struct Object;
    struct Reference;
    struct Method;

private:
    friend struct Functions;
    struct Handle {
        JNIEnv_ env;
        Env* owner;
    };

    Object* object(jobject reference, const char* function) const;
    jobject newReference(Object* target);
    Object* newInstance(const std::string& kind);
    Object* classNamed(const std::string& name);
    bool takeFault(Fault fault);
    void enter(const char* function, bool allowed_with_pending = false);

    std::unique_ptr<JNINativeInterface_> table_;
    Handle handle_;
    std::deque<std::unique_ptr<Object>> objects_;
    std::deque<std::unique_ptr<Reference>> references_;
    std::deque<std::unique_ptr<Method>> methods_;
    std::map<std::string, Object*> classes_;
    std::map<const void*, Object*> lent_;  // element buffer -> its array
    std::map<const void*, int> in_place_;  // elements lent in place -> lends not yet released
    int critical_ = 0;
    size_t critical_regions_ = 0;
    std::vector<jint> critical_releases_;
    size_t region_writes_ = 0;
    Lending critical_lending_ = Lending::copies;
    jsize array_limit_ = jsize{1} << 26;  // a JVM with a modest heap
    Object* pending_ = nullptr;
    std::vector<Call> calls_;
    struct PendingFault {
        Fault fault;
        int calls_before;  // calls of the function that still succeed before this one fails
    };
    std::vector<PendingFault> faults_;
    std::function<void(Env&, const Call&)> on_call_;
};

}  // namespace minijni
