#pragma once

#include "analytic/AwsSettings.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::analytic {

// Object requests to S3 over curl: virtual-host addressing, Signature
// Version 4 with an unsigned payload, the customary client timeouts (connect
// within 1 s, give up on 3 s without a byte) and retries (RetryStrategy, with
// its waits on the platform clock). The caller keeps curl initialised.
class S3Client {
public:
    explicit S3Client(AwsSettings settings);
    ~S3Client();
    S3Client(const S3Client&) = delete;
    S3Client& operator=(const S3Client&) = delete;

    // Within `within`, when given: retries included, the upload gives up
    // once that much real time has passed.
    bool PutObject(const std::string& bucket, const std::string& key, const std::filesystem::path& file,
                   std::optional<std::chrono::milliseconds> within = std::nullopt);
    // Writes the body to `destination` only after a successful answer, and
    // drops it when there is no destination.
    bool GetObject(const std::string& bucket, const std::string& key,
                   const std::optional<std::filesystem::path>& destination);
    // One listing request, without continuation.
    std::optional<std::vector<std::string>> ListObjectKeys(const std::string& bucket, const std::string& prefix);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::analytic
