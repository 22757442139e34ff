#include "analytic/AwsManager.h"
#include "platform/clock/Clock.h"
#include "support/S3TestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UploadSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace std::chrono_literals;
using corvane::analytic::AwsManager;
using corvane::test::S3TestStore;
using corvane::test::SigV4Proxy;
using corvane::test::TempDir;

namespace {

const std::string kBucket = "corva-logs";

// The whole retry budget: waits of 0, 50, 100, ... 12800 ms before ten retries.
constexpr auto kRetryBudget = 25550ms;

std::vector<std::string> FilesIn(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string BinaryContents(size_t size)
{
    std::string contents(size, '\0');
    for (size_t i = 0; i < size; ++i)
        contents[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return contents;
}

// Credentials and region of the test store, the working directory in a
// fresh folder, and the virtual clock for the retry waits.
class StoreClientTest : public ::testing::Test {
protected:
    StoreClientTest()
    {
        Apply();
        std::filesystem::current_path(workDir_.Path());
    }
    ~StoreClientTest() override { std::filesystem::current_path(previousDir_); }

    void UseEndpoint(const std::string& url)
    {
        settings_.endpointUrl = url;
        Apply();
    }
    // Writes the settings file the client reads.
    void Apply() { settings_.Use(env_, settingsDir_); }

    bool Upload(const std::string& key, const std::string& contents)
    {
        return AwsManager::SendFileToS3(kBucket, key, files_.Write("upload", contents).string());
    }

    corvane::test::ScopedEnv env_;
    TempDir settingsDir_;
    corvane::test::UploadSettings settings_;
    TempDir workDir_;
    TempDir files_;
    std::filesystem::path previousDir_ = std::filesystem::current_path();
    std::shared_ptr<corvane::platform::VirtualClock> clock_ = std::make_shared<corvane::platform::VirtualClock>();
    corvane::platform::ScopedClock clockScope_{clock_};
};

// Against the store behind the signature-checking proxy.
class AwsManagerTest : public StoreClientTest {
protected:
    AwsManagerTest() { UseEndpoint(proxy_.EndpointUrl()); }

    S3TestStore store_{{kBucket}};
    SigV4Proxy proxy_{{store_.Port(), {}, {}}};
};

TEST_F(AwsManagerTest, UploadedFileDownloadsUnchangedUnderTheLastPartOfItsKey)
{
    const std::string contents = BinaryContents(300 * 1024);
    const std::string key = "KITE/Success/2026/12/05/04/N/MAC_N_v2.3_Success_B_20261205at041500.log";

    testing::internal::CaptureStdout();
    const bool uploaded = Upload(key, contents);
    const bool downloaded = AwsManager::DownLoadFileFromS3(kBucket, key);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_TRUE(uploaded);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(FilesIn(workDir_.Path()), std::vector<std::string>{"MAC_N_v2.3_Success_B_20261205at041500.log"});
    EXPECT_EQ(ReadFile(workDir_ / "MAC_N_v2.3_Success_B_20261205at041500.log"), contents);
}

TEST_F(AwsManagerTest, DownloadOfNestedKeyWritesOnlyTheFileInTheWorkingDirectory)
{
    ASSERT_TRUE(Upload("a/b/c.log", "third line\n"));
    workDir_.Write("c.log", "an older copy that is replaced");

    EXPECT_TRUE(AwsManager::DownLoadFileFromS3(kBucket, "a/b/c.log"));

    EXPECT_EQ(FilesIn(workDir_.Path()), std::vector<std::string>{"c.log"});
    EXPECT_EQ(ReadFile(workDir_ / "c.log"), "third line\n");
}

TEST_F(AwsManagerTest, KeysThatNeedEscapingAreSignedAsTheStoreExpects)
{
    const std::string key = "logs/run 1+2=3 (ü)&more.log";
    ASSERT_TRUE(Upload(key, "escaped"));

    EXPECT_TRUE(AwsManager::DownLoadFileFromS3(kBucket, key));
    EXPECT_EQ(ReadFile(workDir_ / "run 1+2=3 (ü)&more.log"), "escaped");
    EXPECT_TRUE(AwsManager::DownLoadDirFromS3(kBucket, "logs/run 1+2"));
}

TEST_F(AwsManagerTest, DirectoryDownloadFetchesEveryKeyUnderThePrefix)
{
    ASSERT_TRUE(Upload("logs/x.log", "x"));
    ASSERT_TRUE(Upload("logs/y.log", "y"));
    ASSERT_TRUE(Upload("logs/sub/", ""));
    ASSERT_TRUE(Upload("other/z.log", "z"));

    EXPECT_TRUE(AwsManager::DownLoadDirFromS3(kBucket, "logs/"));

    EXPECT_EQ(FilesIn(workDir_.Path()), (std::vector<std::string>{"x.log", "y.log"}));
    EXPECT_EQ(ReadFile(workDir_ / "x.log"), "x");
    EXPECT_EQ(ReadFile(workDir_ / "y.log"), "y");
}

TEST_F(AwsManagerTest, EmptyListingIsAFailureAndWritesNothing)
{
    ASSERT_TRUE(Upload("logs/x.log", "x"));

    EXPECT_FALSE(AwsManager::DownLoadDirFromS3(kBucket, "nothing/"));
    EXPECT_TRUE(FilesIn(workDir_.Path()).empty());
}

TEST_F(AwsManagerTest, KeyWithoutAFileNameIsFetchedButWritesNoFile)
{
    const auto inner = workDir_ / "inner";
    std::filesystem::create_directory(inner);
    std::filesystem::current_path(inner);

    for (const std::string key : {"folder/", "folder/.", "folder/.."}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(Upload(key, "body"));
        EXPECT_TRUE(AwsManager::DownLoadFileFromS3(kBucket, key));
    }
    EXPECT_TRUE(FilesIn(inner).empty());
    EXPECT_EQ(FilesIn(workDir_.Path()), std::vector<std::string>{"inner"});
}

TEST_F(AwsManagerTest, MissingUploadFileIsAFailureWithoutARequest)
{
    bool uploaded = true;
    EXPECT_NO_THROW(uploaded = AwsManager::SendFileToS3(kBucket, "log", (files_ / "missing.log").string()));
    EXPECT_FALSE(uploaded);
    EXPECT_FALSE(AwsManager::SendFileToS3(kBucket, "log", files_.Path().string()));
    EXPECT_TRUE(proxy_.Requests().empty());
}

TEST_F(AwsManagerTest, MissingObjectIsAFailureWithoutRetriesOrFile)
{
    EXPECT_FALSE(AwsManager::DownLoadFileFromS3(kBucket, "logs/none.log"));

    EXPECT_TRUE(FilesIn(workDir_.Path()).empty());
    EXPECT_EQ(proxy_.Requests(), std::vector<std::string>{"GET /logs/none.log 404"});
    EXPECT_EQ(clock_->Slept(), 0ms);
}

TEST_F(AwsManagerTest, WrongSecretIsRejectedAndNothingIsStored)
{
    settings_.secretAccessKey = "not-the-secret";
    Apply();
    EXPECT_FALSE(Upload("logs/x.log", "x"));
    EXPECT_FALSE(AwsManager::DownLoadDirFromS3(kBucket, "logs/"));

    settings_.secretAccessKey = corvane::test::kTestSecret;
    Apply();
    EXPECT_FALSE(AwsManager::DownLoadFileFromS3(kBucket, "logs/x.log"));
    EXPECT_EQ(proxy_.Requests(),
              (std::vector<std::string>{"PUT /logs/x.log 403", "GET /?prefix=logs%2F 403", "GET /logs/x.log 404"}));
}

TEST_F(AwsManagerTest, WrongRegionIsRejected)
{
    settings_.region = "eu-central-1";
    Apply();
    EXPECT_FALSE(Upload("logs/x.log", "x"));
    EXPECT_EQ(proxy_.Requests(), std::vector<std::string>{"PUT /logs/x.log 403"});
}

TEST_F(AwsManagerTest, UploadRetriedAfterServerErrorsSendsTheWholeFileAgain)
{
    SigV4Proxy flaky({store_.Port(), 500, 2});
    UseEndpoint(flaky.EndpointUrl());
    const std::string contents = BinaryContents(64 * 1024);

    EXPECT_TRUE(Upload("logs/retried.log", contents));
    EXPECT_EQ(flaky.Requests(), (std::vector<std::string>{"PUT /logs/retried.log 500", "PUT /logs/retried.log 500",
                                                          "PUT /logs/retried.log 200"}));
    EXPECT_EQ(clock_->Slept(), 50ms);

    ASSERT_TRUE(AwsManager::DownLoadFileFromS3(kBucket, "logs/retried.log"));
    EXPECT_EQ(ReadFile(workDir_ / "retried.log"), contents);
}

TEST_F(AwsManagerTest, DownloadThatFailsAfterRetriesLeavesTheOldFileAndNoPartialOne)
{
    ASSERT_TRUE(Upload("logs/x.log", "new"));
    workDir_.Write("x.log", "old");
    SigV4Proxy failing({store_.Port(), 503, {}});
    UseEndpoint(failing.EndpointUrl());

    EXPECT_FALSE(AwsManager::DownLoadFileFromS3(kBucket, "logs/x.log"));
    EXPECT_EQ(FilesIn(workDir_.Path()), std::vector<std::string>{"x.log"});
    EXPECT_EQ(ReadFile(workDir_ / "x.log"), "old");
}

// Every operation against a server that always answers with one status.
struct StatusCase {
    int status;
    size_t attempts;
    std::chrono::milliseconds slept;

    friend void PrintTo(const StatusCase& c, std::ostream* out) { *out << "status " << c.status; }
};

class ServerAnswerTest : public StoreClientTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(ServerAnswerTest, EveryOperationFails)
{
    const auto& param = GetParam();
    SigV4Proxy proxy({0, param.status, {}});
    UseEndpoint(proxy.EndpointUrl());

    EXPECT_FALSE(Upload("logs/x.log", "x"));
    EXPECT_FALSE(AwsManager::DownLoadFileFromS3(kBucket, "logs/x.log"));
    EXPECT_FALSE(AwsManager::DownLoadDirFromS3(kBucket, "logs/"));

    EXPECT_EQ(proxy.Requests().size(), 3 * param.attempts);
    EXPECT_EQ(clock_->Slept(), 3 * param.slept);
    EXPECT_TRUE(FilesIn(workDir_.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, ServerAnswerTest,
                         testing::Values(StatusCase{403, 1, 0ms}, StatusCase{404, 1, 0ms}, StatusCase{400, 1, 0ms},
                                         StatusCase{500, 11, kRetryBudget}, StatusCase{503, 11, kRetryBudget},
                                         StatusCase{429, 11, kRetryBudget}),
                         [](const auto& info) { return std::to_string(info.param.status); });

TEST_F(StoreClientTest, ServerDownFailsAfterTheRetryBudget)
{
    UseEndpoint("http://127.0.0.1:" + std::to_string(corvane::test::ClosedLoopbackPort()));

    EXPECT_FALSE(Upload("logs/x.log", "x"));
    EXPECT_EQ(clock_->Slept(), kRetryBudget);
    EXPECT_FALSE(AwsManager::DownLoadDirFromS3(kBucket, "logs/"));
    EXPECT_EQ(clock_->Slept(), 2 * kRetryBudget);
}

TEST_F(StoreClientTest, EndpointThatIsNoHttpUrlFailsWithoutARequest)
{
    UseEndpoint("ftp://127.0.0.1:21");
    EXPECT_FALSE(Upload("logs/x.log", "x"));
    EXPECT_EQ(clock_->Slept(), 0ms);
}

} // namespace
