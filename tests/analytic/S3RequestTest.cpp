#include "analytic/ObjectFileName.h"
#include "analytic/RetryStrategy.h"
#include "analytic/S3Address.h"
#include "analytic/S3Listing.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace corvane::analytic;

namespace {

TEST(UriEncode, KeepsOnlyUnreservedCharactersAndOptionallySlashes)
{
    struct Case {
        std::string text;
        bool keepSlash;
        std::string encoded;
    };
    const Case cases[] = {
        {"AZaz09-_.~", false, "AZaz09-_.~"}, {"a/b c", true, "a/b%20c"},    {"a/b c", false, "a%2Fb%20c"},
        {"1+2=3&x", false, "1%2B2%3D3%26x"}, {"\xC3\xBC", false, "%C3%BC"}, {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UriEncode(c.text, c.keepSlash), c.encoded) << c.text;
}

TEST(CanonicalQuery, EncodesAndSortsByNameThenValue)
{
    EXPECT_EQ(CanonicalQuery({{"prefix", "logs/2026 12"}}), "prefix=logs%2F2026%2012");
    EXPECT_EQ(CanonicalQuery({{"prefix", ""}}), "prefix=");
    EXPECT_EQ(CanonicalQuery({{"prefix", "b"}, {"max-keys", "10"}, {"prefix", "a"}}), "max-keys=10&prefix=a&prefix=b");
}

TEST(AddressObject, NamesTheBucketsVirtualHost)
{
    AwsSettings settings{"id", "secret", "us-west-2", "", ""};

    const auto plain = AddressObject(settings, "corva-logs", "a/b c.log");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->url, "https://corva-logs.s3.us-west-2.amazonaws.com/a/b%20c.log");
    EXPECT_EQ(plain->connectTo, "");

    const auto listing = AddressObject(settings, "corva-logs", "", {{"prefix", "a/"}});
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->url, "https://corva-logs.s3.us-west-2.amazonaws.com/?prefix=a%2F");
}

TEST(AddressObject, EndpointSettingOnlyRedirectsTheConnection)
{
    struct Case {
        std::string endpoint;
        std::string url;
        std::string connectTo;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4568", "http://b.s3.eu-west-1.amazonaws.com/k",
         "b.s3.eu-west-1.amazonaws.com:80:127.0.0.1:4568"},
        {"https://store.example.org", "https://b.s3.eu-west-1.amazonaws.com/k",
         "b.s3.eu-west-1.amazonaws.com:443:store.example.org:443"},
        {"http://[::1]:9000/", "http://b.s3.eu-west-1.amazonaws.com/k", "b.s3.eu-west-1.amazonaws.com:80:[::1]:9000"},
    };
    for (const auto& c : cases) {
        const auto address = AddressObject(AwsSettings{"id", "secret", "eu-west-1", c.endpoint, ""}, "b", "k");
        ASSERT_TRUE(address) << c.endpoint;
        EXPECT_EQ(address->url, c.url);
        EXPECT_EQ(address->connectTo, c.connectTo);
    }
    for (const std::string endpoint : {"ftp://127.0.0.1:21", "not a url", "http://"})
        EXPECT_FALSE(AddressObject(AwsSettings{"id", "secret", "eu-west-1", endpoint, ""}, "b", "k")) << endpoint;
}

TEST(RetryStrategy, WaitsZeroThenDoublesFromFiftyMilliseconds)
{
    const RetryStrategy strategy;
    const std::pair<long, std::chrono::milliseconds> cases[] = {
        {0, 0ms}, {1, 50ms}, {2, 100ms}, {3, 200ms}, {9, 12800ms},
    };
    for (const auto& [retries, delay] : cases)
        EXPECT_EQ(strategy.DelayBeforeNextRetry(retries), delay) << retries;
}

TEST(RetryStrategy, RetriesNetworkFailuresAndTransientStatusesTenTimes)
{
    struct Case {
        int curlCode;
        long status;
        long retries;
        bool retry;
    };
    // clang-format off
    const Case cases[] = {
        {CURLE_COULDNT_CONNECT, 0, 0, true},    {CURLE_OPERATION_TIMEDOUT, 0, 9, true},
        {CURLE_RECV_ERROR, 0, 3, true},         {CURLE_COULDNT_CONNECT, 0, 10, false},
        {CURLE_READ_ERROR, 0, 0, false},        {CURLE_WRITE_ERROR, 0, 0, false},
        {CURLE_OK, 500, 0, true},               {CURLE_OK, 502, 0, true},
        {CURLE_OK, 503, 0, true},               {CURLE_OK, 504, 0, true},
        {CURLE_OK, 408, 0, true},               {CURLE_OK, 429, 0, true},
        {CURLE_OK, 509, 9, true},               {CURLE_OK, 500, 10, false},
        {CURLE_OK, 400, 0, false},              {CURLE_OK, 403, 0, false},
        {CURLE_OK, 404, 0, false},              {CURLE_OK, 501, 0, false},
        {CURLE_OK, 200, 0, false},              {CURLE_OK, 204, 0, false},
    };
    // clang-format on
    const RetryStrategy strategy;
    for (const auto& c : cases)
        EXPECT_EQ(strategy.ShouldRetry(AttemptOutcome{c.curlCode, c.status}, c.retries), c.retry)
            << "curl " << c.curlCode << " status " << c.status << " after " << c.retries;
}

TEST(ParseListingKeys, ReadsTheKeysInDocumentOrder)
{
    const auto keys = ParseListingKeys(R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Name>corva-logs</Name><Prefix>logs/</Prefix><IsTruncated>false</IsTruncated>
  <Contents><Key>logs/b.log</Key><Size>1</Size></Contents>
  <Contents><Key>logs/a &amp; b.log</Key><Size>2</Size></Contents>
  <Contents><Key>logs/dir/</Key><Size>0</Size></Contents>
</ListBucketResult>)");
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::vector<std::string>{"logs/b.log", "logs/a & b.log", "logs/dir/"}));
}

TEST(ParseListingKeys, EmptyListingIsNoKeysAndOtherDocumentsAreNothing)
{
    const auto empty = ParseListingKeys("<ListBucketResult><Name>b</Name></ListBucketResult>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(ParseListingKeys("<Error><Code>AccessDenied</Code></Error>"));
    EXPECT_FALSE(ParseListingKeys("<ListBucketResult><Contents>"));
    EXPECT_FALSE(ParseListingKeys(""));
}

TEST(ObjectFileName, IsThePartAfterTheLastSlashWhenItNamesAFile)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a/b/c.log", "c.log"}, {"c.log", "c.log"},   {"/c.log", "c.log"},   {"a/../c", "c"},
        {"a/b/", std::nullopt}, {"", std::nullopt},   {"a/.", std::nullopt}, {"a/..", std::nullopt},
        {".", std::nullopt},    {"..", std::nullopt}, {"a/...", "..."},      {".hidden", ".hidden"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(ObjectFileName(key), name) << key;
}

} // namespace
