#pragma once

#include <string>

namespace corvane::analytic {

// Where and as whom the debug-log store is reached. Each value comes from the
// standard AWS environment variable when it is set and not empty, otherwise
// from the bundle's AwsSettings.plist. An empty endpoint means the public
// S3 endpoint of the region.
struct AwsSettings {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string region;
    std::string endpointUrl;

    static AwsSettings Load();
};

} // namespace corvane::analytic
