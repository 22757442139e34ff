#include "app/RepeatingSchedule.h"

#include <algorithm>
#include <cmath>

namespace corvane::app {

namespace {

// A year: beyond it a repeating timer might as well never fire again, and
// the nanoseconds still fit comfortably.
constexpr double kLongestIntervalSeconds = 365.0 * 24 * 3600;

} // namespace

RepeatingSchedule::RepeatingSchedule(double intervalSeconds)
{
    const double seconds = std::isnan(intervalSeconds) ? 0.0 : std::min(intervalSeconds, kLongestIntervalSeconds);
    interval_ = std::max<std::chrono::nanoseconds>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(seconds * 1e9))), kShortestInterval);
}

std::chrono::milliseconds RepeatingSchedule::NextDelay(std::chrono::nanoseconds now)
{
    ++fired_;
    if (fired_ * interval_ <= now)
        fired_ = now / interval_ + 1;
    return std::chrono::ceil<std::chrono::milliseconds>(fired_ * interval_ - now);
}

} // namespace corvane::app
