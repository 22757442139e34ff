#pragma once

#include "support/S3TestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace corvane::test {

// The debug-log store's settings as the program's settings file holds them,
// by default the test store's credentials and region.
struct UploadSettings {
    std::string accessKeyId = kTestAccessKey;
    std::string secretAccessKey = kTestSecret;
    std::string region = kTestRegion;
    std::string endpointUrl;
    std::string sessionToken;

    // The test store's settings with the endpoint to reach it at.
    static UploadSettings ForEndpoint(const std::string& url)
    {
        UploadSettings settings;
        settings.endpointUrl = url;
        return settings;
    }

    // The settings file text; empty values are left out.
    std::string PropertyList() const;
    // Writes the file into the folder and names it in CORVA_UPLOAD_SETTINGS
    // for the life of `env`.
    std::filesystem::path Use(ScopedEnv& env, const TempDir& folder) const;
};

} // namespace corvane::test
