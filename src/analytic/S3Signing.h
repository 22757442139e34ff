#pragma once

#include "analytic/AwsSettings.h"

#include <curl/curl.h>

namespace corvane::analytic {

// Has curl sign every request of the handle with AWS Signature Version 4 for
// S3 in the settings' region, as the settings' access key. curl signs the
// host, x-amz-date and every header the request adds itself, and takes the
// payload hash from an x-amz-content-sha256 header when there is one.
void SignRequestsForS3(CURL* curl, const AwsSettings& settings);

} // namespace corvane::analytic
