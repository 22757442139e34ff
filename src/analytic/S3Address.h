#pragma once

#include "analytic/AwsSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::analytic {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes everything but the unreserved characters (and "/" when it
// is kept), with upper-case hex digits, as request signing expects.
std::string UriEncode(std::string_view text, bool keepSlash);

// The query in the form that is signed: every name and value encoded, the
// pairs sorted by name and then by value.
std::string CanonicalQuery(QueryParameters parameters);

// Where one request goes. The URL always names the bucket's virtual host
// https://<bucket>.s3.<region>.amazonaws.com/<key>; with an endpoint setting
// its scheme is the endpoint's, and connectTo (a curl connect-to entry)
// sends the connection to the endpoint's host and port.
struct S3Address {
    std::string url;
    std::string connectTo;
};

// Nothing when the endpoint setting is not an http or https URL with a host.
std::optional<S3Address> AddressObject(const AwsSettings& settings, const std::string& bucket, const std::string& key,
                                       const QueryParameters& query = {});

} // namespace corvane::analytic
