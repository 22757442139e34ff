#pragma once

#include <atomic>
#include <cstdint>

namespace corvane::fwupdate::backend {

// Maps the progress of one phase of an update onto `span` percentage points
// of a task's progress, starting at `base`.
class ActionProgress {
public:
    ActionProgress(std::atomic<std::int32_t>* target, std::int32_t span, std::int32_t base)
        : target_(target), span_(span), base_(base)
    {
    }

    // Writes the progress for `done` out of `total`, in whole percent of the
    // phase; more than `total` counts as the whole phase. Throws
    // std::invalid_argument for a negative `done` or a `total` below 1.
    void Update(int done, int total) const;

private:
    std::atomic<std::int32_t>* target_;
    std::int32_t span_;
    std::int32_t base_;
};

} // namespace corvane::fwupdate::backend
