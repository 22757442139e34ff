/*
 * Checks VirtualClock installed through ScopedClock. Now and SleepFor go to the installed clock,
 * and a sleep advances it at once and adds to Slept, while Advance moves time without counting as
 * sleep. Leaving a scope puts back the clock installed before it.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using corvane::platform::ScopedClock;
using corvane::platform::VirtualClock;

TEST(VirtualClock, SleepAdvancesTimeAtOnceAndIsCounted)
{
    auto clock = std::make_shared<VirtualClock>();
    ScopedClock scope(clock);
    const auto start = corvane::platform::Now();
    corvane::platform::SleepFor(120s);
    clock->Advance(1ms);
    EXPECT_EQ(corvane::platform::Now() - start, 120s + 1ms);
    EXPECT_EQ(clock->Slept(), 120s);
}

TEST(VirtualClock, ScopeRestoresThePreviousClock)
{
    auto outer = std::make_shared<VirtualClock>();
    ScopedClock outerScope(outer);
    {
        ScopedClock innerScope(std::make_shared<VirtualClock>());
        corvane::platform::SleepFor(5s);
    }
    corvane::platform::SleepFor(1s);
    // The inner scope's five seconds went to its own clock, so the outer one counts only the later
    // second.
    EXPECT_EQ(outer->Slept(), 1s);
}
