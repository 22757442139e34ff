/*
 * Checks RepeatingSchedule, which turns a rate in seconds into an interval and gives the delay
 * from a current time to the next due time. Intervals below 1 ms, zero, negative and NaN all
 * become 1 ms. Delays round up to whole milliseconds, never fall below 1 ms, and skip due times
 * that have already passed.
 */
#include "app/RepeatingSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

using corvane::app::RepeatingSchedule;
using namespace std::chrono_literals;

namespace {

TEST(RepeatingSchedule, IntervalKeepsItsPrecisionAboveOneMillisecond)
{
    struct Case {
        double seconds;
        std::chrono::nanoseconds interval;
    };
    for (const auto& c : {Case{3600, 3600s}, Case{0.0015, 1500us}, Case{0.001, 1ms}, Case{0.0005, 1ms}, Case{1e-9, 1ms},
                          Case{0, 1ms}, Case{-2, 1ms}, Case{std::numeric_limits<double>::quiet_NaN(), 1ms}})
        EXPECT_EQ(RepeatingSchedule(c.seconds).Interval(), c.interval) << c.seconds;
}

TEST(RepeatingSchedule, WaitsToEachDueTimeSoTheRateHolds)
{
    // 1.5 ms: due at 1.5, 3, 4.5, 6 ms after the first firing.
    RepeatingSchedule schedule(0.0015);
    std::vector<std::chrono::milliseconds> delays;
    std::chrono::nanoseconds now{0};
    for (int i = 0; i < 4; ++i) {
        delays.push_back(schedule.NextDelay(now));
        now += delays.back();
    }
    // At 0 the first due time is 1.5 ms, which rounds up to 2. At 2 the due time 3 gives 1. At 3
    // the due time 4.5 gives 2. At 5 the due time 6 gives 1.
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{2ms, 1ms, 2ms, 1ms}));

    // Half a millisecond is a millisecond: no busy loop.
    RepeatingSchedule fast(0.0005);
    EXPECT_EQ(fast.NextDelay(0ns), 1ms);
    EXPECT_EQ(fast.NextDelay(1ms), 1ms);
}

TEST(RepeatingSchedule, ALateFiringDropsWhatItMissedAndKeepsTheBeat)
{
    RepeatingSchedule schedule(0.010);
    EXPECT_EQ(schedule.NextDelay(0ms), 10ms);
    EXPECT_EQ(schedule.NextDelay(35ms), 5ms) << "20 and 30 ms are missed, 40 ms is next";
    EXPECT_EQ(schedule.NextDelay(40ms), 10ms);
    // After the firing at 40 ms the due time is 50 ms, which has passed by 59.999 ms. The next due
    // time, 60 ms, is a microsecond away, so the delay is raised to the 1 ms floor.
    EXPECT_EQ(schedule.NextDelay(59'999us), 1ms) << "never less than a millisecond";
}

} // namespace
