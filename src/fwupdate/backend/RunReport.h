#pragma once

#include "fwupdate/ErrorCodes.h"

#include <atomic>
#include <cstdint>

namespace corvane::fwupdate::backend {

// What a task's update run leaves for other threads to read while and after
// it runs: progress in percent, the error code and the outcome.
class RunReport {
public:
    std::atomic<std::int32_t> progress{0};
    // Kept from the last failing run; never cleared.
    std::atomic<int> errorCode{kNoError};

    void SetResult(bool success) { result_ = success ? kSucceeded : kFailed; }

    // False while no run has ended.
    bool GetResult(bool& success) const
    {
        const int result = result_;
        if (result == kNone)
            return false;
        success = result == kSucceeded;
        return true;
    }

private:
    static constexpr int kNone = -1;
    static constexpr int kFailed = 0;
    static constexpr int kSucceeded = 1;
    std::atomic<int> result_{kNone};
};

} // namespace corvane::fwupdate::backend
