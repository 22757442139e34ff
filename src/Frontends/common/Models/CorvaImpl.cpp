/*
 * Implements the model behind the main window. It builds the update controller through the
 * engine's hooks, attaches the log file and the image providers, decides which tasks start enabled
 * and keeps the task table the window reads. Set-up runs setDelegate, InitializeController,
 * RegisterForPnpNotification and then InitializeTasks. InitializeController may run again; it then
 * drops the device subscription and the logger before it replaces the controller. GetTaskInfos
 * rebuilds the table from each task's device and image info, and HasEnabledTasks and
 * HasConnectedDevices rebuild it before they read it. In stress mode, SaveEnabledTasks and
 * EnableAllTasks carry the task selection across runs.
 */
#include "Frontends/common/Models/CorvaImpl.h"

#include "Frontends/common/Models/CorvaDelegation.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/Models/TaskText.h"
#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/UpdateDue.h"
#include "fwupdate/backend/RegisterBackend.h"
#include "fwupdate/controller/ControllerFactory.h"
#include "platform/applications/RunningApplications.h"
#include "platform/files/PrivateFolder.h"
#include "platform/log/SystemLog.h"
#include "util/TextFileLogProvider.h"

#include <QObject>

#include <algorithm>
#include <array>
#include <cassert>
#include <iostream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace corvane::frontend {

using fwupdate::DeviceInfo;
using fwupdate::ImageInfo;
using fwupdate::IUpdateTask;
using fwupdate::VersionRelation;
using util::LogLevel;

namespace {

// Keys of the localised status texts, by relation.
constexpr std::array<const char*, 4> kVersionStatusKeys{
    "IDS_VERSION_UNKNOWN",
    "IDS_VERSION_TARGETNEWER",
    "IDS_VERSION_SAME",
    "IDS_VERSION_SOURCENEWER",
};

} // namespace

// Delegates to the full constructor with the real controller factory, backend registration and
// running-application list.
CorvaImpl::CorvaImpl(std::string logFilePath, std::string version, bool stressMode)
    : CorvaImpl(std::move(logFilePath), std::move(version), stressMode,
                CorvaEngine{fwupdate::controller::CreateUpdateController, fwupdate::backend::RegisterBackend,
                            platform::RunningApplicationNames})
{
}

CorvaImpl::CorvaImpl(std::string logFilePath, std::string version, bool stressMode, CorvaEngine engine)
    : logFilePath_(std::move(logFilePath)), version_(std::move(version)), stressMode_(stressMode),
      engine_(std::move(engine)), mainQueue_(std::make_unique<QObject>())
{
}

CorvaImpl::~CorvaImpl()
{
    // The provider would otherwise call a handler that is gone.
    if (registeredForPnp_ && controller_ && controller_->GetPnpProvider())
        controller_->GetPnpProvider()->UnregisterDeviceEventHandler(this);
    // The logger pointer came from the controller, so it is cleared before the controller is
    // released, which leaves no pointer into it.
    logger_ = nullptr;
    controller_.reset();
}

void CorvaImpl::setDelegate(std::shared_ptr<CorvaDelegation> delegate)
{
    delegate_ = std::move(delegate);
}

void CorvaImpl::InitializeController()
{
    // The subscription is with the old controller's provider, so it is dropped first; otherwise
    // that provider could still call this model after its controller is replaced.
    if (registeredForPnp_)
        UnregisterForPnpNotification();
    logger_ = nullptr;
    // The old controller is released before the new one is created, so the two never exist at
    // once.
    controller_.reset();
    controller_ = engine_.createController();
    assert(controller_ != nullptr && "controller_ != nullptr");

    util::ILogger* logger = controller_->GetLogger();
    // Without a logger, set-up stops here: there is no log file, no backend and no image
    // providers, and logger_ stays null, so AppendToLog drops its lines.
    if (!logger)
        return;
    logger_ = logger;

    // Without its log file the window still shows and updates the camera,
    // as the command line does.
    hasLogFile_ = false;
    try {
        // By the console log's rules: where another user could have
        // planted a link, no log is better than one written through it.
        if (!logFile_) {
            // The effective user id is handed in as the user whose own private folder must hold
            // the file.
            platform::FileDescriptor file = platform::OpenFileInPrivateFolder(logFilePath_, geteuid());
            if (!file)
                throw std::runtime_error(logFilePath_ + " is no regular file in a folder of this user's own that "
                                                        "nobody else may write to");
            // The provider is created only on the first successful call. Later controllers reuse
            // it, so the file is opened once per model.
            logFile_ = std::make_shared<util::TextFileLogProvider>(util::OpenedLogFile{logFilePath_, std::move(file)});
        }
        // The same provider is added to each new controller's logger, since it outlives the
        // controllers.
        logger_->AddLogProvider(logFile_);
        hasLogFile_ = true;
    } catch (const std::exception& error) {
        // Spelt as the system log has always shown it; readers match on it.
        platform::SystemLog("Falied");
        // On failure, hasLogFile_ stays false and set-up carries on; the reason goes only to the
        // system log.
        platform::SystemLog(std::string("The window's log is not written: ") + error.what());
    }

    AppendToLog("\n\n>>>> Corva Firmware Update Tool (UI mode) version:" + version_, LogLevel::Info);
    // When the backend does not register, no image providers are set.
    if (!engine_.registerBackend(*controller_)) {
        AppendToLog("ERROR: Unable to register backend.", LogLevel::Info);
        return;
    }
    InitializeImageProviders();
}

void CorvaImpl::InitializeImageProviders()
{
    for (const IUpdateTask* task : controller_->GetTasks()) {
        const std::string id = task->GetId();
        // Each task gets its own resource image provider, keyed by UpperCase of its id.
        controller_->SetTaskImageProvider(id, std::make_unique<fwupdate::ResourceImageProvider>(UpperCase(id)));
    }
}

