#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace corvane::analytic {

// Moves debug logs to and from the object store. Every call stands alone: it
// sets up the transfer library, reads the settings (AwsSettings), does its
// job synchronously and tears everything down again, so two calls must not
// overlap. Failures show only as a false result; nothing is logged.
class AwsManager {
public:
    AwsManager() = delete;

    // Uploads the file as the object `key` of the bucket; within `within`
    // of real time, retries included, when given.
    static bool SendFileToS3(std::string bucket, std::string key, std::string filePath,
                             std::optional<std::chrono::milliseconds> within = std::nullopt);
    // Fetches the object into the working directory under the part of the key
    // after its last "/". A key whose last part is empty, "." or ".." is
    // fetched but writes no file.
    static bool DownLoadFileFromS3(std::string bucket, std::string key);
    // Lists the bucket under the prefix (one request) and fetches every listed
    // key in listing order as DownLoadFileFromS3 does; true when at least one
    // fetch succeeded.
    static bool DownLoadDirFromS3(std::string bucket, std::string prefix);
};

} // namespace corvane::analytic
