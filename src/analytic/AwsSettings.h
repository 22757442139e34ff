#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::analytic {

// The settings file of deployments, which replaces the bundle's as a whole.
inline constexpr const char* kSystemUploadSettings = "/etc/corva-fwupdate/upload-settings.plist";
// Names another settings file, for tests; it wins over the other two.
inline constexpr const char* kUploadSettingsVariable = "CORVA_UPLOAD_SETTINGS";

// Where and as whom the debug-log store is reached, all from one settings
// file (a property list with the texts AccessKeyId, SecretAccessKey,
// Region, and optionally SessionToken and EndpointUrl). The generic AWS_*
// variables belong to the user's own AWS work and are never read. An empty
// endpoint means the public S3 endpoint of the region.
struct AwsSettings {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string region;
    std::string endpointUrl;
    std::string sessionToken;

    // From SettingsFile(). A file that cannot be used gives empty settings,
    // with which nothing reaches the store; the reason is reported.
    static AwsSettings Load();
    // The file named by CORVA_UPLOAD_SETTINGS, else the system file when it
    // exists, else the bundle's Resources/AwsSettings.plist.
    static std::optional<std::filesystem::path> SettingsFile(
        const std::filesystem::path& systemFile = kSystemUploadSettings);
    // Throws std::runtime_error with the reason when the file is missing,
    // not a property list of texts or lacks a required value.
    static AwsSettings Read(const std::filesystem::path& file);
};

} // namespace corvane::analytic
