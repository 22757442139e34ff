/*
 * Implements the object-store transfers: each public call opens a transfer-library session held by
 * a local guard, builds an S3Client from freshly loaded settings and does one upload, one download
 * or a listing followed by downloads. A download's destination is the key's final part in the
 * working directory.
 */
#include "analytic/AwsManager.h"

#include "analytic/AwsSettings.h"
#include "analytic/ObjectFileName.h"
#include "analytic/S3Client.h"

#include <curl/curl.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace corvane::analytic {

namespace {

// The transfer library's global state, for the length of one call.
class CurlSession {
public:
    // The destructor cleans up only when the global init succeeded, so each successful init is
    // paired with exactly one cleanup.
    CurlSession() : initialised_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlSession()
    {
        if (initialised_)
            curl_global_cleanup();
    }
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    explicit operator bool() const { return initialised_; }

private:
    bool initialised_;
};

bool Download(S3Client& client, const std::string& bucket, const std::string& key)
{
    std::optional<std::filesystem::path> destination;
    // When ObjectFileName gives no name, destination stays empty and is passed to GetObject as it
    // is.
    if (const auto name = ObjectFileName(key)) {
        std::error_code error;
        const auto directory = std::filesystem::current_path(error);
        // A working directory that cannot be read fails this download before any request is made.
        if (error)
            return false;
        destination = directory / *name;
    }
    return client.GetObject(bucket, key, destination);
}

} // namespace

bool AwsManager::SendFileToS3(std::string bucket, std::string key, std::string filePath,
                              std::optional<std::chrono::milliseconds> within)
{
    CurlSession session;
    if (!session)
        return false;
    S3Client client(AwsSettings::Load());
    return client.PutObject(bucket, key, filePath, within);
}

bool AwsManager::DownLoadFileFromS3(std::string bucket, std::string key)
{
    CurlSession session;
    if (!session)
        return false;
    S3Client client(AwsSettings::Load());
    return Download(client, bucket, key);
}

bool AwsManager::DownLoadDirFromS3(std::string bucket, std::string prefix)
{
    CurlSession session;
    if (!session)
        return false;
    S3Client client(AwsSettings::Load());
    const auto keys = client.ListObjectKeys(bucket, prefix);
    if (!keys)
        return false;
    // A failed key does not stop the loop; with three keys of which only the second fetches, the
    // result is still true.
    bool anyFetched = false;
    for (const auto& key : *keys) {
        if (Download(client, bucket, key))
            anyFetched = true;
    }
    return anyFetched;
}

} // namespace corvane::analytic
