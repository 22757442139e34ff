/*
 * Runs a controller's enabled tasks in order on the caller's thread, and tracks the run through
 * the base controller's state and current task. StartUpdate refuses unless the controller is idle,
 * at least one task is enabled and no task reports several devices. It then starts each enabled
 * task in turn, making each the current task. GetTotalProgress reports the current task's
 * progress; once that reaches 100, it sets the state to Succeeded, Failed or Idle from the task's
 * result.
 */
#include "fwupdate/controller/CSRUpdateController.h"

#include "fwupdate/ErrorCodes.h"

#include <utility>

namespace corvane::fwupdate::controller {

using util::LogLevel;

CSRUpdateController::CSRUpdateController(ControllerServices services) : UpdateController(std::move(services)) {}

bool CSRUpdateController::StartUpdate()
{
    if (GetState() != State::Idle)
        return false;
    const auto tasks = GetTasks();
    if (tasks.empty()) {
        LogMessage("No enabled tasks.Nothing to do.", LogLevel::Warning);
        return false;
    }
    int enabledTasks = 0;
    bool multipleDevices = false;
    // Every task is asked about several devices, including disabled ones.
    for (const IUpdateTask* task : tasks) {
        if (IsTaskEnabled(task->GetId()))
            ++enabledTasks;
        if (task->GetDeviceInfo(false).multipleDevices)
            multipleDevices = true;
    }
    // Several cameras are refused whichever of them the tasks found, also
    // one that needs nothing.
    if (multipleDevices) {
        LogMessage("Multiple devices detected", LogLevel::Warning);
        SetErrorCode(kErrorMultipleDeviceFail);
        return false;
    }
    if (enabledTasks == 0) {
        LogMessage("No enabled tasks.Nothing to do.", LogLevel::Warning);
        return false;
    }
    SetCurrentTask(nullptr);
    for (IUpdateTask* task : GetMutableTasks()) {
        const std::string name = task->GetName();
        if (!IsTaskEnabled(task->GetId())) {
            LogMessage("Skipping disabled task '" + name + "'.", LogLevel::Info);
            continue;
        }
        // Stops at the first task that fails to start; tasks already started are left as they are,
        // and the state becomes Failed.
        if (!task->PerformUpdate()) {
            LogMessage("Unable to start task '" + name + "'", LogLevel::Info);
            SetState(State::Failed);
            return false;
        }
        // After the loop, the current task is the last enabled one, and that is the task
        // GetTotalProgress polls.
        SetCurrentTask(task);
        SetState(State::Running);
    }
    return true;
}

// Returns -1 with no current task or when idle, and 100 once the run has finished.
int CSRUpdateController::GetTotalProgress() const
{
    IUpdateTask* task = GetCurrentTask();
    if (!task)
        return -1;
    switch (GetState()) {
    case State::Succeeded:
    case State::Failed:
        return 100;
    case State::Idle:
        return -1;
    case State::Running:
        break;
    }
    const int progress = task->GetTotalUpdateProgress();
    if (progress != 100)
        return progress;
    bool success = false;
    // With no result available the state goes back to Idle, not Failed.
    if (task->GetUpdateResult(success))
        SetState(success ? State::Succeeded : State::Failed);
    else
        SetState(State::Idle);
    return 100;
}

} // namespace corvane::fwupdate::controller
