// Waiting until a condition holds: how often the condition is asked, and what a wait answers
// when it holds at once, later, or never.
#include <gtest/gtest.h>

#include "win32/wait_until.h"

namespace {

TEST(WaitUntil, ConditionThatHoldsAtOnceIsAskedOnce) {
    int asked = 0;
    EXPECT_TRUE(win32::WaitUntil([&] { return ++asked > 0; }, 10000, 1000));
    EXPECT_EQ(asked, 1);
}

TEST(WaitUntil, KeepsAskingUntilTheConditionHolds) {
    int asked = 0;
    EXPECT_TRUE(win32::WaitUntil([&] { return ++asked == 3; }, 60000, 1));
    EXPECT_EQ(asked, 3);
}

TEST(WaitUntil, ConditionThatNeverHoldsAnswersFalseOnceTheTimeIsUp) {
    int asked = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(win32::WaitUntil([&] { return ++asked < 0; }, 100, 10));
    // Only the lower bound: a busy machine may let the wait overrun, never end it early.
    EXPECT_GE(GetTickCount64() - start, 100u);
    EXPECT_GE(asked, 2) << "asked at the start and again at the deadline";
}

TEST(WaitUntil, NoTimeAtAllStillAsksOnce) {
    int asked = 0;
    EXPECT_FALSE(win32::WaitUntil([&] { return ++asked < 0; }, 0, 10));
    EXPECT_EQ(asked, 1);
}

}  // namespace
