/*
 * Starts a local S3-compatible store under node and a signing proxy under python3 as child
 * processes, each with a fresh temporary folder; each constructor takes the port from the first
 * line it reads from its child. ClosedLoopbackPort has the kernel pick a free port and then
 * releases it.
 */
#include "support/S3TestServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace corvane::test {

namespace {

const std::string kServerDir = CORVA_S3_TEST_DIR;

std::vector<std::string> StoreCommand(const TempDir& directory, const std::vector<std::string>& buckets)
{
    std::vector<std::string> argv{"node", kServerDir + "/s3rver-loopback.js", directory.Path().string()};
    argv.insert(argv.end(), buckets.begin(), buckets.end());
    return argv;
}

std::vector<std::string> ProxyCommand(const TempDir& directory, const SigV4Proxy::Options& options)
{
    // Debian's interpreter, which has the python3-botocore package.
    std::vector<std::string> argv{"/usr/bin/python3",
                                  kServerDir + "/sigv4-proxy.py",
                                  "--upstream",
                                  std::to_string(options.upstreamPort),
                                  "--access-key",
                                  kTestAccessKey,
                                  "--secret",
                                  kTestSecret,
                                  "--region",
                                  kTestRegion,
                                  "--log",
                                  (directory.Path() / "requests.log").string()};
    // --answer-count is passed only together with --answer, so a count given without an answer is
    // dropped.
    if (options.answer) {
        argv.insert(argv.end(), {"--answer", std::to_string(*options.answer)});
        if (options.answerCount)
            argv.insert(argv.end(), {"--answer-count", std::to_string(*options.answerCount)});
    }
    return argv;
}

} // namespace

// directory_ is declared before process_, so the folder exists before the command built from its
// path starts; port_ comes last, and std::stoi throws when the line read is not a number.
S3TestStore::S3TestStore(const std::vector<std::string>& buckets)
    : process_(StoreCommand(directory_, buckets)), port_(std::stoi(process_.ReadLine()))
{
}

SigV4Proxy::SigV4Proxy(const Options& options)
    : process_(ProxyCommand(directory_, options)), port_(std::stoi(process_.ReadLine()))
{
}

std::string SigV4Proxy::EndpointUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> SigV4Proxy::Requests() const
{
    // A log file that does not exist yet reads as no requests.
    std::ifstream log(directory_.Path() / "requests.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

int ClosedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address is zeroed, so sin_port is 0 and the kernel binds a free port, which getsockname
    // then reports; once the socket is closed nothing listens there.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace corvane::test
