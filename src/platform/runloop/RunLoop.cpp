/*
 * Each thread gets one RunLoop, held in a thread_local shared pointer; Post appends under the
 * mutex, and RunPending swaps the whole queue out so that callbacks run without the lock held.
 */
#include "platform/runloop/RunLoop.h"

#include <utility>

namespace corvane::platform {

std::shared_ptr<RunLoop> RunLoop::Current()
{
    thread_local const std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
    return loop;
}

void RunLoop::Post(Callback callback)
{
    std::shared_ptr<std::function<void()>> wakeup;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(callback));
        // Copied under the lock and called after it, so a handler replaced meanwhile stays alive
        // and may itself post without deadlocking.
        wakeup = wakeup_;
    }
    if (wakeup && *wakeup)
        (*wakeup)();
}

std::size_t RunLoop::RunPending()
{
    std::vector<Callback> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& callback : batch)
        callback();
    return batch.size();
}

std::size_t RunLoop::PendingCount() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void RunLoop::SetWakeupHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    wakeup_ = std::make_shared<std::function<void()>>(std::move(handler));
}

} // namespace corvane::platform
