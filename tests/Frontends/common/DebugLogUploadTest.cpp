/*
 * Tests how a finished run's log file is named and uploaded to an S3-compatible store. Covered are
 * the word for each exit code, the object key built from the file name, exit code, version and
 * node id, the choice between release and development bucket, and the node id itself. Upload tests
 * run against a loopback store behind a signature-checking proxy. HOME, the XDG settings and the
 * upload settings point at temporary directories, and the working directory is moved to where
 * downloads land. Failure tests use a closed port and a port that accepts connections but never
 * answers, with retry waits on a virtual clock.
 */
#include "Frontends/common/DebugLogUpload.h"
#include "Frontends/common/WindowLogFile.h"

#include "analytic/AwsManager.h"
#include "platform/clock/Clock.h"
#include "support/S3TestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UploadSettings.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::analytic::AwsManager;
using corvane::frontend::DebugLogDestinationFor;
using corvane::frontend::ExitStatusWord;
using corvane::frontend::GetNodeId;
using corvane::frontend::kDevelopmentLogBucket;
using corvane::frontend::kReleaseLogBucket;
using corvane::frontend::SendDebuglog;
using corvane::frontend::WindowLogFilePath;
using corvane::test::ScopedEnv;
using corvane::test::TempDir;

// The whole file as raw bytes; empty when it cannot be opened.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString Text(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Only 0, 1, 3, 21, 22 and 23 have words; neighbours such as -1, 2, 20 and 24 fall back to
// Unknown.
TEST(ExitStatusWord, NamesEveryExitCodeOfTheWindow)
{
    const std::vector<std::pair<int, const char*>> words{
        {0, "Success"},           {1, "Failure"}, {3, "NeverUpdate"}, {21, "UpdateLater1Hr"}, {22, "UpdateLater1Day"},
        {23, "UpdateLater1Week"}, {2, "Unknown"}, {-1, "Unknown"},    {20, "Unknown"},        {24, "Unknown"}};
    for (const auto& [code, word] : words)
        EXPECT_EQ(ExitStatusWord(code), word) << code;
}

// A home of its own, so that the documents folder and its marker file are the
// test's.
class LogDestination : public testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the temporary home, so the documents folder lookup and
    // the marker file stay within the test.
    LogDestination()
    {
        env.Set("HOME", home.Path().string());
        env.Set("XDG_CONFIG_HOME", (home / ".config").string());
    }

    // Only the bucket matters here, so the other arguments are fixed.
    std::string Bucket() const { return DebugLogDestinationFor("/l/B_20261205at041500.log", 0, "2.3", "N").bucket; }

    TempDir home;
    ScopedEnv env;
};

// One key case: the inputs to DebugLogDestinationFor and the full key expected back.
struct KeyCase {
    std::string label;
    QString logFile;
    int exitCode;
    QString mappedVersion;
    QString nodeId;
    std::string key;

    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.label; }
};

class LogKey : public LogDestination, public testing::WithParamInterface<KeyCase> {};

TEST_P(LogKey, SortsTheLogByOutcomeDateHourAndMachine)
{
    const KeyCase& c = GetParam();
    const auto destination = DebugLogDestinationFor(c.logFile, c.exitCode, c.mappedVersion, c.nodeId);
    EXPECT_EQ(destination.key, c.key);
    EXPECT_EQ(destination.bucket, kReleaseLogBucket);
}

