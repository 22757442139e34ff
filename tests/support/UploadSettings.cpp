/*
 * Renders the settings as an XML property list, with one string per non-empty field, and points
 * CORVA_UPLOAD_SETTINGS at a file holding it.
 */
#include "support/UploadSettings.h"

namespace corvane::test {

std::string UploadSettings::PropertyList() const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    // A field left empty writes no key at all, so by default the credentials and region appear
    // while the endpoint and token stay absent.
    const auto entry = [&text](const char* key, const std::string& value) {
        if (!value.empty())
            text += "  <key>" + std::string(key) + "</key><string>" + value + "</string>\n";
    };
    entry("AccessKeyId", accessKeyId);
    entry("SecretAccessKey", secretAccessKey);
    entry("Region", region);
    entry("EndpointUrl", endpointUrl);
    entry("SessionToken", sessionToken);
    return text + "</dict></plist>\n";
}

std::filesystem::path UploadSettings::Use(ScopedEnv& env, const TempDir& folder) const
{
    const auto path = folder.Write("upload-settings.plist", PropertyList());
    // The variable is restored when env goes, and the file lasts until folder goes.
    env.Set("CORVA_UPLOAD_SETTINGS", path.string());
    return path;
}

} // namespace corvane::test
