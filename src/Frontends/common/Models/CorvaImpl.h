#pragma once

#include "fwupdate/IUpdateController.h"
#include "fwupdate/Records.h"
#include "util/ILogger.h"
#include "util/IPnpProvider.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class QObject;

namespace corvane::platform::usb {
class IUsbHost;
}

namespace corvane::frontend {

class CorvaDelegation;

// A device arrival (kind 0) or removal (kind 1) not yet processed.
struct DeviceChangeEvent {
    std::string devicePath;
    int kind = 0;
};

struct ExtraTaskInfoDetails {
    bool canUpdate = false;
    // Localised text of how the image's version relates to the device's.
    std::string versionStatus;
};

// The task table: by task id, in ascending byte order of the id.
struct TaskInfoDetails {
    using Entry = std::tuple<fwupdate::DeviceInfo, fwupdate::ImageInfo, ExtraTaskInfoDetails>;
    std::map<std::string, Entry> TaskInfo_;
};

// What the tasks find on one camera, read apart from the model's controller.
struct CameraVersions {
    // The camera's name as the first task that reads it gives it; empty when
    // no task could read the camera.
    std::string name;
    // By task id: the version the camera reports, and its image's version.
    std::map<std::string, std::string> device;
    std::map<std::string, std::string> image;
    // Whether any task's image is due on the camera.
    bool updateDue = false;
};

// An application that may hold the camera while it runs.
struct BlackListEntry {
    std::string processName;
    std::string displayName;

    bool operator==(const BlackListEntry&) const = default;
};

// What the model takes from the engine and the host. The defaults are the
// real ones; tests hand in their own.
struct CorvaEngine {
    std::function<std::unique_ptr<fwupdate::IUpdateController>()> createController;
    std::function<bool(fwupdate::IUpdateController&)> registerBackend;
    // The names a user sees for the running applications.
    std::function<std::vector<std::string>()> runningApplications;
};

// The model behind the main window: owns and prepares the update controller,
// keeps the task table the window shows, follows device changes and starts
// updates. It lives on the main thread, which also runs the Qt event loop;
// it never blocks and never shows anything itself: events reach the window
// through the bridge.
class CorvaImpl final : public util::IPnpEventHandler {
public:
    CorvaImpl(std::string logFilePath, std::string version, bool stressMode);
    CorvaImpl(std::string logFilePath, std::string version, bool stressMode, CorvaEngine engine);
    // Unsubscribes from device changes, then lets go of the controller, which
    // waits for a running update.
    ~CorvaImpl() override;
    CorvaImpl(const CorvaImpl&) = delete;
    CorvaImpl& operator=(const CorvaImpl&) = delete;

    // Device changes (from the plug-and-play provider, on the main thread).
    void OnDeviceAdded(const std::string& devicePath) override;
    void OnDeviceRemoved(const std::string& devicePath) override;

    // Set-up, in this order: setDelegate, InitializeController,
    // RegisterForPnpNotification; then InitializeTasks.
    void setDelegate(std::shared_ptr<CorvaDelegation> delegate);
    void InitializeController();
    void InitializeImageProviders();
    void RegisterForPnpNotification();
    void UnregisterForPnpNotification();
    // Enables the tasks whose image is newer than the device, printing each
    // task id on standard output.
    void InitializeTasks();

    // The task table, rebuilt by GetTaskInfos and read by the window.
    void GetTaskInfos();
    const TaskInfoDetails& taskInfoDetails() const { return taskInfoDetails_; }
    bool HasEnabledTasks();
    bool HasConnectedDevices();

    void AppendToLog(const std::string& text, util::LogLevel level);
    // Whether this run's log file is written; the window works without it.
    bool HasLogFile() const { return hasLogFile_; }

    // Stress mode: the task selection kept across repeated runs.
    bool IsTaskEnabled(std::string id) const;
    std::vector<std::string> GetEnabledTasks() const;
    void SaveEnabledTasks();
    void EnableAllTasks();

    // Drains the device-change queue; resets the controller and re-reads
    // the tasks when a change concerns a task and no update runs.
    void ProcessDeviceChangeEvents();

    // Applications that may hold the camera.
    std::vector<std::string> GetRunningProcesses() const;
    static std::string GetProcessName(int processId);
    // Fills the empty vector with the blocking applications that run.
    bool AreBlacklistedProcessesRunning(std::vector<BlackListEntry>& blacklistedProcesses) const;

    // The version query of a task "amiracast".
    void ResetMiracastTask();
    void DoRetryGetDeviceVersionInfo();
    // Runs on the main thread's event loop, whichever thread asks.
    void StopMiracastVersionQuery();
    bool getMiracastGetDeviceVersion() const { return miracastGetDeviceVersion; }

    // Starting an update; true when the controller's worker runs it.
    bool StartUpdateLoop();
    bool PerformUpdate();
    // The task listing, written to the log.
    void ListEnabledTasks();
    // The text of the window's information panel.
    std::string getVersionInfo();

    // The versions of the one camera `host` holds, read on the calling
    // thread by a controller of their own against this model's images; the
    // model's controller is left as it is.
    CameraVersions ReadCameraVersions(std::shared_ptr<platform::usb::IUsbHost> host) const;

    // The controller, for the window's progress poll and result; null before
    // InitializeController.
    fwupdate::IUpdateController* controller() const { return controller_.get(); }

private:
    void AddDeviceChangeEvent(const std::string& devicePath, int kind);
    void StopMiracastQueryNow();
    void ClearMiracastState();

    std::string logFilePath_;
    std::string version_;
    std::unique_ptr<fwupdate::IUpdateController> controller_;
    util::ILogger* logger_ = nullptr;
    std::vector<DeviceChangeEvent> deviceChangeEvents_;
    std::vector<std::string> enabledTasks_;
    TaskInfoDetails taskInfoDetails_;
    bool stressMode_ = false;
    std::uint16_t miracastRetryCount_ = 0;
    bool miracastReverted_ = false;
    bool miracastGetDeviceVersion = false;
    std::shared_ptr<CorvaDelegation> delegate_;

    CorvaEngine engine_;
    bool registeredForPnp_ = false;
    bool hasLogFile_ = false;
    // The log file, created once and kept for every controller after.
    std::shared_ptr<util::ILogProvider> logFile_;
    // Calls queued to the main thread's event loop go with the model.
    std::unique_ptr<QObject> mainQueue_;
};

// The display text of an error code, by its key; false (description left as
// it was) for a code without one.
bool GetErrorCodeDescription(int code, std::string& description);

} // namespace corvane::frontend
