#pragma once

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// The credentials and region the test store accepts.
inline constexpr const char* kTestAccessKey = "S3RVER";
inline constexpr const char* kTestSecret = "S3RVER";
inline constexpr const char* kTestRegion = "us-west-2";

// An S3-compatible store (s3rver) on a free loopback port, keeping its
// objects in a temporary folder.
class S3TestStore {
public:
    explicit S3TestStore(const std::vector<std::string>& buckets);
    int Port() const { return port_; }

private:
    TempDir directory_;
    ChildProcess process_;
    int port_;
};

// A proxy in front of a store that lets through only requests signed for
// kTestAccessKey, kTestSecret and kTestRegion. When `answer` is given it
// answers the first `answerCount` requests (all when none) with that status
// instead.
class SigV4Proxy {
public:
    struct Options {
        int upstreamPort = 0;
        std::optional<int> answer;
        std::optional<int> answerCount;
    };

    explicit SigV4Proxy(const Options& options);
    std::string EndpointUrl() const;
    // The requests it received, each "<method> <target> <status>".
    std::vector<std::string> Requests() const;

private:
    TempDir directory_;
    ChildProcess process_;
    int port_;
};

// A loopback port with nothing listening on it.
int ClosedLoopbackPort();

} // namespace corvane::test
