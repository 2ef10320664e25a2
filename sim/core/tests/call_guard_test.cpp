// The guard of a driver call over a small driver of its own: what runs, what is returned and logged when a
// fault is injected, that the lock is held, and that no exception gets out.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "../call_guard.h"

namespace {

using simcore::DriverCore;
using simcore::GuardedCall;

constexpr ViStatus thrown_status = -77;
constexpr ViStatus poison_value = 0x7FFFFFF0;

// A driver with one function, f(value, out): work returns status and writes value to out.
struct Driver : DriverCore {
    Driver() : DriverCore({"f", "g"}, thrown_status) {}
    static Driver& instance() {
        static Driver driver;
        return driver;
    }
};

class CallGuard : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Driver::instance().faults.clear();
        Driver::instance().log.clear();
    }

    // One call of f, as a driver function makes it: the work returns work_status and writes 1 to out.
    static ViStatus f(ViStatus work_status, int& out, bool& worked) {
        return simcore::driver_call(&Driver::instance, thrown_status, "f", [&](Driver&, GuardedCall& call) {
            call.line().integer("status", work_status);
            return call.run(
                [&] {
                    worked = true;
                    out = 1;
                    return work_status;
                },
                [&] { out = poison_value; });
        });
    }

    static std::string last_line() {
        const simcore::CallLog& log = Driver::instance().log;
        return log.count() > 0 ? log.entry(log.count() - 1)->line : "";
    }
    static ViStatus last_status() {
        const simcore::CallLog& log = Driver::instance().log;
        return log.count() > 0 ? log.entry(log.count() - 1)->status : 12345;
    }
};

TEST_F(CallGuard, AnInjectedStatusReplacesOnlyWhatItMay) {
    const ViStatus warning = 0x3FFA4001;
    const ViStatus failure = -5;
    struct Case {
        std::optional<ViStatus> injected;  // every call
        ViStatus work_status;
        ViStatus returned;
        bool worked;
    };
    const Case cases[] = {
        {std::nullopt, 0, 0, true},
        {std::nullopt, failure, failure, true},
        {std::nullopt, warning, warning, true},
        {failure, 0, failure, false},         // a failure replaces the work, which is not done
        {failure, warning, failure, false},
        {warning, 0, warning, true},          // a warning replaces a success
        {warning, 7, warning, true},          // and a warning of the work's own
        {warning, -9, -9, true},              // but never the work's failure
        {0, 7, 0, true},                      // success injected over a warning: it too lets a caller go on
    };
    for (const Case& c : cases) {
        reset();
        if (c.injected) {
            ASSERT_TRUE(Driver::instance().faults.fail("f", *c.injected, 0));
        }
        int out = 0;
        bool worked = false;
        ViStatus status = f(c.work_status, out, worked);
        std::string trace = "injected " + (c.injected ? std::to_string(*c.injected) : std::string("none")) +
                            ", work " + std::to_string(c.work_status);
        EXPECT_EQ(status, c.returned) << trace;
        EXPECT_EQ(worked, c.worked) << trace;
        EXPECT_EQ(out, c.worked ? 1 : poison_value) << trace;
        EXPECT_EQ(last_line(), "f status=" + std::to_string(c.work_status)) << trace;
        EXPECT_EQ(last_status(), c.returned) << trace;
        EXPECT_EQ(Driver::instance().log.count(), 1u) << trace;
    }
}

TEST_F(CallGuard, AFaultOnTheNthCallFiresOnThatCallAlone) {
    ASSERT_TRUE(Driver::instance().faults.fail("f", -3, 2));
    ASSERT_TRUE(Driver::instance().faults.fail("g", -4, 0));  // another function's fault stays its own
    int out = 0;
    bool worked = false;
    EXPECT_EQ(f(0, out, worked), 0);
    EXPECT_EQ(f(0, out, worked), -3);
    EXPECT_EQ(out, poison_value);
    EXPECT_EQ(f(0, out, worked), 0);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(Driver::instance().log.count(), 3u);
}

TEST_F(CallGuard, WorkThatThrowsGivesTheExceptionStatusAndIsLogged) {
    const std::function<ViStatus()> throwers[] = {
        []() -> ViStatus { throw std::bad_alloc(); },
        []() -> ViStatus { throw std::runtime_error("no"); },
        []() -> ViStatus { throw 42; },  // not even a std::exception
    };
    for (const auto& thrower : throwers) {
        reset();
        ViStatus status = simcore::driver_call(&Driver::instance, thrown_status, "f", [&](Driver&, GuardedCall& call) {
            return call.run(thrower);
        });
        EXPECT_EQ(status, thrown_status);
        EXPECT_EQ(last_line(), "f");
        EXPECT_EQ(last_status(), thrown_status);
    }
    // A warning injected over work that threw leaves the failure.
    ASSERT_TRUE(Driver::instance().faults.fail("f", 1, 0));
    EXPECT_EQ(simcore::driver_call(&Driver::instance, thrown_status, "f",
                                     [&](Driver&, GuardedCall& call) { return call.run(throwers[0]); }),
              thrown_status);
}

TEST_F(CallGuard, WhatThrowsOutsideTheWorkStaysInsideTheCallToo) {
    // Describing the arguments is where a call allocates before its work.
    ViStatus status = simcore::driver_call(&Driver::instance, thrown_status, "f",
                                             [&](Driver&, GuardedCall&) -> ViStatus { throw std::bad_alloc(); });
    EXPECT_EQ(status, thrown_status);
    EXPECT_EQ(Driver::instance().log.count(), 0u);
    // A control call gives the failure it was told.
    EXPECT_EQ(simcore::control_call(&Driver::instance, -1, [](Driver&) -> int { throw std::bad_alloc(); }), -1);
    EXPECT_EQ(simcore::control_call(&Driver::instance, static_cast<const char*>(nullptr),
                                      [](Driver&) -> const char* { throw 1; }),
              nullptr);
    EXPECT_EQ(simcore::control_call(&Driver::instance, -1, [](Driver&) { return 7; }), 7);
}

TEST_F(CallGuard, TheDriversLockIsHeldForTheWholeCall) {
    // Another thread cannot take the lock while the work runs, nor while a control action runs.
    auto lock_is_free = [] {
        bool free = false;
        std::thread other([&] {
            free = Driver::instance().mutex.try_lock();
            if (free) Driver::instance().mutex.unlock();
        });
        other.join();
        return free;
    };
    bool free_in_work = true;
    bool free_in_describe = true;
    simcore::driver_call(&Driver::instance, thrown_status, "f", [&](Driver&, GuardedCall& call) {
        free_in_describe = lock_is_free();
        EXPECT_TRUE(call.lock().owns_lock());
        return call.run([&] {
            free_in_work = lock_is_free();
            return 0;
        });
    });
    EXPECT_FALSE(free_in_describe);
    EXPECT_FALSE(free_in_work);
    bool free_in_control = true;
    simcore::control_call(&Driver::instance, 0, [&](Driver&) {
        free_in_control = lock_is_free();
        return 0;
    });
    EXPECT_FALSE(free_in_control);
    EXPECT_TRUE(lock_is_free());
}

}  // namespace
