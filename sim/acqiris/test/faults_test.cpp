/*
 * Checks the switches that make a driver function return a chosen status. Each test sets switches
 * on its own Faults object and then plays the driver's calls through on_call, which gives a status
 * or nothing. The cases cover repeating and one-shot switches, how they combine, and refused
 * settings.
 */
#include <gtest/gtest.h>

#include <optional>

#include "../faults.h"

namespace {

using aqsim::Faults;

constexpr const char* kWait = "AcqrsD1_waitForEndOfAcquisition";

TEST(Faults, NoSwitchMeansNoStatus) {
    Faults faults;
    EXPECT_EQ(faults.on_call(kWait), std::nullopt);
}

TEST(Faults, NthZeroFailsEveryCallUntilCleared) {
    Faults faults;
    ASSERT_TRUE(faults.fail(kWait, -7, 0));
    EXPECT_EQ(faults.on_call(kWait), -7);
    EXPECT_EQ(faults.on_call(kWait), -7);
    // A switch on one function leaves the others alone.
    EXPECT_EQ(faults.on_call("AcqrsD1_acquire"), std::nullopt);
    faults.clear();
    EXPECT_EQ(faults.on_call(kWait), std::nullopt);
}

TEST(Faults, NthCountsFromTheMomentItIsSet) {
    Faults faults;
    ASSERT_TRUE(faults.fail(kWait, 5, 0));
    // These two calls must not count towards the one-shot set next, which fires on the second call
    // after it was set.
    faults.on_call(kWait);
    faults.on_call(kWait);
    ASSERT_TRUE(faults.fail(kWait, -9, 2));
    EXPECT_EQ(faults.on_call(kWait), 5);
    EXPECT_EQ(faults.on_call(kWait), -9);  // the one-shot takes precedence over the every-call switch
    EXPECT_EQ(faults.on_call(kWait), 5);
}

TEST(Faults, SeveralOneShotsOfOneFunctionEachFireOnce) {
    Faults faults;
    ASSERT_TRUE(faults.fail(kWait, -1, 1));
    ASSERT_TRUE(faults.fail(kWait, -2, 2));
    ASSERT_TRUE(faults.fail(kWait, -3, 2));  // replaces the one set for the same call
    EXPECT_EQ(faults.on_call(kWait), -1);
    EXPECT_EQ(faults.on_call(kWait), -3);
    EXPECT_EQ(faults.on_call(kWait), std::nullopt);
}

TEST(Faults, UnknownFunctionsAndNegativeCountsAreRefused) {
    Faults faults;
    EXPECT_FALSE(faults.fail("AcqrsD1_doesNotExist", -1, 0));
    EXPECT_FALSE(faults.fail(nullptr, -1, 0));
    // Names are matched with their case.
    EXPECT_FALSE(faults.fail("acqrsd1_acquire", -1, 0));
    EXPECT_FALSE(faults.fail("AcqrsD1_acquire", -1, -1));
    // A refused setting must leave no switch behind.
    EXPECT_EQ(faults.on_call("AcqrsD1_acquire"), std::nullopt);
    EXPECT_TRUE(aqsim::is_driver_function("AcqrsD1_closeAll"));
    EXPECT_TRUE(aqsim::is_driver_function("AcqrsD1_errorMessage"));
}

}  // namespace
