#pragma once

#include <chrono>

namespace corvane::analytic {

// What one attempt of a request came to: the transfer's curl result and,
// when a response arrived, its HTTP status.
struct AttemptOutcome {
    int curlCode = 0;
    long httpStatus = 0;

    bool Succeeded() const;
};

// The object store's customary client retry policy: up to ten retries of
// network failures and of the statuses that mean "try again later", after
// 0 ms, then 50 ms doubling up to 12.8 s (about 25.5 s in all).
class RetryStrategy {
public:
    static constexpr long kMaxRetries = 10;

    bool ShouldRetry(const AttemptOutcome& outcome, long attemptedRetries) const;
    std::chrono::milliseconds DelayBeforeNextRetry(long attemptedRetries) const;
};

} // namespace corvane::analytic