void CorvaImpl::RegisterForPnpNotification()
{
    util::IPnpProvider* pnpProvider = controller_ ? controller_->GetPnpProvider() : nullptr;
    assert(pnpProvider != nullptr && "pnpProvider != nullptr");
    // The flag keeps the provider's answer, so the destructor and InitializeController unsubscribe
    // only after a successful registration.
    registeredForPnp_ = pnpProvider->RegisterDeviceEventHandler(this);
}

void CorvaImpl::UnregisterForPnpNotification()
{
    util::IPnpProvider* pnpProvider = controller_ ? controller_->GetPnpProvider() : nullptr;
    assert(pnpProvider != nullptr && "pnpProvider != nullptr");
    pnpProvider->UnregisterDeviceEventHandler(this);
    registeredForPnp_ = false;
}

void CorvaImpl::InitializeTasks()
{
    assert(controller_ != nullptr && "controller_ != nullptr");
    for (const IUpdateTask* task : controller_->GetTasks()) {
        const std::string id = task->GetId();
        DeviceInfo device;
        // The "amiracast" task starts disabled and is read only after PrepareDevice succeeds. On
        // failure, the model marks a pending version query, asks the window to retry and leaves
        // the task disabled.
        if (id == "amiracast") {
            controller_->SetTaskEnabled(id, false);
            if (!task->PrepareDevice()) {
                miracastGetDeviceVersion = true;
                if (delegate_)
                    delegate_->delegateOnRetryGetDeviceVersionEvent();
                continue;
            }
            device = task->GetDeviceInfo(true);
        } else {
            device = task->GetDeviceInfo(false);
        }
        const ImageInfo image = task->GetImageInfo();
        // The ids of the tasks that were read are printed and flushed one per line; an amiracast
        // task that failed to prepare is skipped.
        std::cout << id << "\n" << std::flush;

        // This check runs only in debug builds; IsUpdateDue alone decides the enabled state.
        assert((!device.present || !image.present || task->GetVersionComparator()) && "compare");
        // A camera in recovery is always written, whatever its version bytes say.
        controller_->SetTaskEnabled(id, fwupdate::IsUpdateDue(*task, device, image));
    }
}

void CorvaImpl::GetTaskInfos()
{
    assert(controller_ != nullptr && "controller_ != nullptr");
    // Cleared first, so that a task no longer offered leaves no stale row.
    taskInfoDetails_.TaskInfo_.clear();
    AppendToLog("\n\nGetTaskInfos", LogLevel::Info);

    for (const IUpdateTask* task : controller_->GetTasks()) {
        const std::string id = task->GetId();
        const DeviceInfo device = task->GetDeviceInfo(false);
        const ImageInfo image = task->GetImageInfo();
        ExtraTaskInfoDetails extra;
        // A status needs both the device and the image; otherwise the row keeps canUpdate false
        // and an empty versionStatus.
        if (device.present && image.present) {
            const fwupdate::VersionComparator compare = task->GetVersionComparator();
            assert(compare && "comparator");
            const VersionRelation relation = compare(device.version, image.version);
            extra.versionStatus = LocalizedString(RelationText(relation, kVersionStatusKeys)).toStdString();
            extra.canUpdate = fwupdate::IsUpdateDue(*task, device, image);
        }
        taskInfoDetails_.TaskInfo_.emplace(id, TaskInfoDetails::Entry{device, image, extra});
    }
}

bool CorvaImpl::HasEnabledTasks()
{
    // Rebuilds the table first, so the answer reflects the devices attached now.
    GetTaskInfos();
    for (const auto& [id, entry] : taskInfoDetails_.TaskInfo_) {
        // A task counts only when its device and image are both present and the controller has it
        // enabled; the stress-mode list is not consulted.
        if (std::get<0>(entry).present && std::get<1>(entry).present && controller_->IsTaskEnabled(id))
            return true;
    }
    return false;
}

bool CorvaImpl::HasConnectedDevices()
{
    // Without a controller this returns false before it touches the table.
    if (!controller_)
        return false;
    GetTaskInfos();
    return std::any_of(taskInfoDetails_.TaskInfo_.begin(), taskInfoDetails_.TaskInfo_.end(),
                       [](const auto& item) { return std::get<0>(item.second).present; });
}

void CorvaImpl::AppendToLog(const std::string& text, LogLevel level)
{
    // Without a logger (set-up stopped early) the window still runs; its
    // lines have nowhere to go.
    if (logger_)
        logger_->Log(level, text);
}

bool CorvaImpl::IsTaskEnabled(std::string id) const
{
    // Reads the list kept by SaveEnabledTasks, not the controller.
    return std::find(enabledTasks_.begin(), enabledTasks_.end(), id) != enabledTasks_.end();
}

std::vector<std::string> CorvaImpl::GetEnabledTasks() const
{
    return enabledTasks_;
}

void CorvaImpl::SaveEnabledTasks()
{
    // Outside stress mode the list stays empty.
    if (!stressMode_)
        return;
    for (const IUpdateTask* task : controller_->GetTasks()) {
        const std::string id = task->GetId();
        if (controller_->IsTaskEnabled(id))
            enabledTasks_.push_back(id);
    }
}

void CorvaImpl::EnableAllTasks()
{
    if (!stressMode_)
        return;
    // Every task is disabled first, so that only the saved ids end up enabled.
    for (const IUpdateTask* task : controller_->GetTasks())
        controller_->SetTaskEnabled(task->GetId(), false);
    for (const std::string& id : enabledTasks_)
        controller_->SetTaskEnabled(id, true);
}

} // namespace corvane::frontend
