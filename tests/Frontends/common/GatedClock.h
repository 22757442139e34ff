#pragma once

#include "platform/clock/Clock.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane::test {

// A virtual clock whose waits hold every thread but the one that made it
// while the gate is shut: an update worker stays at its first wait, busy,
// until the test opens the gate or lets it pass one wait.
class GatedClock final : public platform::IClock {
public:
    explicit GatedClock(std::shared_ptr<platform::VirtualClock> clock) : clock_(std::move(clock)) {}

    Duration Now() const override { return clock_->Now(); }

    void SleepFor(Duration duration) override
    {
        if (std::this_thread::get_id() != owner_) {
            std::unique_lock lock(mutex_);
            const int step = step_;
            ++held_;
            ++waits_;
            changed_.notify_all();
            changed_.wait(lock, [this, step] { return open_ || step_ != step; });
            --held_;
        }
        clock_->SleepFor(duration);
    }

    void Shut()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }

    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

    // Lets the threads waiting at the shut gate pass their wait; the next
    // wait holds them again.
    void Step()
    {
        std::lock_guard lock(mutex_);
        ++step_;
        changed_.notify_all();
    }

    // Whether a thread waits at the gate.
    bool Holding() const
    {
        std::lock_guard lock(mutex_);
        return held_ > 0;
    }

    // The waits that came to the gate so far.
    int Waits() const
    {
        std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    std::shared_ptr<platform::VirtualClock> clock_;
    const std::thread::id owner_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int held_ = 0;
    int step_ = 0;
    int waits_ = 0;
};

} // namespace corvane::test
