#include "analytic/RetryStrategy.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>

namespace corvane::analytic {

namespace {

constexpr std::chrono::milliseconds kScaleFactor{25};

// Failures on the way to or from the server; local ones (an unreadable
// upload file, a full disk) would only fail again.
// clang-format off
constexpr std::array kRetryableCurlCodes{
    CURLE_COULDNT_RESOLVE_PROXY, CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_CONNECT,
    CURLE_WEIRD_SERVER_REPLY,    CURLE_PARTIAL_FILE,         CURLE_HTTP2,
    CURLE_OPERATION_TIMEDOUT,    CURLE_SSL_CONNECT_ERROR,    CURLE_GOT_NOTHING,
    CURLE_SEND_ERROR,            CURLE_RECV_ERROR,           CURLE_HTTP2_STREAM,
};
// clang-format on

constexpr std::array kRetryableStatuses{500L, 502L, 503L, 504L, 408L, 429L, 509L};

} // namespace

bool AttemptOutcome::Succeeded() const
{
    return curlCode == CURLE_OK && httpStatus >= 200 && httpStatus < 300;
}

bool RetryStrategy::ShouldRetry(const AttemptOutcome& outcome, long attemptedRetries) const
{
    if (outcome.Succeeded() || attemptedRetries >= kMaxRetries)
        return false;
    if (outcome.curlCode != CURLE_OK)
        return std::ranges::find(kRetryableCurlCodes, outcome.curlCode) != kRetryableCurlCodes.end();
    return std::ranges::find(kRetryableStatuses, outcome.httpStatus) != kRetryableStatuses.end();
}

std::chrono::milliseconds RetryStrategy::DelayBeforeNextRetry(long attemptedRetries) const
{
    if (attemptedRetries == 0)
        return std::chrono::milliseconds{0};
    return kScaleFactor * (1L << attemptedRetries);
}

} // namespace corvane::analytic
