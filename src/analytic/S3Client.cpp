/*
 * Performs S3 uploads, downloads and listings through libcurl easy handles. Each public method
 * gets a handle from Impl::NewRequest, already set up with the address, timeouts, headers and
 * SigV4 signing. The method then adds its own body source or sink and passes the handle to
 * Impl::Perform. Perform repeats the transfer as RetryStrategy allows, within an optional
 * deadline. The prepareAttempt callback rewinds the upload file or clears the received body before
 * every try, so a retry starts from a clean state. Request keeps the header and connect-to lists
 * alongside the handle that points at them.
 */
#include "analytic/S3Client.h"

#include "analytic/AtomicFile.h"
#include "analytic/RetryStrategy.h"
#include "analytic/S3Address.h"
#include "analytic/S3Listing.h"
#include "analytic/S3Signing.h"
#include "platform/clock/Clock.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <system_error>

namespace corvane::analytic {

namespace {

constexpr long kConnectTimeoutMs = 1000;
// Together with kLowSpeedTimeSeconds, this makes curl abort a transfer that moves under 1 byte per
// second for 3 seconds, which is a stall.
constexpr long kLowSpeedLimitBytesPerSecond = 1;
constexpr long kLowSpeedTimeSeconds = 3;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// A configured handle with the lists it points to, which must outlive it.
struct Request {
    CurlPtr curl;
    ListPtr headers;
    ListPtr connectTo;
};

// Returning the full byte count tells curl that all the data was taken; any other count would
// abort the transfer.
size_t AppendToString(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user)
{
    // A failed write returns 0, which makes curl abort with a write error. RetryStrategy does not
    // list that error, so the download ends there.
    return static_cast<AtomicFile*>(user)->Write(data, size * count) ? size * count : 0;
}

// Drops response bodies that nobody reads; without a write function, curl would write them to
// standard output.
size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

} // namespace

struct S3Client::Impl {
    AwsSettings settings;
    RetryStrategy retryStrategy;

    std::optional<Request> NewRequest(const std::string& bucket, const std::string& key,
                                      const QueryParameters& query = {}) const
    {
        // Gives up before making a handle when the endpoint setting cannot be used.
        const auto address = AddressObject(settings, bucket, key, query);
        if (!address)
            return std::nullopt;
        Request request{CurlPtr(curl_easy_init()), nullptr, nullptr};
        if (!request.curl)
            return std::nullopt;
        CURL* curl = request.curl.get();
        curl_easy_setopt(curl, CURLOPT_URL, address->url.c_str());
        // Limits the handle to http and https.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Object keys are names, not paths: "." and ".." segments stay.
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        // Keeps curl from using signals for its timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimitBytesPerSecond);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTimeSeconds);
        if (!address->connectTo.empty()) {
            // The connect-to list is kept in the Request, so it stays alive while curl holds a
            // pointer to it.
            request.connectTo.reset(curl_slist_append(nullptr, address->connectTo.c_str()));
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, request.connectTo.get());
        }
        // The body is not hashed into the signature; curl signs this header
        // and uses its value as the payload hash.
        request.headers.reset(curl_slist_append(nullptr, "x-amz-content-sha256: UNSIGNED-PAYLOAD"));
        // Temporary credentials name their session; curl signs the header too.
        if (!settings.sessionToken.empty())
            curl_slist_append(request.headers.get(), ("x-amz-security-token: " + settings.sessionToken).c_str());
        // The header list, including any session token appended above, is owned by the Request for
        // the same reason.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, request.headers.get());
        // Credentials are set per handle, so each request is signed with these settings' keys and
        // region.
        SignRequestsForS3(curl, settings);
        return request;
    }

