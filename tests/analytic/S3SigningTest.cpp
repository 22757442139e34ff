#include "analytic/S3Signing.h"
#include "analytic/S3Client.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

using corvane::analytic::AwsSettings;

namespace {

// Accepts one HTTP request on a loopback port, keeps its head and answers
// 200 with an empty body.
class RequestRecorder {
public:
    RequestRecorder()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RequestRecorder()
    {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listener_);
    }

    int Port() const { return port_; }
    // Waits for the request to be answered.
    const std::string& Head()
    {
        thread_.join();
        return head_;
    }

private:
    void Serve()
    {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        char chunk[1024];
        while (head_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = read(connection, chunk, sizeof chunk);
            if (count <= 0)
                break;
            head_.append(chunk, static_cast<size_t>(count));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!write(connection, answer.data(), answer.size());
        close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::string head_;
    std::thread thread_;
};

std::string HeaderValue(const std::string& head, const std::string& name)
{
    const auto start = head.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return {};
    const auto valueStart = start + name.size() + 4;
    return head.substr(valueStart, head.find("\r\n", valueStart) - valueStart);
}

// The GET Object example that AWS publishes for Signature Version 4 with S3:
// fixed date, range header and the hash of the empty body.
TEST(SignRequestsForS3, ReproducesThePublishedGetObjectExample)
{
    RequestRecorder recorder;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    ASSERT_TRUE(curl);
    corvane::analytic::SignRequestsForS3(
        curl.get(),
        AwsSettings{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "", ""});
    curl_easy_setopt(curl.get(), CURLOPT_URL, "http://examplebucket.s3.amazonaws.com/test.txt");
    const std::string connectTo = "examplebucket.s3.amazonaws.com:80:127.0.0.1:" + std::to_string(recorder.Port());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connect(curl_slist_append(nullptr, connectTo.c_str()),
                                                                        curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_TO, connect.get());
    curl_slist* headers = curl_slist_append(nullptr, "Range: bytes=0-9");
    headers = curl_slist_append(
        headers, "x-amz-content-sha256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    headers = curl_slist_append(headers, "x-amz-date: 20130524T000000Z");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> ownedHeaders(headers, curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);

    ASSERT_EQ(curl_easy_perform(curl.get()), CURLE_OK);

    EXPECT_EQ(HeaderValue(recorder.Head(), "Authorization"),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
              "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(SignRequestsForS3, ASessionTokenIsSentAndSigned)
{
    RequestRecorder recorder;
    corvane::analytic::S3Client client(AwsSettings{"ASIAEXAMPLE", "secret", "us-west-2",
                                                   "http://127.0.0.1:" + std::to_string(recorder.Port()), "the-token"});
    EXPECT_TRUE(client.GetObject("bucket", "key", std::nullopt));
    const std::string& head = recorder.Head();
    EXPECT_EQ(HeaderValue(head, "x-amz-security-token"), "the-token");
    EXPECT_NE(HeaderValue(head, "Authorization").find("x-amz-security-token"), std::string::npos) << head;
}

} // namespace
