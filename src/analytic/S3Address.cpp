/*
 * Builds where one S3 request goes. UriEncode and CanonicalQuery give the encoded path and the
 * sorted query in the form SigV4 signing expects. AddressObject joins them onto the bucket's
 * virtual-host URL. When an endpoint setting is present, ParseEndpoint reads its scheme, host and
 * port with libcurl's URL parser, through UrlPart. AddressObject then adds a curl connect-to entry
 * that reroutes the connection without changing the URL.
 */
#include "analytic/S3Address.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace corvane::analytic {

namespace {

bool IsUnreserved(unsigned char c)
{
    // The unreserved set checks ASCII ranges only, so every byte of 0x80 and above is
    // percent-encoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// curl allocates the returned text; it is copied into a std::string and then released with
// curl_free.
std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value)
        return std::nullopt;
    std::string result(value);
    curl_free(value);
    return result;
}

struct Endpoint {
    std::string scheme;
    std::string host;
    std::string port;
};

std::optional<Endpoint> ParseEndpoint(const std::string& endpointUrl)
{
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpointUrl.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    auto host = UrlPart(url.get(), CURLUPART_HOST);
    auto port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty() || !port)
        return std::nullopt;
    return Endpoint{std::move(*scheme), std::move(*host), std::move(*port)};
}

} // namespace

std::string UriEncode(std::string_view text, bool keepSlash)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || (keepSlash && c == '/')) {
            encoded += ch;
        } else {
            encoded += '%';
            // Each byte becomes two upper-case hex digits: a space (0x20) gives "%20", and UTF-8
            // "é" (0xC3 0xA9) gives "%C3%A9".
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string CanonicalQuery(QueryParameters parameters)
{
    for (auto& [name, value] : parameters) {
        name = UriEncode(name, false);
        value = UriEncode(value, false);
    }
    // Sorting comes after encoding, so pairs are ordered by their encoded bytes, by name and then
    // by value.
    std::ranges::sort(parameters);
    std::string query;
    for (const auto& [name, value] : parameters) {
        if (!query.empty())
            query += '&';
        query += name + "=" + value;
    }
    return query;
}

std::optional<S3Address> AddressObject(const AwsSettings& settings, const std::string& bucket, const std::string& key,
                                       const QueryParameters& query)
{
    // For example, bucket "logs" in region "eu-west-1" gives the host
    // "logs.s3.eu-west-1.amazonaws.com".
    const std::string virtualHost = bucket + ".s3." + settings.region + ".amazonaws.com";
    // Slashes in the key stay, so "a b/c" gives "/a%20b/c". An empty key gives "/", the bucket
    // itself.
    std::string path = "/" + UriEncode(key, true);
    if (!query.empty())
        path += "?" + CanonicalQuery(query);

    // With no endpoint setting, connectTo stays empty, and S3Client then sets no connect-to list.
    if (settings.endpointUrl.empty())
        return S3Address{"https://" + virtualHost + path, {}};

    const auto endpoint = ParseEndpoint(settings.endpointUrl);
    if (!endpoint)
        return std::nullopt;
    // The URL keeps the scheme's default port, so the Host header (and the
    // signature over it) is exactly the one of the public endpoint.
    const std::string defaultPort = endpoint->scheme == "https" ? "443" : "80";
    return S3Address{endpoint->scheme + "://" + virtualHost + path,
                     virtualHost + ":" + defaultPort + ":" + endpoint->host + ":" + endpoint->port};
}

} // namespace corvane::analytic
