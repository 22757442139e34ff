#pragma once

#include "Frontends/common/Models/CorvaDelegation.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "support/Console.h"
#include "support/EmulatedCameras.h"
#include "support/LogText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::test {

// One Qt application for the process, without a display; kept to the end.
inline void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "corva_frontends_common_models_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// A window stand-in: records every bridge target it is sent, with the thread
// it ran on. Events are "name" or "name(argument)".
class RecordingDelegate : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    bool AllOnMainThread() const { return allOnMainThread_; }

public slots:
    void onDeviceAdded() { Add("onDeviceAdded"); }
    void onDeviceRemoved() { Add("onDeviceRemoved"); }
    void onUiShouldUpdate() { Add("onUiShouldUpdate"); }
    void onWaitDialogShouldDisplay(bool show)
    {
        Add(std::string("onWaitDialogShouldDisplay(") + (show ? "YES" : "NO") + ")");
    }
    void onRetryGetDeviceVersion() { Add("onRetryGetDeviceVersion"); }
    void onRetryGetDeviceVersionWithTimeOut() { Add("onRetryGetDeviceVersionWithTimeOut"); }
    void onUpdateFailedWithError(QString error) { Add("onUpdateFailedWithError(" + error.toStdString() + ")"); }
    void onShouldStopMiracastTimer() { Add("onShouldStopMiracastTimer"); }
    void onRefreshCurrentView() { Add("onRefreshCurrentView"); }

private:
    void Add(std::string event);

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::atomic<bool> allOnMainThread_{true};
};

// A model on the real engine, with its log file in a private folder, the
// bridge to a recording delegate, English texts and a host on mains power.
// The emulated cameras and the virtual clock are the test's.
class ModelFixture : public testing::Test {
protected:
    ModelFixture()
    {
        EnsureApplication();
        frontend::LoadTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        env.Set("CORVA_POWER_SUPPLY_DIR", (dir / "no-power-supplies").string());
        bridge->setDelegate(&delegate);
    }
    ~ModelFixture() override { frontend::LoadTranslations(); }

    // Runs what the main thread's event loop holds now.
    static void ProcessEvents() { QCoreApplication::processEvents(); }

    std::unique_ptr<frontend::CorvaImpl> Model(frontend::CorvaEngine engine = {})
    {
        auto model = engine.createController
                         ? std::make_unique<frontend::CorvaImpl>(logPath, "3.1.4", false, std::move(engine))
                         : std::make_unique<frontend::CorvaImpl>(logPath, "3.1.4", false);
        model->setDelegate(bridge);
        return model;
    }

    // Set up as the window does: controller, device notifications, tasks.
    std::unique_ptr<frontend::CorvaImpl> InitializedModel(frontend::CorvaEngine engine = {})
    {
        auto model = Model(std::move(engine));
        Console console;
        model->InitializeController();
        model->RegisterForPnpNotification();
        model->InitializeTasks();
        taskLines = console.Text();
        return model;
    }

    // The log file with its time stamps masked.
    std::string LogFile() const { return MaskTimestamps(ReadFile(logPath)); }

    bool LogHas(const std::string& line) const
    {
        return LogFile().find("Info:    " + line + "\n") != std::string::npos;
    }

    TempDir dir;
    ScopedEnv env;
    std::string logPath = (dir / "corva-fwupdate_20261212at101500.log").string();
    RecordingDelegate delegate;
    std::shared_ptr<frontend::CorvaDelegation> bridge = std::make_shared<frontend::CorvaDelegation>();
    // What InitializeTasks printed.
    std::string taskLines;
};

} // namespace corvane::test
