/*
 * Exercises the switches that make a named function report a chosen status. fail() and
 * fail_every() set a rule and answer whether it was taken; on_call() counts one call of a function
 * and returns the status due, or nullopt if there is none. Since on_call() moves the count, the
 * order of the calls in a case decides its outcome. Counting starts when a rule is set, a one-shot
 * goes before a repeating rule, and clear() drops the rules.
 */
#include <gtest/gtest.h>

#include <optional>

#include "../fault_switches.h"

namespace {

using simcore::FaultSwitches;

constexpr const char* wait_call = "AcqrsD1_waitForEndOfAcquisition";

// The switches of a driver with a few functions.
FaultSwitches driver_switches() {
    // Names outside this list are refused when a rule is set, so each function that a case wants
    // to fail must be in it.
    return FaultSwitches({"AcqrsD1_acquire", wait_call, "AcqrsD1_closeAll", "AcqrsD1_errorMessage"});
}

TEST(Faults, NoSwitchMeansNoStatus) {
    FaultSwitches faults = driver_switches();
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
}

TEST(Faults, NthZeroFailsEveryCallUntilCleared) {
    FaultSwitches faults = driver_switches();
    ASSERT_TRUE(faults.fail(wait_call, -7, 0));
    EXPECT_EQ(faults.on_call(wait_call), -7);
    EXPECT_EQ(faults.on_call(wait_call), -7);
    EXPECT_EQ(faults.on_call("AcqrsD1_acquire"), std::nullopt);
    faults.clear();
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
}

TEST(Faults, NthCountsFromTheMomentItIsSet) {
    FaultSwitches faults = driver_switches();
    ASSERT_TRUE(faults.fail(wait_call, 5, 0));
    faults.on_call(wait_call);
    faults.on_call(wait_call);
    // The two calls already made do not count: the second call from here is the one that gets -9,
    // and the calls around it still get 5.
    ASSERT_TRUE(faults.fail(wait_call, -9, 2));
    EXPECT_EQ(faults.on_call(wait_call), 5);
    EXPECT_EQ(faults.on_call(wait_call), -9);  // the one-shot takes precedence over the every-call switch
    EXPECT_EQ(faults.on_call(wait_call), 5);
}

TEST(Faults, SeveralOneShotsOfOneFunctionEachFireOnce) {
    FaultSwitches faults = driver_switches();
    ASSERT_TRUE(faults.fail(wait_call, -1, 1));
    // Both counts start before any call is made, so 1 and 2 mean the first and second call below,
    // not one call after the other rule has fired.
    ASSERT_TRUE(faults.fail(wait_call, -2, 2));
    ASSERT_TRUE(faults.fail(wait_call, -3, 2));  // replaces the one set for the same call
    EXPECT_EQ(faults.on_call(wait_call), -1);
    EXPECT_EQ(faults.on_call(wait_call), -3);
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
}

TEST(Faults, ALaterEveryCallFaultReplacesTheEarlierOne) {
    FaultSwitches faults = driver_switches();
    ASSERT_TRUE(faults.fail(wait_call, -1, 0));
    ASSERT_TRUE(faults.fail(wait_call, 3, 0));
    EXPECT_EQ(faults.on_call(wait_call), 3);
    EXPECT_EQ(faults.on_call(wait_call), 3);
}

TEST(Faults, AfterAClearTheNthCallCountsAfresh) {
    FaultSwitches faults = driver_switches();
    ASSERT_TRUE(faults.fail(wait_call, -1, 3));
    faults.on_call(wait_call);
    faults.clear();
    // If the call before the clear still counted, -2 would come one call too early; if the old
    // rule had survived, -1 would turn up among the three calls.
    ASSERT_TRUE(faults.fail(wait_call, -2, 2));
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
    EXPECT_EQ(faults.on_call(wait_call), -2);
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
}

TEST(Faults, UnknownFunctionsAndNegativeCountsAreRefused) {
    FaultSwitches faults = driver_switches();
    EXPECT_FALSE(faults.fail("AcqrsD1_doesNotExist", -1, 0));
    EXPECT_FALSE(faults.fail(nullptr, -1, 0));
    // Names are matched with their case.
    EXPECT_FALSE(faults.fail("acqrsd1_acquire", -1, 0));
    EXPECT_FALSE(faults.fail("AcqrsD1_acquire", -1, -1));
    EXPECT_EQ(faults.on_call("AcqrsD1_acquire"), std::nullopt);
    EXPECT_TRUE(faults.knows("AcqrsD1_closeAll"));
    EXPECT_TRUE(faults.knows("AcqrsD1_errorMessage"));
    EXPECT_FALSE(faults.knows("AcqrsD1_closeAl"));
    EXPECT_FALSE(faults.knows(nullptr));
}

}  // namespace

namespace {

TEST(Faults, EveryNthFailsThatCallOfEachRunOfNCountingFromWhenItIsSet) {
    FaultSwitches faults = driver_switches();
    faults.on_call(wait_call);  // calls before the rule do not count towards it
    ASSERT_TRUE(faults.fail_every(wait_call, -3, 3));
    std::vector<std::optional<ViStatus>> seen;
    for (int i = 0; i < 7; ++i) seen.push_back(faults.on_call(wait_call));
    std::vector<std::optional<ViStatus>> expected = {std::nullopt, std::nullopt, -3, std::nullopt,
                                                     std::nullopt, -3,           std::nullopt};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(faults.on_call("AcqrsD1_acquire"), std::nullopt);
}

TEST(Faults, EveryNthGivesWayToAOneShotAndRefusesWhatItCannotCount) {
    FaultSwitches faults = driver_switches();
    ASSERT_TRUE(faults.fail_every(wait_call, -3, 2));
    // Call 2 is due under both rules and the one-shot wins. The repeating rule still counts that
    // call, so its next failure is call 4, not call 3.
    ASSERT_TRUE(faults.fail(wait_call, -8, 2));
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
    EXPECT_EQ(faults.on_call(wait_call), -8);
    EXPECT_EQ(faults.on_call(wait_call), std::nullopt);
    EXPECT_EQ(faults.on_call(wait_call), -3);
    // A period of 0 is refused here, while for fail() a count of 0 means every call.
    EXPECT_FALSE(faults.fail_every(wait_call, -3, 0));
    EXPECT_FALSE(faults.fail_every("AcqrsD1_nothing", -3, 2));
}

}  // namespace
