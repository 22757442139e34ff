#pragma once

#include "Frontends/common/AppDelegate.h"
#include "Frontends/common/DebugLogUpload.h"
#include "Frontends/common/VersionMap.h"
#include "Frontends/common/WindowFixture.h"
#include "analytic/AwsManager.h"
#include "app/CorvaGenUtil.h"
#include "support/LogText.h"
#include "support/UploadSettings.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvane::test {

inline std::string ExitCodeString(int code)
{
    return app::CorvaGenUtil::GenerateExitCodeString(code).toStdString();
}

// The store's object key for a run's log, as the bucket's readers expect it.
inline std::string ExpectedKey(const std::string& logFile, const std::string& status, const std::string& version)
{
    const std::string name = std::filesystem::path(logFile).filename().string();
    const std::string stamp = name.substr(name.rfind('_') + 1);
    const std::string node = frontend::GetNodeId().toStdString();
    return "KITE/" + status + "/" + stamp.substr(0, 4) + "/" + stamp.substr(4, 2) + "/" + stamp.substr(6, 2) + "/" +
           stamp.substr(10, 2) + "/" + node + "/MAC_" + node + "_v" + version + "_" + status + "_" + name;
}

// The whole window face as the application runs it: launched by its
// delegate, ended by the delegate's termination with the exit-code string
// and the upload of the run's log. Each Launch is a run of its own.
class ExitTest : public WindowTest {
protected:
    ExitTest() { UseEndpoint(""); }

    // The test store's settings, with the endpoint of the store to reach.
    void UseEndpoint(const std::string& url) { UploadSettings::ForEndpoint(url).Use(env, dir); }

    // The cameras of the profile, then a window of the delegate's own.
    void Launch(const std::string& profile)
    {
        Open(profile);
        Relaunch();
    }
    // Another run on the same cameras.
    void Relaunch()
    {
        delegate = std::make_unique<frontend::AppDelegate>();
        delegate->applicationDidFinishLaunching();
        ProcessEvents();
    }

    frontend::CorvaWindowController& Launched() { return *delegate->corvaWindowController(); }

    // What the end of the application prints, and its exit code.
    std::pair<std::string, int> Terminate()
    {
        testing::internal::CaptureStdout();
        const int code = delegate->applicationWillTerminate();
        return {testing::internal::GetCapturedStdout(), code};
    }

    // The object the release bucket holds under the key; nothing when none.
    std::optional<std::string> Stored(const std::string& key)
    {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        const bool downloaded = analytic::AwsManager::DownLoadFileFromS3(frontend::kReleaseLogBucket, key);
        std::filesystem::current_path(previous);
        if (!downloaded)
            return std::nullopt;
        return ReadFile((dir / std::filesystem::path(key).filename()).string());
    }

    const TestBundle bundle{Resources{
        {"versionMap.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>)" +
                                 frontend::CameraProductIdText().toStdString() +
                                 R"(_ca_2.6.5012</key><dict><key>Version</key><string>7.0</string></dict></dict></plist>
)"}}};
    std::unique_ptr<frontend::AppDelegate> delegate;
};

} // namespace corvane::test
