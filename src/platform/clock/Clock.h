#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace corvane::platform {

// The time source behind every wait and elapsed-time measurement of the
// engine, so that protocol delays of seconds can run on a virtual clock.
class IClock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~IClock() = default;
    // Monotonic time since an arbitrary origin.
    virtual Duration Now() const = 0;
    virtual void SleepFor(Duration duration) = 0;
};

// Real time.
class RealClock final : public IClock {
public:
    Duration Now() const override;
    void SleepFor(Duration duration) override;
};

// Real time running faster by a factor: a sleep of d waits d / factor, and
// Now() advances factor times as fast. Only for emulated devices.
class ScaledClock final : public IClock {
public:
    explicit ScaledClock(double factor);
    Duration Now() const override;
    void SleepFor(Duration duration) override;
    double Factor() const { return factor_; }

private:
    double factor_;
    std::chrono::steady_clock::time_point origin_;
};

// Virtual time for tests: a sleep advances the time at once and returns.
class VirtualClock final : public IClock {
public:
    Duration Now() const override;
    void SleepFor(Duration duration) override;
    void Advance(Duration duration);
    // Total time spent in SleepFor, across all threads.
    Duration Slept() const;

private:
    std::atomic<Duration::rep> now_{0};
    std::atomic<Duration::rep> slept_{0};
};

// The process clock: real unless replaced.
std::shared_ptr<IClock> Clock();
void SetClock(std::shared_ptr<IClock> clock);

inline IClock::Duration Now()
{
    return Clock()->Now();
}
inline void SleepFor(IClock::Duration duration)
{
    Clock()->SleepFor(duration);
}

// Installs a clock for the life of the object and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<IClock> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<IClock> previous_;
};

} // namespace corvane::platform
