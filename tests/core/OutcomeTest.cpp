/*
 * Checks Outcome, a success-or-failure value: ok() reports success with an empty message, fail()
 * keeps the text it is given, and the bool conversion and operator! follow success. Outcomes
 * compare by both kind and message, so two failures with different texts differ.
 */
#include "core/Outcome.h"

#include <gtest/gtest.h>

using glim::Outcome;

TEST (Outcome, OkWentWellAndSaysNothing)
{
    const auto outcome = Outcome::ok();

    EXPECT_TRUE (outcome.wasOk());
    EXPECT_FALSE (outcome.failed());
    EXPECT_TRUE ((bool) outcome);
    EXPECT_FALSE (! outcome);
    EXPECT_EQ (outcome.getErrorMessage(), "");
    EXPECT_EQ (outcome, Outcome::ok());
}

TEST (Outcome, AFailureKeepsItsMessage)
{
    const auto outcome = Outcome::fail ("invalid UTF-8 at byte 3");

    EXPECT_FALSE (outcome.wasOk());
    EXPECT_TRUE (outcome.failed());
    EXPECT_FALSE ((bool) outcome);
    EXPECT_TRUE (! outcome);
    EXPECT_EQ (outcome.getErrorMessage(), "invalid UTF-8 at byte 3");
    EXPECT_EQ (outcome, Outcome::fail ("invalid UTF-8 at byte 3"));
    EXPECT_NE (outcome, Outcome::fail ("a zero byte at byte 3"));
    EXPECT_NE (outcome, Outcome::ok());
}

TEST (Outcome, AFailureWithoutAMessageStillFails)
{
    // As juce::Result: an empty message would otherwise read as success.
    const auto outcome = Outcome::fail ("");

    EXPECT_TRUE (outcome.failed());
    // An empty failure text is replaced by a fixed message, so a failed outcome still carries a
    // non-empty one.
    EXPECT_EQ (outcome.getErrorMessage(), "Unknown Error");
}
