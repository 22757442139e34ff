/*
 * Implements the real, scaled and virtual time sources and the process-wide clock slot. The slot
 * is a function-local shared pointer guarded by one mutex. Clock hands out a copy, so a caller
 * keeps the clock it was given even after SetClock or a ScopedClock replaces it.
 */
#include "platform/clock/Clock.h"

#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace corvane::platform {

IClock::Duration RealClock::Now() const
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

void RealClock::SleepFor(Duration duration)
{
    std::this_thread::sleep_for(duration);
}

ScaledClock::ScaledClock(double factor) : factor_(factor), origin_(std::chrono::steady_clock::now())
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.0))
        throw std::invalid_argument("time scale must be positive");
}

IClock::Duration ScaledClock::Now() const
{
    const auto real = std::chrono::steady_clock::now() - origin_;
    // Time is counted from construction, so with factor 10, two real seconds report 20 s.
    return std::chrono::duration_cast<Duration>(real * factor_);
}

void ScaledClock::SleepFor(Duration duration)
{
    // With factor 10, a 5 s sleep waits 0.5 s of real time.
    std::this_thread::sleep_for(std::chrono::duration_cast<Duration>(duration / factor_));
}

IClock::Duration VirtualClock::Now() const
{
    return Duration(now_.load());
}

void VirtualClock::SleepFor(Duration duration)
{
    // Zero and negative sleeps leave both counters unchanged.
    if (duration.count() > 0) {
        now_ += duration.count();
        slept_ += duration.count();
    }
    // Lets other threads run, so that a polling loop on virtual time does not
    // starve the thread it waits for.
    std::this_thread::yield();
}

void VirtualClock::Advance(Duration duration)
{
    // Moves time forward without adding to Slept, for time a test passes outside SleepFor.
    now_ += duration.count();
}

IClock::Duration VirtualClock::Slept() const
{
    return Duration(slept_.load());
}

namespace {

std::mutex clockMutex;

std::shared_ptr<IClock>& CurrentClock()
{
    static std::shared_ptr<IClock> clock = std::make_shared<RealClock>();
    return clock;
}

} // namespace

std::shared_ptr<IClock> Clock()
{
    std::lock_guard lock(clockMutex);
    return CurrentClock();
}

void SetClock(std::shared_ptr<IClock> clock)
{
    std::lock_guard lock(clockMutex);
    // A null clock puts real time back.
    CurrentClock() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

ScopedClock::ScopedClock(std::shared_ptr<IClock> clock)
{
    std::lock_guard lock(clockMutex);
    previous_ = std::exchange(CurrentClock(), std::move(clock));
}

ScopedClock::~ScopedClock()
{
    std::lock_guard lock(clockMutex);
    // Restores whatever was current at construction and overwrites any clock set in between, so
    // nested scopes must end in reverse order.
    CurrentClock() = std::move(previous_);
}

} // namespace corvane::platform