// The key is a fixed prefix, then the exit word, then year/month/day/hour read from the date stamp
// at the end of the file name, then the node id. Last comes an upload name joining node id, "v"
// and version, exit word and the file's own name. An empty version reads v(null), and a trailing
// line feed is dropped from the node id. An empty node id leaves an empty path segment, and
// underscores earlier in the name do not disturb the stamp. A name without a stamp leaves the four
// date segments empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogKey,
    testing::Values(
        KeyCase{"Success", "/home/u/.local/state/CorvaneDFU/B_20261205at041500.log", 0, "2.3", "N",
                "KITE/Success/2026/12/05/04/N/MAC_N_v2.3_Success_B_20261205at041500.log"},
        KeyCase{"UpdateLater", "/s/corva-fwupdate_20270131at235959.log", 22, "1.2",
                "27707898-1BDF-4F2B-8CD1-E0DA9E9102BB",
                "KITE/UpdateLater1Day/2027/01/31/23/27707898-1BDF-4F2B-8CD1-E0DA9E9102BB/"
                "MAC_27707898-1BDF-4F2B-8CD1-E0DA9E9102BB_v1.2_UpdateLater1Day_corva-fwupdate_20270131at235959.log"},
        KeyCase{"NoMappedVersion", "/l/B_20261205at041500.log", 1, "", "N",
                "KITE/Failure/2026/12/05/04/N/MAC_N_v(null)_Failure_B_20261205at041500.log"},
        KeyCase{"LineFeedsLeaveTheNodeId", "/l/B_20261205at041500.log", 3, "1.1", "N\n",
                "KITE/NeverUpdate/2026/12/05/04/N/MAC_N_v1.1_NeverUpdate_B_20261205at041500.log"},
        KeyCase{"NoNodeId", "/l/B_20261205at041500.log", 23, "1.1", "",
                "KITE/UpdateLater1Week/2026/12/05/04//MAC__v1.1_UpdateLater1Week_B_20261205at041500.log"},
        KeyCase{"UnderscoreInTheBundleName", "/l_x/my_app_20261205at041500.log", 0, "1.2", "N",
                "KITE/Success/2026/12/05/04/N/MAC_N_v1.2_Success_my_app_20261205at041500.log"},
        KeyCase{"NameWithoutDate", "/l/B.log", 0, "1.2", "N", "KITE/Success/////N/MAC_N_v1.2_Success_B.log"}),
    [](const auto& info) { return info.param.label; });

TEST_F(LogDestination, KeyCarriesTheDateAndHourOfTheWindowLogFileName)
{
    // The date and hour that WindowLogFilePath writes into the name come back out as key segments;
    // minutes and seconds appear only in the name.
    const QString logFile = WindowLogFilePath("/l", "corva-fwupdate", QDateTime(QDate(2026, 3, 9), QTime(7, 5, 1)));
    EXPECT_EQ(DebugLogDestinationFor(logFile, 0, "1.2", "N").key,
              "KITE/Success/2026/03/09/07/N/MAC_N_v1.2_Success_corva-fwupdate_20260309at070501.log");
}

TEST_F(LogDestination, MarkerFileInTheDocumentsFolderChoosesTheDevelopmentBucket)
{
    EXPECT_EQ(Bucket(), kReleaseLogBucket);
    // An empty marker file is enough: its presence, not its content, picks the development bucket.
    home.Write("Documents/s3bucket.txt", "");
    EXPECT_EQ(Bucket(), kDevelopmentLogBucket);
    // The development bucket is the release name with "-dev" appended.
    EXPECT_EQ(std::string(kDevelopmentLogBucket), std::string(kReleaseLogBucket) + "-dev");
}

TEST_F(LogDestination, DocumentsFolderFollowsTheUserDirsSettings)
{
    // The documents folder named in user-dirs.dirs replaces the default one, so a marker there
    // counts and one in the default folder does not.
    home.Write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    home.Write("Documents/s3bucket.txt", "");
    EXPECT_EQ(Bucket(), kReleaseLogBucket);
    home.Write("Dokumente/s3bucket.txt", "");
    EXPECT_EQ(Bucket(), kDevelopmentLogBucket);
}

TEST(NodeId, IsAStableUpperCaseUuidThatDoesNotRevealTheMachineId)
{
    std::string machineId;
    std::ifstream(std::string("/etc/machine-id")) >> machineId;
    // Without a machine id the node id is empty.
    if (machineId.empty()) {
        EXPECT_TRUE(GetNodeId().isEmpty());
        return;
    }
    const QString id = GetNodeId();
    static const QRegularExpression kUuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(kUuid.match(id).hasMatch()) << id.toStdString();
    // The same id comes back on every call, and it does not contain the machine id even with its
    // dashes removed.
    EXPECT_EQ(GetNodeId(), id);
    EXPECT_FALSE(QString(id).remove(u'-').contains(QString::fromStdString(machineId), Qt::CaseInsensitive));
}

// The loopback store behind the signature-checking proxy, with its
// credentials, and a home without the marker file.
class LogUpload : public LogDestination {
protected:
    // Points the upload settings at the proxy and moves into workDir, where DownLoadFileFromS3
    // writes the fetched file under the upload name.
    LogUpload()
    {
        corvane::test::UploadSettings::ForEndpoint(proxy.EndpointUrl()).Use(env, settingsDir);
        fs::current_path(workDir.Path());
    }
    // Restores the working directory the fixture found.
    ~LogUpload() override { fs::current_path(previousDir); }

