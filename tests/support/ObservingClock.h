#pragma once

#include "platform/clock/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane::test {

// A virtual clock that makes every sleep a moment of observation: the
// sleeping thread waits until an observer thread of its own has run `look`
// once. Progress read by `look` is thus seen from another thread at each
// wait of a run, whatever the speed of the machine.
class ObservingClock final : public platform::IClock {
public:
    explicit ObservingClock(std::function<void()> look) : look_(std::move(look)), observer_([this] { Observe(); }) {}

    ~ObservingClock() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        observer_.join();
    }

    Duration Now() const override { return time_.Now(); }

    void SleepFor(Duration duration) override
    {
        time_.SleepFor(duration);
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = ++requested_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return seen_ >= ticket || stopping_; });
    }

    // Time passing outside any sleep, as a camera's reboot needs.
    void Advance(Duration duration) { time_.Advance(duration); }
    Duration Slept() const { return time_.Slept(); }

private:
    void Observe()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return requested_ > seen_ || stopping_; });
            if (requested_ == seen_)
                return;
            const std::uint64_t target = requested_;
            lock.unlock();
            look_();
            lock.lock();
            seen_ = target;
            changed_.notify_all();
        }
    }

    platform::VirtualClock time_;
    const std::function<void()> look_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t requested_ = 0;
    std::uint64_t seen_ = 0;
    bool stopping_ = false;
    std::thread observer_;
};

} // namespace corvane::test
