/*
 * Points curl's built-in AWS SigV4 signing at S3. For region "eu-west-1" the provider is
 * "aws:amz:eu-west-1:s3", and the access key pair is passed as user name and password.
 */
#include "analytic/S3Signing.h"

#include <string>

namespace corvane::analytic {

void SignRequestsForS3(CURL* curl, const AwsSettings& settings)
{
    const std::string provider = "aws:amz:" + settings.region + ":s3";
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, provider.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.accessKeyId.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.secretAccessKey.c_str());
}

} // namespace corvane::analytic
