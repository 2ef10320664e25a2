/*
 * Stands in for a JVM behind a JNIEnv pointer, so that native code can be run and checked without
 * one. The constructor fills a JNI function table with aborting stubs, then puts the Functions
 * members over the slots it supports. A call from native code finds its Env through self, passes
 * the checks in enter, and resolves references through object. Errors that Java would throw become
 * the pending exception, while breaches of the checked JNI rules end the process in violation.
 * Other Env methods define classes, methods and faults, and report recorded calls and lent
 * elements.
 */
#include "minijni.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

namespace minijni {

// A jmethodID is the address of one of these. The owner is compared with the class of the object
// that the method is called on.
struct Env::Method {
    Object* owner;
    std::string name;
    std::string signature;
};

// Classes, instances, strings, arrays and throwables share this struct, and kind tells which
// fields mean something. The pointers in it do not own their targets: objects_ and methods_ do.
struct Env::Object {
    enum Kind { class_object, instance, text, double_array, throwable } kind;
    std::string name;          // class name of a class
    Object* klass = nullptr;   // class of an instance or throwable
    std::string characters;    // a string's characters, a throwable's message
    std::vector<double> doubles;
    std::map<std::string, Method*> methods;  // of a class, by name + signature
};

// A jobject is the address of one of these, not of the Object, so two references to one object are
// different pointers. A deleted one stays in references_ with live false, which is how later use
// of it is recognised.
struct Env::Reference {
    Object* target;
    bool live;
};

namespace {

// The index of a name must equal the index of its slot in the function table, since
// unimplemented<I> reports slot_names[I].
const char* const slot_names[] = {
#include "jni_slots.inc"
};
// Taken from the struct in the JNI header in use, so a header with more slots still gets a stub in
// each of them. Slots past named_slots share one general name.
constexpr size_t slot_count = sizeof(JNINativeInterface_) / sizeof(void*);
constexpr size_t named_slots = sizeof slot_names / sizeof slot_names[0];
static_assert(sizeof(JNINativeInterface_) % sizeof(void*) == 0, "the function table holds pointers only");
static_assert(sizeof(void (*)()) == sizeof(void*), "a function pointer fits a table slot");

// A slot that minijni does not implement. It is stored in slots of every type: it never returns, so the
// arguments it was given, and who clears them from the stack, do not matter.
template <size_t I>
void unimplemented() {
    Env::violation(I < named_slots ? slot_names[I] : "a slot beyond JNI 9", "not implemented by minijni");
}

template <size_t... I>
void fillUnimplemented(JNINativeInterface_* table, std::index_sequence<I...>) {
    // One instantiation per slot, so that each stub knows its own index. The copy covers the whole
    // table, so the real functions must be stored after it.
    void (*stubs[])() = {&unimplemented<I>...};
    memcpy(static_cast<void*>(table), stubs, sizeof stubs);
}

// Length of a valid modified UTF-8 sequence at text, or 0: one to three bytes, no four-byte forms.
size_t modifiedUtf8Length(const unsigned char* text) {
    unsigned char lead = text[0];
    // The high bits of the lead byte decide: 0xC3 gives 2 and 0xE2 gives 3, while 0xF0 and a stray
    // continuation byte such as 0x80 give 0.
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    for (size_t i = 1; i < length; ++i) {
        // A terminating zero is not a continuation byte, so a sequence cut short, such as E2 82
        // 00, returns 0 before anything past the terminator is read.
        if ((text[i] & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

// Does not return, and callers rely on that: object has no return statement after its last call to
// it. The flush comes first because abort need not flush streams.
void Env::violation(const char* function, const std::string& message) {
    fprintf(stderr, "minijni: %s: %s\n", function, message.c_str());
    fflush(stderr);
    abort();
}

struct Functions {
    // The cast holds only while env is the first member of Handle, so that both have the same
    // address.
    static Env& self(JNIEnv* env) { return *reinterpret_cast<Env::Handle*>(env)->owner; }

    static jint JNICALL GetVersion(JNIEnv* env) {
        self(env).enter("GetVersion");
        return JNI_VERSION_1_8;
    }

    static jclass JNICALL FindClass(JNIEnv* env, const char* name) {
        Env& e = self(env);
        e.enter("FindClass");
        if (name == nullptr) Env::violation("FindClass", "null name");
        auto found = e.classes_.find(name);
        if (found == e.classes_.end()) {
            e.throwPending("java/lang/NoClassDefFoundError", name);
            return nullptr;
        }
        return static_cast<jclass>(e.newReference(found->second));
    }

    static jint JNICALL ThrowNew(JNIEnv* env, jclass clazz, const char* message) {
        Env& e = self(env);
        // An earlier exception cannot be replaced from here, since enter refuses the call while
        // one is pending.
        e.enter("ThrowNew");
        Env::Object* klass = e.object(clazz, "ThrowNew");
        if (klass == nullptr || klass->kind != Env::Object::class_object) Env::violation("ThrowNew", "not a class");
        if (message != nullptr) checkModifiedUtf8("ThrowNew", message);
        e.throwPending(klass->name, message != nullptr ? message : "");
        return 0;
    }

    static jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
        Env& e = self(env);
        // True lets the call through while an exception is pending. Native code needs this in
        // order to inspect or clear the exception and to release what it holds.
        e.enter("ExceptionOccurred", true);
        // Makes a new reference, which counts in liveReferences until it is deleted. The exception
        // stays pending.
        return e.pending_ != nullptr ? static_cast<jthrowable>(e.newReference(e.pending_)) : nullptr;
    }

    static void JNICALL ExceptionClear(JNIEnv* env) {
        Env& e = self(env);
        e.enter("ExceptionClear", true);
        e.pending_ = nullptr;
    }

    static jboolean JNICALL ExceptionCheck(JNIEnv* env) {
        Env& e = self(env);
        e.enter("ExceptionCheck", true);
        return e.pending_ != nullptr ? JNI_TRUE : JNI_FALSE;
    }

    static void JNICALL DeleteLocalRef(JNIEnv* env, jobject reference) {
        Env& e = self(env);
        e.enter("DeleteLocalRef", true);
        if (reference == nullptr) return;
        // Called for its checks: an unknown or already deleted reference ends in violation, so the
        // cast below gets a known, live Reference. The Object itself is kept.
        e.object(reference, "DeleteLocalRef");
        reinterpret_cast<Env::Reference*>(reference)->live = false;
    }

    static jclass JNICALL GetObjectClass(JNIEnv* env, jobject object) {
        Env& e = self(env);
        e.enter("GetObjectClass");
        Env::Object* target = e.object(object, "GetObjectClass");
        // A class object has a null klass in this model, so passing a jclass ends here too.
        if (target == nullptr || target->klass == nullptr) Env::violation("GetObjectClass", "not an object with a class");
        return static_cast<jclass>(e.newReference(target->klass));
    }

    static jmethodID JNICALL GetMethodID(JNIEnv* env, jclass clazz, const char* name, const char* signature) {
        Env& e = self(env);
        e.enter("GetMethodID");
        Env::Object* klass = e.object(clazz, "GetMethodID");
        if (klass == nullptr || klass->kind != Env::Object::class_object) Env::violation("GetMethodID", "not a class");
        if (name == nullptr || signature == nullptr) Env::violation("GetMethodID", "null name or signature");
        // The key is the name with the signature straight after it, so "run" and "(I)V" are looked
        // up as "run(I)V". Superclasses are not searched, as Object records none.
        auto found = klass->methods.find(std::string(name) + signature);
        if (found == klass->methods.end()) {
            e.throwPending("java/lang/NoSuchMethodError", name);
            return nullptr;
        }
        return reinterpret_cast<jmethodID>(found->second);
    }

    // Walks the signature and the argument list in step. For "(I[DLjava/lang/String;)V" it reads
    // an int, then two jobjects, and stops at the closing parenthesis.
    static void JNICALL CallVoidMethodV(JNIEnv* env, jobject object, jmethodID method, va_list arguments) {
        Env& e = self(env);
        e.enter("CallVoidMethod");
        Call call = startCall(e, object, method);
        // Starts after the opening parenthesis. The pointer runs inside call.signature, so call
        // may be moved only after the loop.
        const char* type = call.signature.c_str() + 1;
        while (*type != ')') {
            Value value;
            value.type = *type;
            switch (*type) {
                // Variadic arguments narrower than int arrive as int, and a float arrives as
                // double, so va_arg has to ask for the promoted types.
                case 'Z': case 'B': case 'C': case 'S': case 'I': value.integer = va_arg(arguments, int); break;
                case 'J': value.integer = va_arg(arguments, jlong); break;
                case 'F': case 'D': value.real = va_arg(arguments, double); break;
                // Arrays, which start with '[', land here as well as objects, and both are
                // recorded as 'L'.
                default: value.type = 'L'; value.object = va_arg(arguments, jobject); break;
            }
            type = nextType(type);
            call.arguments.push_back(describe(e, value));
        }
        finishCall(e, std::move(call));
    }

    static void JNICALL CallVoidMethodA(JNIEnv* env, jobject object, jmethodID method, const jvalue* arguments) {
        Env& e = self(env);
        e.enter("CallVoidMethodA");
        Call call = startCall(e, object, method);
        const char* type = call.signature.c_str() + 1;
        for (size_t i = 0; *type != ')'; ++i) {
            Value value;
            value.type = *type;
            const jvalue& argument = arguments[i];
            // A jvalue is a union and its members are not promoted, so each case must read the
            // member that matches the signature.
            switch (*type) {
                case 'Z': value.integer = argument.z; break;
                case 'B': value.integer = argument.b; break;
                case 'C': value.integer = argument.c; break;
                case 'S': value.integer = argument.s; break;
                case 'I': value.integer = argument.i; break;
                case 'J': value.integer = argument.j; break;
                case 'F': value.real = argument.f; break;
                case 'D': value.real = argument.d; break;
                default: value.type = 'L'; value.object = argument.l; break;
            }
            type = nextType(type);
            call.arguments.push_back(describe(e, value));
        }
        finishCall(e, std::move(call));
    }

    static void JNICALL CallVoidMethod(JNIEnv* env, jobject object, jmethodID method, ...) {
        va_list arguments;
        va_start(arguments, method);
        // The checks and the recording happen in the V form, which is why that one reports itself
        // as CallVoidMethod.
        CallVoidMethodV(env, object, method, arguments);
        va_end(arguments);
    }

    static jstring JNICALL NewStringUTF(JNIEnv* env, const char* characters) {
        Env& e = self(env);
        e.enter("NewStringUTF");
        if (characters == nullptr) Env::violation("NewStringUTF", "null characters");
        checkModifiedUtf8("NewStringUTF", characters);
        // Tried after the argument checks, so bad characters are reported even in a call that was
        // set to fail.
        if (e.takeFault(Fault::NewStringUTF)) {
            e.throwPending("java/lang/OutOfMemoryError", "injected by minijni");
            return nullptr;
        }
        Env::Object* text = e.newInstance("java/lang/String");
        text->kind = Env::Object::text;
        text->characters = characters;
        return static_cast<jstring>(e.newReference(text));
    }

    static jsize JNICALL GetArrayLength(JNIEnv* env, jarray array) {
        Env& e = self(env);
        e.enter("GetArrayLength");
        return static_cast<jsize>(doubleArray(e, array, "GetArrayLength")->doubles.size());
    }

    static jdoubleArray JNICALL NewDoubleArray(JNIEnv* env, jsize length) {
        Env& e = self(env);
        e.enter("NewDoubleArray");
        if (length < 0) {
            e.throwPending("java/lang/NegativeArraySizeException", std::to_string(length));
            return nullptr;
        }
        // A length over the limit fails before takeFault is reached, so such a call does not use
        // up one counted by failNth.
        if (length > e.array_limit_ || e.takeFault(Fault::NewDoubleArray)) {
            e.throwPending("java/lang/OutOfMemoryError", "Java heap space");
            return nullptr;
        }
        Env::Object* array = e.newInstance("[D");
        array->kind = Env::Object::double_array;
        array->doubles.assign(static_cast<size_t>(length), 0.0);
        return static_cast<jdoubleArray>(e.newReference(array));
    }

    static jdouble* JNICALL GetDoubleArrayElements(JNIEnv* env, jdoubleArray array, jboolean* is_copy) {
        Env& e = self(env);
        e.enter("GetDoubleArrayElements");
        return static_cast<jdouble*>(lend(e, array, is_copy, Fault::GetDoubleArrayElements, "GetDoubleArrayElements"));
    }

    static void JNICALL ReleaseDoubleArrayElements(JNIEnv* env, jdoubleArray array, jdouble* elements, jint mode) {
        Env& e = self(env);
        e.enter("ReleaseDoubleArrayElements", true);
        giveBack(e, array, elements, mode, "ReleaseDoubleArrayElements");
    }

    static void JNICALL GetDoubleArrayRegion(JNIEnv* env, jdoubleArray array, jsize start, jsize length,
                                             jdouble* out) {
        Env& e = self(env);
        e.enter("GetDoubleArrayRegion");
        Env::Object* target = doubleArray(e, array, "GetDoubleArrayRegion");
        // Adding as size_t keeps two large jsize values from overflowing. With 4 elements, start 2
        // and length 2 pass, start 3 and length 2 make 5 and throw, and start 4 with length 0
        // passes. Nothing is copied when it throws.
        if (start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > target->doubles.size()) {
            e.throwPending("java/lang/ArrayIndexOutOfBoundsException", "GetDoubleArrayRegion");
            return;
        }
        if (length > 0) memcpy(out, target->doubles.data() + start, static_cast<size_t>(length) * sizeof(double));
    }

    static void JNICALL SetDoubleArrayRegion(JNIEnv* env, jdoubleArray array, jsize start, jsize length,
                                             const jdouble* in) {
        Env& e = self(env);
        e.enter("SetDoubleArrayRegion");
        Env::Object* target = doubleArray(e, array, "SetDoubleArrayRegion");
        if (start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > target->doubles.size()) {
            e.throwPending("java/lang/ArrayIndexOutOfBoundsException", "SetDoubleArrayRegion");
            return;
        }
        // Counts accepted writes, those of length 0 included. A call that threw is not counted.
        ++e.region_writes_;
        if (length > 0) memcpy(target->doubles.data() + start, in, static_cast<size_t>(length) * sizeof(double));
    }

    static void* JNICALL GetPrimitiveArrayCritical(JNIEnv* env, jarray array, jboolean* is_copy) {
        Env& e = self(env);
        e.enter("GetPrimitiveArrayCritical");
        void* elements = e.critical_lending_ == Env::Lending::elements
                             ? lendInPlace(e, array, is_copy, Fault::GetPrimitiveArrayCritical, "GetPrimitiveArrayCritical")
                             : lend(e, array, is_copy, Fault::GetPrimitiveArrayCritical, "GetPrimitiveArrayCritical");
        // The copy is passed off as the array's own storage. A caller that acts on this and
        // releases with JNI_ABORT loses its writes, which then shows in the array.
        if (elements != nullptr && e.critical_lending_ == Env::Lending::unreported_copies && is_copy != nullptr)
            *is_copy = JNI_FALSE;
        // A failed lend opens no region, so other JNI calls remain allowed after a null result.
        // critical_ is the number of regions open now, critical_regions_ a running total.
        if (elements != nullptr) {
            ++e.critical_;
            ++e.critical_regions_;
        }
        return elements;
    }

    static void JNICALL ReleasePrimitiveArrayCritical(JNIEnv* env, jarray array, void* elements, jint mode) {
        Env& e = self(env);
        e.enter("ReleasePrimitiveArrayCritical", true);
        if (e.critical_ == 0) Env::violation("ReleasePrimitiveArrayCritical", "no critical region is open");
        e.critical_releases_.push_back(mode);
        giveBack(e, array, elements, mode, "ReleasePrimitiveArrayCritical");
        --e.critical_;
    }

    static void checkModifiedUtf8(const char* function, const char* characters) {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(characters);
        while (*at != 0) {
            size_t length = modifiedUtf8Length(at);
            if (length == 0) Env::violation(function, "input is not modified UTF-8");
            at += length;
        }
    }

    static Env::Object* doubleArray(Env& e, jobject array, const char* function) {
        Env::Object* target = e.object(array, function);
        // object returns null for a null reference, so a null array is caught here along with
        // other kinds of object, and callers can use the result unchecked.
        if (target == nullptr || target->kind != Env::Object::double_array) Env::violation(function, "not a double[]");
        return target;
    }

    // The element just past a lent copy holds this pattern; a release that finds it changed names the write
    // past the end, which a sanitizer cannot see inside the copy's own block.
    static constexpr unsigned long long guard_bits = 0x7FF8DEADBEEF0001ull;

    // Elements are always a copy, as HotSpot makes them, so that writes past the end and writes never
    // released both show.
    static void* lend(Env& e, jobject array, jboolean* is_copy, Fault fault, const char* function) {
        Env::Object* target = doubleArray(e, array, function);
        if (e.takeFault(fault)) return nullptr;  // as a JVM out of memory: null, nothing pending
        // One element more than the array has, for the guard: an array of 3 gets 4 doubles with
        // the guard at index 3. An empty array thus still has an address to lend.
        double* copy = new double[target->doubles.size() + 1];
        if (!target->doubles.empty()) memcpy(copy, target->doubles.data(), target->doubles.size() * sizeof(double));
        memcpy(&copy[target->doubles.size()], &guard_bits, sizeof guard_bits);
        // Remembers which array the copy belongs to, so that giveBack can refuse it for another
        // one.
        e.lent_[copy] = target;
        if (is_copy != nullptr) *is_copy = JNI_TRUE;
        return copy;
    }

    // The array's own elements, lent in place: they stay where they are while any lend of them is out.
    static void* lendInPlace(Env& e, jobject array, jboolean* is_copy, Fault fault, const char* function) {
        Env::Object* target = doubleArray(e, array, function);
        if (target->doubles.empty()) return lend(e, array, is_copy, fault, function);  // no address to lend
        if (e.takeFault(fault)) return nullptr;
        double* elements = target->doubles.data();
        // Counts lends, because the same address can be lent several times before the first
        // release.
        ++e.in_place_[elements];
        if (is_copy != nullptr) *is_copy = JNI_FALSE;
        return elements;
    }

    static void giveBack(Env& e, jobject array, void* elements, jint mode, const char* function) {
        Env::Object* target = doubleArray(e, array, function);
        if (mode != 0 && mode != JNI_COMMIT && mode != JNI_ABORT) Env::violation(function, "unknown release mode");
        auto in_place = e.in_place_.find(elements);
        // The second test ties the address to this array. In-place elements released for another
        // array fall through to the lookup in lent_ and end in violation there.
        if (in_place != e.in_place_.end() && elements == target->doubles.data()) {
            // Nothing is copied, since the writes went straight into the array. For the same
            // reason JNI_ABORT undoes nothing here.
            if (mode != JNI_COMMIT && --in_place->second == 0) e.in_place_.erase(in_place);
            return;
        }
        auto found = e.lent_.find(elements);
        if (found == e.lent_.end() || found->second != target)
            Env::violation(function, "elements that were not lent for this array");
        double* copy = static_cast<double*>(elements);
        // Checked in each release mode, JNI_ABORT included. Bytes are compared instead of doubles,
        // so that a change in any bit counts.
        if (memcmp(&copy[target->doubles.size()], &guard_bits, sizeof guard_bits) != 0)
            Env::violation(function, "a write past the end of the elements");
        if (mode != JNI_ABORT && !target->doubles.empty())
            memcpy(target->doubles.data(), copy, target->doubles.size() * sizeof(double));
        // After JNI_COMMIT the copy stays lent, and a further release with another mode is needed
        // to free it.
        if (mode != JNI_COMMIT) {
            e.lent_.erase(found);
            delete[] copy;
        }
    }

    static Call startCall(Env& e, jobject object, jmethodID method) {
        Env::Object* target = e.object(object, "CallVoidMethod");
        if (target == nullptr || method == nullptr) Env::violation("CallVoidMethod", "null object or method");
        const Env::Method* m = reinterpret_cast<const Env::Method*>(method);
        // The class must match exactly, as there is no inheritance in this model.
        if (target->klass != m->owner) Env::violation("CallVoidMethod", "method " + m->name + " of another class");
        if (m->signature.back() != 'V') Env::violation("CallVoidMethod", m->name + " does not return void");
        Call call;
        call.object = object;
        call.class_name = m->owner->name;
        call.method = m->name;
        call.signature = m->signature;
        return call;
    }

    static void finishCall(Env& e, Call call) {
        // Recorded before the handler runs, so the handler already finds this call in calls(). An
        // exception the handler leaves pending is there when native code gets control back.
        e.calls_.push_back(std::move(call));
        if (e.on_call_) e.on_call_(e, e.calls_.back());
    }

    // Returns the position after one complete type: "[D" moves on two characters, and
    // "Ljava/lang/String;" goes to just past the semicolon. A signature that ends too early is a
    // violation, which also stops the callers' loops when the closing parenthesis is absent.
    static const char* nextType(const char* type) {
        while (*type == '[') ++type;
        if (*type == 'L') {
            while (*type != ';' && *type != '\0') ++type;
        }
        if (*type == '\0') Env::violation("CallVoidMethod", "malformed signature");
        return type + 1;
    }

    static Value describe(Env& e, Value value) {
        if (value.type == 'L' && value.object != nullptr) {
            Env::Object* target = e.object(value.object, "CallVoidMethod");
            // The text is copied now, so the recorded call can still show it after native code has
            // deleted the reference.
            if (target->kind == Env::Object::text) value.text = target->characters;
        }
        return value;
    }
};

Env::Env() : table_(new JNINativeInterface_()) {
    fillUnimplemented(table_.get(), std::make_index_sequence<slot_count>());
    JNINativeInterface_& t = *table_;
    t.GetVersion = &Functions::GetVersion;
    t.FindClass = &Functions::FindClass;
    t.ThrowNew = &Functions::ThrowNew;
    t.ExceptionOccurred = &Functions::ExceptionOccurred;
    t.ExceptionClear = &Functions::ExceptionClear;
    t.ExceptionCheck = &Functions::ExceptionCheck;
    t.DeleteLocalRef = &Functions::DeleteLocalRef;
    t.GetObjectClass = &Functions::GetObjectClass;
    t.GetMethodID = &Functions::GetMethodID;
    t.CallVoidMethod = &Functions::CallVoidMethod;
    t.CallVoidMethodV = &Functions::CallVoidMethodV;
    t.CallVoidMethodA = &Functions::CallVoidMethodA;
    t.NewStringUTF = &Functions::NewStringUTF;
    t.GetArrayLength = &Functions::GetArrayLength;
    t.NewDoubleArray = &Functions::NewDoubleArray;
    t.GetDoubleArrayElements = &Functions::GetDoubleArrayElements;
    t.ReleaseDoubleArrayElements = &Functions::ReleaseDoubleArrayElements;
    t.GetDoubleArrayRegion = &Functions::GetDoubleArrayRegion;
    t.SetDoubleArrayRegion = &Functions::SetDoubleArrayRegion;
    t.GetPrimitiveArrayCritical = &Functions::GetPrimitiveArrayCritical;
    t.ReleasePrimitiveArrayCritical = &Functions::ReleasePrimitiveArrayCritical;
    handle_.env.functions = table_.get();
    // The handle points back to this object, so the Env must stay at its address while native code
    // holds the JNIEnv.
    handle_.owner = this;
    // Defined up front so that FindClass and newObject know them. "[D" is the JVM's class name for
    // double[].
    for (const char* name : {"java/lang/String", "java/lang/Throwable", "java/lang/OutOfMemoryError",
                             "java/lang/NoClassDefFoundError", "java/lang/NoSuchMethodError",
                             "java/lang/NegativeArraySizeException", "java/lang/ArrayIndexOutOfBoundsException", "[D"})
        defineClass(name);
}

Env::~Env() {
    // Frees the copies that were never released. In-place lends need nothing, as their elements
    // belong to the arrays.
    for (auto& lent : lent_) delete[] static_cast<const double*>(lent.first);
}

JNIEnv* Env::env() { return &handle_.env; }

void Env::defineClass(const std::string& name) { classNamed(name); }

void Env::defineMethod(const std::string& class_name, const std::string& method, const std::string& signature) {
    Object* klass = classNamed(class_name);
    // Defining the same method again points the map at a new Method but keeps the earlier one, so
    // a jmethodID handed out before still points to a live object.
    methods_.push_back(std::unique_ptr<Method>(new Method{klass, method, signature}));
    klass->methods[method + signature] = methods_.back().get();
}

jobject Env::newObject(const std::string& class_name) {
    // Checked here because newInstance would quietly define the unknown class.
    if (classes_.find(class_name) == classes_.end()) violation("newObject", "undefined class " + class_name);
    return newReference(newInstance(class_name));
}

void Env::onCall(std::function<void(Env&, const Call&)> handler) { on_call_ = std::move(handler); }

bool Env::pending() const { return pending_ != nullptr; }
std::string Env::pendingClass() const { return pending_ != nullptr ? pending_->klass->name : ""; }
std::string Env::pendingMessage() const { return pending_ != nullptr ? pending_->characters : ""; }
void Env::clearPending() { pending_ = nullptr; }

// Replaces an exception that is already pending. A class that was not defined is created on the
// way, and FindClass finds it from then on.
void Env::throwPending(const std::string& class_name, const std::string& message) {
    Object* throwable = newInstance(class_name);
    throwable->kind = Object::throwable;
    throwable->characters = message;
    pending_ = throwable;
}

const std::vector<Call>& Env::calls() const { return calls_; }
void Env::clearCalls() { calls_.clear(); }

std::vector<double> Env::doubles(jobject array) const {
    Object* target = object(array, "doubles");
    if (target == nullptr || target->kind != Object::double_array) violation("doubles", "not a double[]");
    // A copy of the array as it stands. Writes made in a lent copy show up only after a release
    // with mode 0 or JNI_COMMIT.
    return target->doubles;
}

std::string Env::string(jobject text) const {
    Object* target = object(text, "string");
    if (target == nullptr || target->kind != Object::text) violation("string", "not a java/lang/String");
    return target->characters;
}

bool Env::isNull(jobject reference) const { return reference == nullptr; }
// Copies count once per lend, in-place elements once per array however often they are lent.
size_t Env::outstandingElements() const { return lent_.size() + in_place_.size(); }
size_t Env::liveReferences() const {
    size_t live = 0;
    for (const auto& reference : references_) live += reference->live ? 1 : 0;
    return live;
}
bool Env::inCritical() const { return critical_ > 0; }
void Env::failNth(Fault fault, int nth) {
    if (nth < 1) violation("failNth", "the first call is call 1");
    // Stores how many calls pass before the failure: nth 3 becomes 2, so calls 1 and 2 succeed and
    // call 3 fails.
    faults_.push_back(PendingFault{fault, nth - 1});
}

// Compares addresses with the known references and never follows an unknown pointer, so a stray
// one is reported instead of read. A null reference gives null, and the caller decides whether
// that is allowed.
Env::Object* Env::object(jobject reference, const char* function) const {
    if (reference == nullptr) return nullptr;
    for (const auto& known : references_) {
        if (reinterpret_cast<jobject>(known.get()) == reference) {
            if (!known->live) violation(function, "a reference that was deleted");
            return known->target;
        }
    }
    violation(function, "not a reference of this environment");
}

jobject Env::newReference(Object* target) {
    references_.push_back(std::unique_ptr<Reference>(new Reference{target, true}));
    return reinterpret_cast<jobject>(references_.back().get());
}

// The result has kind instance, and callers that make strings, arrays or throwables change it
// afterwards. The class is created if it does not exist.
Env::Object* Env::newInstance(const std::string& kind) {
    objects_.push_back(std::unique_ptr<Object>(new Object{Object::instance, "", classNamed(kind), "", {}, {}}));
    return objects_.back().get();
}

// Finds the class or creates it. Raw pointers to it stay valid as objects_ grows, because growth
// moves the unique_ptrs and not the Objects they own.
Env::Object* Env::classNamed(const std::string& name) {
    auto found = classes_.find(name);
    if (found != classes_.end()) return found->second;
    objects_.push_back(std::unique_ptr<Object>(new Object{Object::class_object, name, nullptr, "", {}, {}}));
    classes_[name] = objects_.back().get();
    return objects_.back().get();
}

// Counts down the first entry for this fault and leaves later ones alone, so a second entry starts
// counting after the first has fired. Two calls of failNth with 2 make calls 2 and 4 fail.
bool Env::takeFault(Fault fault) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->fault != fault) continue;
        if (it->calls_before > 0) {
            --it->calls_before;
            return false;
        }
        faults_.erase(it);
        return true;
    }
    return false;
}

void Env::enter(const char* function, bool allowed_with_pending) {
    // Inside a critical region just the two critical functions pass, so regions can nest. The rule
    // also covers functions allowed with a pending exception, such as ExceptionCheck.
    if (critical_ > 0 && strcmp(function, "ReleasePrimitiveArrayCritical") != 0 &&
        strcmp(function, "GetPrimitiveArrayCritical") != 0)
        violation(function, "JNI call inside a critical region");
    if (pending_ != nullptr && !allowed_with_pending)
        violation(function, "JNI call made with exception pending (" + pending_->klass->name + ")");
}

}  // namespace minijni