    // Runs the request until it succeeds, the retry strategy gives up or the
    // time `within` is spent (real time: what a person waits for);
    // prepareAttempt readies the body source and sink before every attempt.
    bool Perform(CURL* curl, const std::function<bool()>& prepareAttempt,
                 std::optional<std::chrono::milliseconds> within = std::nullopt) const
    {
        using std::chrono::steady_clock;
        // Without `within`, the deadline is never consulted.
        const steady_clock::time_point deadline =
            steady_clock::now() + within.value_or(std::chrono::milliseconds::zero());
        const auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        };
        // `retries` counts the retries already made: 0 before the first attempt. It is the count
        // that ShouldRetry and DelayBeforeNextRetry expect.
        for (long retries = 0;; ++retries) {
            if (within) {
                if (left().count() <= 0)
                    return false;
                // Each attempt may use only what is left of the overall budget. With 10 s given
                // and a first attempt that took 4 s, the second attempt's timeout is under 6000
                // ms.
                curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left().count()));
            }
            // A failed preparation, such as a rewind that fails, ends the request at once without
            // another attempt.
            if (!prepareAttempt())
                return false;
            AttemptOutcome outcome;
            outcome.curlCode = curl_easy_perform(curl);
            // When no response arrived, the status stays 0, so Succeeded is false and the curl
            // code alone decides whether to retry.
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.httpStatus);
            if (outcome.Succeeded())
                return true;
            if (!retryStrategy.ShouldRetry(outcome, retries))
                return false;
            // The first retry follows at once (0 ms). Later retries wait 50 ms, then 100 ms,
            // doubling each time.
            const auto delay = retryStrategy.DelayBeforeNextRetry(retries);
            // Stops instead of sleeping when the wait would use up the remaining budget, because
            // the next attempt could not run anyway.
            if (within && delay >= left())
                return false;
            platform::SleepFor(delay);
        }
    }
};

// The retry strategy is default-constructed; it has no state of its own.
S3Client::S3Client(AwsSettings settings) : impl_(std::make_unique<Impl>(Impl{std::move(settings), {}})) {}

S3Client::~S3Client() = default;

bool S3Client::PutObject(const std::string& bucket, const std::string& key, const std::filesystem::path& file,
                         std::optional<std::chrono::milliseconds> within)
{
    std::error_code error;
    // A directory or a missing path fails here, before any request is built.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    // The size is passed on as the Content-Length. Without a known size, curl would send the
    // upload with chunked encoding.
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return false;
    // The file is closed on every return. It must stay open through Perform, because curl's
    // default read callback reads from READDATA.
    std::unique_ptr<std::FILE, FileCloser> body(std::fopen(file.c_str(), "rb"));
    if (!body)
        return false;
    auto request = impl_->NewRequest(bucket, key);
    if (!request)
        return false;
    CURL* curl = request->curl.get();
    // CURLOPT_UPLOAD makes the request a PUT.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, body.get());
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    // Each attempt rewinds the file to byte 0, so a retry resends the whole object and not just
    // the part after the last failure.
    return impl_->Perform(
        curl, [&body] { return std::fseek(body.get(), 0, SEEK_SET) == 0; }, within);
}

bool S3Client::GetObject(const std::string& bucket, const std::string& key,
                         const std::optional<std::filesystem::path>& destination)
{
    auto request = impl_->NewRequest(bucket, key);
    if (!request)
        return false;
    CURL* curl = request->curl.get();
    // With no destination, success depends only on the request succeeding.
    if (!destination) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        // Downloads get no overall deadline; only the retry strategy and the per-attempt timeouts
        // limit them.
        return impl_->Perform(curl, [] { return true; });
    }
    const auto file = AtomicFile::Create(*destination);
    if (!file)
        return false;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file.get());
    // Commit runs only when Perform succeeded. Before each attempt, Reset starts the file over.
    return impl_->Perform(curl, [&file] { return file->Reset(); }) && file->Commit();
}

std::optional<std::vector<std::string>> S3Client::ListObjectKeys(const std::string& bucket, const std::string& prefix)
{
    // The empty key addresses the bucket itself. For example, the prefix "logs/" gives the path
    // "/?prefix=logs%2F".
    auto request = impl_->NewRequest(bucket, "", {{"prefix", prefix}});
    if (!request)
        return std::nullopt;
    CURL* curl = request->curl.get();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The body is cleared before each attempt, so a retry does not append to a partly received
    // listing.
    if (!impl_->Perform(curl, [&body] {
            body.clear();
            return true;
        }))
        return std::nullopt;
    // A successful answer whose body is not a ListBucketResult still gives nothing. Only the first
    // page of keys is returned.
    return ParseListingKeys(body);
}

} // namespace corvane::analytic