    // Holds both buckets, so a test can prove the log went to one and not the other.
    corvane::test::S3TestStore store{{kReleaseLogBucket, kDevelopmentLogBucket}};
    corvane::test::SigV4Proxy proxy{{store.Port(), {}, {}}};
    TempDir logs;
    TempDir workDir;
    TempDir settingsDir;
    // Initialized before the constructor body changes directory, so it records the directory in
    // use before the test.
    fs::path previousDir = fs::current_path();
    const fs::path logFile = logs.Write("corva-fwupdate_20261205at041500.log", "[2026-12-05 04:15:00] Info:    run\n");
    // Built from logFile, declared just above, and from this machine's node id.
    const std::string uploadName = "MAC_" + GetNodeId().toStdString() + "_v1.2_Success_" + logFile.filename().string();
    const std::string key = "KITE/Success/2026/12/05/04/" + GetNodeId().toStdString() + "/" + uploadName;
};

TEST_F(LogUpload, StoresTheLogUnderItsKeyInTheReleaseBucket)
{
    ASSERT_TRUE(SendDebuglog(Text(logFile), 0, "1.2"));

    // Exactly one PUT under the expected key, accepted with 200.
    EXPECT_EQ(proxy.Requests(), std::vector<std::string>{"PUT /" + key + " 200"});
    EXPECT_FALSE(AwsManager::DownLoadFileFromS3(kDevelopmentLogBucket, key));
    ASSERT_TRUE(AwsManager::DownLoadFileFromS3(kReleaseLogBucket, key));
    EXPECT_EQ(ReadFile(workDir / uploadName), ReadFile(logFile));
}

TEST_F(LogUpload, MarkerFileSendsTheLogToTheDevelopmentBucket)
{
    home.Write("Documents/s3bucket.txt", "");
    ASSERT_TRUE(SendDebuglog(Text(logFile), 0, "1.2"));

    EXPECT_FALSE(AwsManager::DownLoadFileFromS3(kReleaseLogBucket, key));
    ASSERT_TRUE(AwsManager::DownLoadFileFromS3(kDevelopmentLogBucket, key));
    EXPECT_EQ(ReadFile(workDir / uploadName), ReadFile(logFile));
}

TEST_F(LogUpload, MissingLogFileIsNotSent)
{
    // The file is never created, so no request is sent and the call fails.
    EXPECT_FALSE(SendDebuglog(Text(logs / "corva-fwupdate_20261205at041600.log"), 0, "1.2"));
    EXPECT_TRUE(proxy.Requests().empty());
}

TEST_F(LogDestination, ServerDownIsAFailureAfterTheClientsRetries)
{
    // The client's retry waits run on this clock, so the test does not sit through them.
    const auto clock = std::make_shared<corvane::platform::VirtualClock>();
    const corvane::platform::ScopedClock clockScope(clock);
    const TempDir logs;
    const auto unreachable = "http://127.0.0.1:" + std::to_string(corvane::test::ClosedLoopbackPort());
    corvane::test::UploadSettings::ForEndpoint(unreachable).Use(env, logs);

    EXPECT_FALSE(SendDebuglog(Text(logs.Write("B_20261205at041500.log", "run\n")), 0, "1.2"));
    // Time passed on the virtual clock shows the client waited between attempts before giving up.
    EXPECT_GT(clock->Slept(), std::chrono::nanoseconds::zero());
}

// A loopback port whose connections the kernel accepts and nobody answers:
// an endpoint that has stalled.
class SilentEndpoint {
public:
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // After listen, the kernel completes connections into the backlog of 16 even though nothing
    // accepts them, so a client connects and then waits for an answer that never comes.
    SilentEndpoint()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 16), 0);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentEndpoint() { close(fd_); }
    SilentEndpoint(const SilentEndpoint&) = delete;
    SilentEndpoint& operator=(const SilentEndpoint&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Created in the member initializer, before the constructor body binds it.
    int fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int port_ = 0;
};

TEST_F(LogDestination, AStalledEndpointGivesUpWithinTheBoundRetriesIncluded)
{
    // The retry waits pass at once; the attempts' own time is real.
    const auto clock = std::make_shared<corvane::platform::VirtualClock>();
    const corvane::platform::ScopedClock clockScope(clock);
    const TempDir logs;
    const SilentEndpoint stalled;
    corvane::test::UploadSettings::ForEndpoint(stalled.Url()).Use(env, logs);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendDebuglog(Text(logs.Write("B_20261205at041500.log", "run\n")), 0, "1.2"));
    // Without the bound the client's retries took about two minutes here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, corvane::frontend::kUploadWithin + std::chrono::seconds(2));
}

} // namespace
