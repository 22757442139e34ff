#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane::platform {

// A per-thread queue of callbacks. Any thread may post to a run loop; only
// the thread that owns it runs the callbacks, and only when it drains the
// queue (the window's event loop does; the command line never does).
class RunLoop {
public:
    using Callback = std::function<void()>;

    // The calling thread's run loop, created on first use. Holders of the
    // pointer may keep posting after the thread has ended; nothing runs then.
    static std::shared_ptr<RunLoop> Current();

    // Thread-safe. Calls the wake-up handler, if any, after queueing.
    void Post(Callback callback);

    // Runs the callbacks queued so far, in posting order, on the calling
    // thread; callbacks posted meanwhile wait for the next call. Returns how
    // many ran.
    std::size_t RunPending();

    std::size_t PendingCount() const;

    // Called from the posting thread whenever a callback is queued, so that
    // an event loop can schedule a RunPending on the owning thread.
    void SetWakeupHandler(std::function<void()> handler);

private:
    mutable std::mutex mutex_;
    std::vector<Callback> queue_;
    std::shared_ptr<std::function<void()>> wakeup_;
};

} // namespace corvane::platform
