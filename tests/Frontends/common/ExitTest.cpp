// The end of the window face: the exit-code string on standard output, then
// the run's log uploaded under its key, whatever the network does.
#include "Frontends/common/ExitFixture.h"

#include "Frontends/common/DebugLogUpload.h"
#include "Frontends/common/WindowText.h"
#include "support/LogText.h"
#include "support/S3TestServer.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using frontend::CorvaWindowController;

// A deployment that agreed to the upload: the store gets every run's log.
class Exit : public ExitTest {
protected:
    // Every test in this fixture starts from a deployment whose upload.conf says "upload =
    // always", so a run's end must try to send its log.
    Exit() { dir.Write("upload.conf", "upload = always\n"); }
};

TEST_F(Exit, SuccessfulUpdatePrintsZeroAndUploadsTheLogUnderItsKey)
{
    // The store holds only the release bucket, and the run is pointed at the proxy in front of it,
    // not at the store itself.
    S3TestStore store({frontend::kReleaseLogBucket});
    const SigV4Proxy proxy({store.Port(), {}, {}});
    UseEndpoint(proxy.EndpointUrl());
    Launch("camera-outdated");
    const WindowWidgets ui(Launched().window());
    // The now button, then the alert's OK, start the update.
    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(Click(ui.alertOkButton));
    ASSERT_TRUE(WaitFor([this] { return Launched().currentView() == CorvaWindowController::UpdateCompleted; }));
    // After the completed view, advancing the camera clock and running delayed calls brings the
    // now button back. The second click waits until it is both visible and enabled.
    cameras->clock->Advance(10s);
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return ui.nowButton->isVisible() && ui.nowButton->isEnabled();
    }));
    ASSERT_TRUE(Click(ui.nowButton));

    // Terminate captures standard output only around applicationWillTerminate, so `output` holds
    // nothing the launch printed.
    const auto [output, code] = Terminate();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, ExitCodeString(0));
    EXPECT_FALSE(Launched().window().isVisible());

    const std::string logFile = Launched().logFile().toStdString();
    EXPECT_TRUE(fs::path(logFile).filename().string().starts_with("corva-fwupdate_"));
    // The status "Success" and the version "7.0" go into the key. "7.0" is what the fixture's
    // versionMap.plist gives for the camera's 2.6.5012 firmware.
    const std::string key = ExpectedKey(logFile, "Success", "7.0");
    const auto stored = Stored(key);
    ASSERT_TRUE(stored) << key;
    // The stored object is compared with what LogAsSent makes of the file, not with the file's raw
    // text.
    EXPECT_EQ(*stored, frontend::LogAsSent(QString::fromStdString(logFile)));
}

TEST_F(Exit, UnreachableStoreIsReportedAndTheCodeStays)
{
    // A closed loopback port makes the upload fail to connect.
    UseEndpoint("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    Launch("camera-outdated");
    ASSERT_TRUE(Launched().window().close());

    const auto [output, code] = Terminate();
    // The failed upload appends its message right after the exit-code string, with no newline
    // between them.
    EXPECT_EQ(code, 23);
    EXPECT_EQ(output, ExitCodeString(23) + "Error sending debug log.");
}

TEST_F(Exit, WithoutItsLogFileTheWindowStillUpdatesAndSkipsTheUpload)
{
    UseEndpoint("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    // XDG_STATE_HOME names a regular file, so no log can be created beneath it.
    env.Set("XDG_STATE_HOME", dir.Write("state-is-a-file", "").string());
    testing::internal::CaptureStderr();
    Launch("camera-outdated");
    const std::string setUp = testing::internal::GetCapturedStderr();
    const QString logFile = Launched().logFile();
    EXPECT_THAT(setUp, testing::HasSubstr(": Falied\n"));
    EXPECT_THAT(setUp, testing::HasSubstr(logFile.toStdString()));

    const WindowWidgets ui(Launched().window());
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    EXPECT_TRUE(ui.nowButton->isEnabled());
    // Exactly one visible label may name the log path, and it must be the log-file notice with the
    // LogFileUnavailable text, so the path is never shown twice.
    const auto saidOnce = [&] {
        int times = 0;
        for (const QLabel* label : Launched().window().findChildren<QLabel*>())
            times += label->isVisible() && label->text().contains(logFile) ? 1 : 0;
        return times == 1 && ui.logFileNotice->isVisible() &&
               ui.logFileNotice->text() == frontend::Text("LogFileUnavailable").arg(logFile);
    };
    EXPECT_TRUE(saidOnce());

    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(Click(ui.alertOkButton));
    ASSERT_TRUE(WaitFor([this] { return Launched().currentView() == CorvaWindowController::UpdateCompleted; }));
    // The camera still received image pieces without a log file.
    EXPECT_GT(cameras->Pieces().size(), 0u);
    cameras->clock->Advance(10s);
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return ui.nowButton->isVisible() && ui.nowButton->isEnabled();
    }));
    // The notice stays single after the completed view has come and gone.
    EXPECT_TRUE(saidOnce());
    ASSERT_TRUE(Click(ui.nowButton));

    // Standard error is captured again to catch the skipped-upload line that Terminate writes.
    testing::internal::CaptureStderr();
    const auto [output, code] = Terminate();
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr(": Debug log not sent: no log was written at " + logFile.toStdString() + "\n"));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, ExitCodeString(0));
    EXPECT_FALSE(fs::exists(logFile.toStdString()));
}

} // namespace
} // namespace corvane::test
