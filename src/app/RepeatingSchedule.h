#pragma once

#include <chrono>
#include <cstdint>

namespace corvane::app {

// The firings of a repeating timer on a clock that waits whole
// milliseconds: the n-th firing after the first is due n intervals after it,
// so an interval such as 1.5 ms keeps its rate on average, and a firing that
// came late does not push the later ones back. The interval is at least
// 1 ms: a shorter one (or none) would fire without pause.
class RepeatingSchedule {
public:
    static constexpr std::chrono::milliseconds kShortestInterval{1};

    explicit RepeatingSchedule(double intervalSeconds);

    std::chrono::nanoseconds Interval() const { return interval_; }
    // The wait after a firing, `now` being the time since the first one: to
    // the next due time still ahead (firings missed meanwhile are dropped),
    // rounded up to whole milliseconds, so at least 1 ms.
    std::chrono::milliseconds NextDelay(std::chrono::nanoseconds now);

private:
    std::chrono::nanoseconds interval_;
    std::int64_t fired_ = 0;
};

} // namespace corvane::app
