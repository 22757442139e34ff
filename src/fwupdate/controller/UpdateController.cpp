/*
 * Drives a firmware update run over tasks kept by id in registration order. StartUpdate checks the
 * tasks and hands RunTasks to a worker obtained from the services. The worker walks the enabled
 * tasks with retries where the task's kind allows them, then waits for the camera, verifies its
 * versions and repeats passes for tasks that became due. State, error code, current task and phase
 * are atomics that the front end polls from its own thread, the pass records sit behind a mutex,
 * and the task list must not change while the state is Running. The constructor routes platform
 * diagnostics into the Logger, and the destructor waits for the worker before anything is torn
 * down.
 */
#include "fwupdate/controller/UpdateController.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/UpdateDue.h"
#include "fwupdate/controller/DevicePathIds.h"
#include "fwupdate/controller/Logger.h"
#include "platform/clock/Clock.h"
#include "platform/log/Diagnostics.h"
#include "platform/usb/UsbHost.h"
#include "util/PowerCheck.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane::fwupdate::controller {

using util::LogLevel;
using namespace std::chrono_literals;

// CanPerformUpdate stores the power check's error as the controller's error code unchanged, so the
// two constants must stay equal; the build fails otherwise.
static_assert(util::powercheck::kHostBatteryLevelError == kErrorHostBatteryLevel);

namespace {

// The pause before each task, and before the codec check.
constexpr auto kPauseBeforeTask = 8s;
// Extra attempts RetryTask makes for a failed audio or codec task, on top of the first attempt in
// WalkTasks.
constexpr int kTaskRetries = 3;
// How often a restarting camera is looked for.
constexpr auto kCameraPollInterval = 1s;

// Ids compared by WalkTasks, the BLE name methods and the brand methods to pick special handling;
// any other id is an ordinary task.
const std::string kMiracastId = "amiracast";
const std::string kAudioId = "audio";
const std::string kCodecId = "codec";
const std::string kEepromId = "eeprom";

// Chooses how WalkTasks reacts to a failed task: Ordinary ends the pass, Miracast may get one
// retry, and Audio and Codec get up to kTaskRetries.
enum class TaskKind {
    Ordinary,
    Miracast,
    Audio,
    Codec,
};

struct TaskInfo {
    explicit TaskInfo(std::unique_ptr<IUpdateTask> owned) : task(std::move(owned)) {}
    // Written by hand because std::atomic cannot be copied or moved, yet the task vector needs a
    // move constructor for emplace_back and reallocation; it copies the flag's current value.
    TaskInfo(TaskInfo&& other) noexcept
        : task(std::move(other.task)), enabled(other.enabled.load()), absentAtStart(other.absentAtStart),
          dryRun(other.dryRun)
    {
    }

    std::unique_ptr<IUpdateTask> task;
    // Read by the front end while the worker may change it (codec check).
    std::atomic<bool> enabled{true};
    // Its device was not found when the run started (a camera in recovery
    // shows only to the task that can repair it): a later pass takes the
    // task when its device is back and needs it.
    bool absentAtStart = false;
    // A dry run sends nothing, so there is nothing on the camera to verify.
    bool dryRun = false;
};

} // namespace

struct UpdateController::Impl {
    explicit Impl(ControllerServices controllerServices) : services(std::move(controllerServices)) {}

    // Linear search in registration order. The returned pointer points into the vector and is
    // invalidated when the vector reallocates, which RegisterTask allows only while no run is in
    // progress.
    TaskInfo* Find(const std::string& id)
    {
        for (auto& [taskId, info] : tasks) {
            if (taskId == id)
                return &info;
        }
        return nullptr;
    }

    const ControllerServices services;
    // Shared with the front end's thread while a worker runs.
    std::atomic<int> errorCode{kNoError};
    std::atomic<State> state{State::Idle};
    std::atomic<IUpdateTask*> currentTask{nullptr};
    // When set, SetTaskEnabled also works during a run, and WalkTasks runs the codec check before
    // deciding whether to take the codec task.
    std::atomic<bool> updaterRelaunch{false};
    // Writing while tasks run and Verifying while VerifyPass reads versions back; reset to Writing
    // at each start and at each further pass.
    std::atomic<RunPhase> phase{RunPhase::Writing};
    // Written by the worker, read by the front end once the run has ended.
    mutable std::mutex passesLock;
    // One record per pass, appended by RunPasses when the pass ends; cleared by StartUpdate.
    std::vector<UpdatePass> passes;

    std::unique_ptr<Logger> logger;
    // What the platform layer reports goes to the run's log too.
    std::optional<platform::DiagnosticSinkScope> diagnostics;
    std::unique_ptr<util::IPnpProvider> pnpProvider;
    // Not changed while a run is in progress.
    std::vector<std::pair<std::string, TaskInfo>> tasks;
    // The last name GetBleDeviceName read successfully; empty until then.
    std::string storedBleName;
    // Future from services.startWorker, kept so StartUpdate and the destructor can wait for the
    // previous worker to return.
    std::future<void> worker;
    // Touched only by StartUpdate before the worker starts, and by the worker.
    IUpdateTask* miracastTask = nullptr;
    bool startedByLauncher = false;
};

UpdateController::UpdateController() : UpdateController(ControllerServices{}) {}

// The logger is created before the diagnostic callback captures its raw pointer, and the
// destructor releases them in the opposite order, so the callback never outlives the logger.
UpdateController::UpdateController(ControllerServices services) : impl_(std::make_unique<Impl>(std::move(services)))
{
    impl_->logger = std::make_unique<Logger>();
    Logger* logger = impl_->logger.get();
    // Maps each platform diagnostic level to the logger level of the same name; a level outside
    // these three is not logged.
    impl_->diagnostics.emplace([logger](platform::DiagnosticLevel level, const std::string& text) {
        switch (level) {
        case platform::DiagnosticLevel::Error:
            logger->Log(LogLevel::Error, text);
            break;
        case platform::DiagnosticLevel::Warning:
            logger->Log(LogLevel::Warning, text);
            break;
        case platform::DiagnosticLevel::Info:
            logger->Log(LogLevel::Info, text);
            break;
        }
    });
    // A throwing factory leaves pnpProvider null, which GetPnpProvider then returns; the debug
    // message waits in the logger's early buffer until a sink is added.
    try {
        impl_->pnpProvider = impl_->services.createPnpProvider();
    } catch (const std::exception& e) {
        // No sink is attached yet; the controller works without device events.
        LogMessage(std::string("Unable to create Windows PnP provider: ") + e.what(), LogLevel::Debug);
    }
}

UpdateController::~UpdateController()
{
    if (impl_->worker.valid())
        impl_->worker.wait();
    // Pops from the back, so tasks are destroyed in reverse order of registration, and all of them
    // before the PnP provider, the diagnostics scope and the logger are released.
    while (!impl_->tasks.empty())
        impl_->tasks.pop_back();
    impl_->pnpProvider.reset();
    impl_->diagnostics.reset();
    impl_->logger.reset();
}

// Rejects the task while a run is in progress and also rejects a duplicate id, the latter without
// logging; a rejected task is destroyed with the by-value parameter.
bool UpdateController::RegisterTask(std::unique_ptr<IUpdateTask> task)
{
    std::string id = task->GetId();
    // The worker walks the task list without a lock.
    if (GetState() == State::Running) {
        LogMessage("Unable to register task '" + id + "' while an update is running.", LogLevel::Error);
        return false;
    }
    if (impl_->Find(id))
        return false;
    impl_->tasks.emplace_back(std::move(id), TaskInfo(std::move(task)));
    return true;
}

// Pointers in registration order; they stay valid for as long as the controller owns the tasks.
std::vector<const IUpdateTask*> UpdateController::GetTasks() const
{
    std::vector<const IUpdateTask*> tasks;
    for (const auto& [id, info] : impl_->tasks)
        tasks.push_back(info.task.get());
    return tasks;
}

std::vector<IUpdateTask*> UpdateController::GetMutableTasks()
{
    std::vector<IUpdateTask*> tasks;
    for (const auto& [id, info] : impl_->tasks)
        tasks.push_back(info.task.get());
    return tasks;
}

util::ILogger* UpdateController::GetLogger() const
{
    return impl_->logger.get();
}

util::IPnpProvider* UpdateController::GetPnpProvider() const
{
    return impl_->pnpProvider.get();
}

bool UpdateController::SetTaskImageProvider(std::string taskId, std::unique_ptr<IImageProvider> provider)
{
    TaskInfo* info = impl_->Find(taskId);
    if (!info)
        return false;
    info->task->SetImageProvider(std::move(provider));
    return true;
}

bool UpdateController::SetTaskProperty(std::string taskId, TaskPropertyId id, const TaskPropertyValue& value)
{
    if (GetState() == State::Running)
        return false;
    TaskInfo* info = impl_->Find(taskId);
    if (!info)
        return false;
    info->task->SetProperty(id, value);
    // The controller keeps its own copy of the dry-run flag because it decides, without asking the
    // task, whether a pass wrote to the camera and so needs the restart wait and verification.
    if (id == TaskPropertyId::DryRunMode)
        info->dryRun = value.boolValue;
    return true;
}

bool UpdateController::IsTaskEnabled(std::string taskId) const
{
    const TaskInfo* info = impl_->Find(taskId);
    return info && info->enabled;
}

bool UpdateController::SetTaskEnabled(std::string taskId, bool enabled)
{
    // During a run only an updater relaunch may change the flags, which lets
    // CheckCodecUpdatability switch the codec task from the worker.
    if (GetState() == State::Running && !impl_->updaterRelaunch)
        return false;
    TaskInfo* info = impl_->Find(taskId);
    if (!info)
        return false;
    info->enabled = enabled;
    return true;
}

bool UpdateController::StartUpdate()
{
    if (GetState() != State::Idle)
        return false;
    int enabledTasks = 0;
    bool multipleDevices = false;
    for (auto& [id, info] : impl_->tasks) {
        if (info.enabled)
            ++enabledTasks;
        // Every task is asked, whether enabled or not, so that absentAtStart is recorded for all
        // of them; VerifyPass later uses it to pick tasks the camera needs only after leaving
        // recovery.
        const DeviceInfo device = info.task->GetDeviceInfo(false);
        if (device.multipleDevices)
            multipleDevices = true;
        info.absentAtStart = !device.present;
    }
    // Several cameras are refused whichever of them the tasks found, also
    // one that needs nothing.
    if (multipleDevices) {
        LogMessage("Multiple devices detected", LogLevel::Warning);
        SetErrorCode(kErrorMultipleDeviceFail);
        return false;
    }
    // Tested after the multiple-device check, so two cameras with no enabled task give
    // kErrorMultipleDeviceFail, not kErrorNoEnabledUpdates.
    if (enabledTasks == 0) {
        LogMessage("No enabled tasks. Nothing to do.", LogLevel::Warning);
        SetErrorCode(kErrorNoEnabledUpdates);
        return false;
    }
    // The previous worker has published its result, but may not have
    // returned yet.
    if (impl_->worker.valid())
        impl_->worker.wait();
    // Running is set before the worker exists, so a second StartUpdate and RegisterTask are
    // refused at once.
    SetState(State::Running);
    impl_->phase = RunPhase::Writing;
    {
        std::lock_guard lock(impl_->passesLock);
        impl_->passes.clear();
    }
    impl_->miracastTask = nullptr;
    SetCurrentTask(nullptr);
    try {
        // RunTasks is wrapped by platform::usb::WithCallersHost and handed to the services'
        // startWorker; if that throws, the state goes back to Idle and no run takes place.
        impl_->worker = impl_->services.startWorker(platform::usb::WithCallersHost([this] { RunTasks(); }));
    } catch (const std::exception& e) {
        LogMessage(std::string("Unable to start the update worker: ") + e.what(), LogLevel::Error);
        SetState(State::Idle);
        return false;
    }
    return true;
}

// Answers true during a run without checking anything. Otherwise it checks host power first, then
// each enabled task in order, and stores the code of the first failure.
bool UpdateController::CanPerformUpdate()
{
    if (GetState() == State::Running)
        return true;
    const util::Result power = impl_->services.checkHostPower();
    if (!power) {
        SetErrorCode(static_cast<int>(power.GetError()));
        return false;
    }
    for (const auto& [id, info] : impl_->tasks) {
        if (info.enabled && !info.task->CanPerformUpdate()) {
            SetErrorCode(info.task->GetErrorCode());
            return false;
        }
    }
    return true;
}

// The controller's own code wins. Otherwise the first enabled task in registration order that
// reports a code gives it; codes of disabled tasks are ignored.
int UpdateController::GetErrorCode() const
{
    if (const int code = impl_->errorCode; code != kNoError)
        return code;
    for (const auto& [id, info] : impl_->tasks) {
        if (!info.enabled)
            continue;
        if (const int code = info.task->GetErrorCode(); code != kNoError)
            return code;
    }
    return kNoError;
}

// Does nothing during a run. Otherwise it resets every task, enabled or not, and clears the state
// and error code, so GetUpdateResult answers false again.
void UpdateController::Reset()
{
    if (GetState() == State::Running)
        return;
    for (const auto& [id, info] : impl_->tasks)
        info.task->Reset();
    SetState(State::Idle);
    SetErrorCode(kNoError);
}

int UpdateController::GetCurrentOperationProgress() const
{
    // The value is -1 whenever no task is current: before the first task, while VerifyPass runs,
    // and after RunTasks ends.
    const IUpdateTask* task = GetCurrentTask();
    return task ? task->GetUpdateProgress() : -1;
}

int UpdateController::GetTotalProgress() const
{
    switch (GetState()) {
    case State::Succeeded:
    case State::Failed:
        return 100;
    case State::Idle:
        return -1;
    case State::Running:
        break;
    }
    int enabledTasks = 0;
    int sum = 0;
    for (const auto& [id, info] : impl_->tasks) {
        if (!info.enabled)
            continue;
        ++enabledTasks;
        // A task not started yet counts with its -1.
        sum += info.task->GetUpdateProgress();
    }
    // Integer mean over the enabled tasks. For example, tasks at 100 and -1 (not started yet) give
    // (100 - 1) / 2 = 49.
    return enabledTasks == 0 ? -1 : sum / enabledTasks;
}

// Reports true only once the worker has stored Succeeded or Failed; otherwise it leaves `success`
// untouched.
bool UpdateController::GetUpdateResult(bool& success) const
{
    switch (GetState()) {
    case State::Succeeded:
        success = true;
        return true;
    case State::Failed:
        success = false;
        return true;
    case State::Idle:
    case State::Running:
        break;
    }
    return false;
}

// True for Succeeded and Failed too, not only for Idle.
bool UpdateController::IsIdle()
{
    return GetState() != State::Running;
}

bool UpdateController::IsDeviceInteresting(const std::string& devicePath) const
{
    const auto ids = FindDevicePathIds(devicePath);
    // FindDevicePathIds reads an id that does not convert as 0, so both ids must be non-zero;
    // after that, any task may claim the device, enabled or not.
    if (!ids || ids->vendorId == 0 || ids->productId == 0)
        return false;
    for (const auto& [id, info] : impl_->tasks) {
        if (info.task->IsDeviceInteresting(ids->vendorId, ids->productId))
            return true;
    }
    return false;
}

void UpdateController::RevertToDefaultMode()
{
    // Ignored during a run, so the worker's own mode switching is not disturbed; otherwise every
    // task is asked.
    if (GetState() == State::Running)
        return;
    for (const auto& [id, info] : impl_->tasks)
        info.task->RevertToDefaultMode();
}

void UpdateController::SetStartedByLauncher(bool startedByLauncher)
{
    impl_->startedByLauncher = startedByLauncher;
}

void UpdateController::SetUpdaterRelaunch(bool relaunch)
{
    impl_->updaterRelaunch = relaunch;
}

bool UpdateController::SetVelmoraInfo(bool isVelmora)
{
    // Only the eeprom task handles the brand; false when no such task is registered.
    IUpdateTask* eeprom = FindTask(kEepromId);
    return eeprom && eeprom->SetVelmoraInfo(isVelmora);
}

bool UpdateController::IsVelmora()
{
    IUpdateTask* eeprom = FindTask(kEepromId);
    if (!eeprom)
        return false;
    bool isVelmora = false;
    // When detection fails, the answer stays false after the warning.
    if (!eeprom->DetectIsVelmora(isVelmora))
        LogMessage("Unable to detect device brand", LogLevel::Warning);
    return isVelmora;
}

std::string UpdateController::GetStoredBleName()
{
    return impl_->storedBleName;
}

bool UpdateController::GetBleDeviceName(std::string& name)
{
    bool read = false;
    for (const auto& [id, info] : impl_->tasks) {
        // Task ids are unique, so at most one task is asked; storedBleName changes only when the
        // read succeeds.
        if (id != kAudioId)
            continue;
        read = info.task->ReadBleDeviceName(name);
        if (read)
            impl_->storedBleName = name;
    }
    return read;
}

bool UpdateController::SetBleDeviceName(std::string name)
{
    bool written = false;
    for (const auto& [id, info] : impl_->tasks) {
        // False when no audio task is registered.
        if (id == kAudioId)
            written = info.task->WriteBleDeviceName(name);
    }
    return written;
}

RunPhase UpdateController::GetRunPhase() const
{
    return impl_->phase;
}

std::vector<UpdatePass> UpdateController::GetUpdatePasses() const
{
    // Returns a copy taken under the lock, so the caller can read it while the worker appends.
    std::lock_guard lock(impl_->passesLock);
    return impl_->passes;
}

UpdateController::State UpdateController::GetState() const
{
    return impl_->state;
}

void UpdateController::SetState(State state) const
{
    impl_->state = state;
}

void UpdateController::SetErrorCode(int code)
{
    impl_->errorCode = code;
}

IUpdateTask* UpdateController::GetCurrentTask() const
{
    return impl_->currentTask;
}

void UpdateController::SetCurrentTask(IUpdateTask* task)
{
    impl_->currentTask = task;
}

void UpdateController::LogMessage(const std::string& message, LogLevel level) const
{
    impl_->logger->Log(level, message);
}

IUpdateTask* UpdateController::FindTask(const std::string& id) const
{
    const TaskInfo* info = impl_->Find(id);
    return info ? info->task.get() : nullptr;
}

void UpdateController::RunTasks()
{
    // Failed is the outcome when RunPasses throws.
    State outcome = State::Failed;
    // Nothing may escape the worker: the run would stay Running for ever.
    try {
        outcome = RunPasses();
    } catch (const std::exception& e) {
        LogMessage(std::string("Update stopped by an unexpected error: ") + e.what(), LogLevel::Error);
    } catch (...) {
        LogMessage("Update stopped by an unexpected error", LogLevel::Error);
    }
    SetState(outcome);
    // Cleared after the outcome is stored, so a poll may briefly see the final state while the
    // last task is still current.
    SetCurrentTask(nullptr);
}

// A camera updated from recovery comes back in normal mode, where tasks it
// could not take before may now be due: they run in a further pass, within
// the same run (and the same camera lock). Every task runs at most once.
UpdateController::State UpdateController::RunPasses()
{
    // ranBefore gathers the tasks of every pass in run order; due holds the ids VerifyPass found
    // newly needed.
    std::vector<std::string> ranBefore;
    std::vector<std::string> due;
    for (bool first = true;; first = false) {
        UpdatePass pass;
        const State written = WalkTasks(
            [&](const std::string& id, bool enabled) {
                // The first pass follows the enabled flags; later passes take only the ids in due,
                // whatever their flags say.
                return first ? enabled : std::find(due.begin(), due.end(), id) != due.end();
            },
            pass.tasksRun);
        const auto publish = [this, &pass] {
            std::lock_guard lock(impl_->passesLock);
            impl_->passes.push_back(pass);
        };
        // When no task ran, or every task that ran was a dry run, the run ends with the pass's own
        // state and no versions are read back.
        const bool wroteToCamera = std::any_of(pass.tasksRun.begin(), pass.tasksRun.end(),
                                               [this](const std::string& id) { return !impl_->Find(id)->dryRun; });
        if (written != State::Succeeded || !wroteToCamera) {
            publish();
            return written;
        }
        // The list accumulates across passes, so VerifyPass also waits for and checks the tasks
        // written in earlier passes.
        ranBefore.insert(ranBefore.end(), pass.tasksRun.begin(), pass.tasksRun.end());
        due.clear();
        const State verified = VerifyPass(ranBefore, pass, due);
        publish();
        // The loop ends because due only ever holds tasks not yet in ranBefore, so each pass
        // leaves fewer tasks that could still become due.
        if (verified != State::Succeeded || due.empty())
            return verified;
        std::string names;
        for (const std::string& id : due) {
            // Enabled so that GetTotalProgress, GetErrorCode and CanPerformUpdate count the task
            // like the others.
            impl_->Find(id)->enabled = true;
            names += (names.empty() ? "'" : ", '") + FindTask(id)->GetName() + "'";
        }
        LogMessage("The camera is back in normal mode and now needs " + names + "; updating it in the same run.",
                   LogLevel::Info);
        impl_->phase = RunPhase::Writing;
    }
}

UpdateController::State UpdateController::VerifyPass(const std::vector<std::string>& ranBefore, UpdatePass& pass,
                                                     std::vector<std::string>& due)
{
    impl_->phase = RunPhase::Verifying;
    SetCurrentTask(nullptr);
    // A task counts as written only if it ran in some pass and is not a dry run.
    const auto ran = [this, &ranBefore](const std::string& id) {
        return !impl_->Find(id)->dryRun && std::find(ranBefore.begin(), ranBefore.end(), id) != ranBefore.end();
    };
    // One deadline, cameraWait from now, is shared by the waits for all written tasks; it is not
    // renewed for each task.
    const auto deadline = platform::Now() + impl_->services.cameraWait;
    std::vector<DeviceInfo> devices;
    // The camera restarted after the tasks that wrote: theirs first.
    for (auto& [id, info] : impl_->tasks) {
        if (!ran(id))
            continue;
        const auto device = WaitForDevice(*info.task, deadline);
        // If any written task's device does not come back, every task gets an empty version entry
        // and the run fails with kErrorCameraNotBack.
        if (!device) {
            for (const auto& [taskId, unused] : impl_->tasks)
                pass.versionsAfter.emplace_back(taskId, std::nullopt);
            SetErrorCode(kErrorCameraNotBack);
            return State::Failed;
        }
    }
    bool verified = true;
    for (auto& [id, info] : impl_->tasks) {
        IUpdateTask& task = *info.task;
        // Written tasks were just read again by WaitForDevice and use GetDeviceInfo(false); the
        // others call ReadDeviceAgain here, since the camera restarted under them.
        const DeviceInfo device = ran(id) ? task.GetDeviceInfo(false) : task.ReadDeviceAgain();
        const ImageInfo image = task.GetImageInfo();
        // A version is recorded only when the device is present and reports a non-empty version;
        // otherwise the entry is empty.
        pass.versionsAfter.emplace_back(id, device.present && !device.version.empty() ? std::optional(device.version)
                                                                                      : std::nullopt);
        if (!ran(id)) {
            // An unwritten task is queued only if its device was missing when the run started and
            // an update is now due; a task present at start but left disabled stays out.
            if (info.absentAtStart && IsUpdateDue(task, device, image))
                due.push_back(id);
            continue;
        }
        // Every mismatch is logged before the pass fails, not only the first.
        if (ReportsImageVersion(task, device, image))
            continue;
        verified = false;
        LogMessage("Task '" + task.GetName() + "' not verified: the camera reports " +
                       (device.version.empty() ? "no version" : device.version) +
                       (device.recoveryMode ? " in recovery mode" : "") + ", the image holds " + image.version + ".",
                   LogLevel::Error);
    }
    if (!verified) {
        SetErrorCode(kErrorTargetDeviceVersionMismatch);
        return State::Failed;
    }
    return State::Succeeded;
}

// A camera that has just restarted may still answer the open on its old
// node, its reads failing until its hub notices: it is back once its version
// reads. One that opens but never tells its version by the deadline is
// handed back as it is, for the caller to judge.
std::optional<DeviceInfo> UpdateController::WaitForDevice(IUpdateTask& task, std::chrono::nanoseconds deadline)
{
    const auto started = platform::Now();
    // Present alone is not enough: a restarted camera may open on its old node while its reads
    // still fail.
    const auto back = [](const DeviceInfo& device) { return device.present && !device.version.empty(); };
    // One immediate read before anything is logged, so a camera that is already back costs no
    // wait.
    DeviceInfo device = task.ReadDeviceAgain();
    if (back(device))
        return device;
    const auto seconds = [](std::chrono::nanoseconds time) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time).count());
    };
    LogMessage("Waiting up to " + seconds(deadline - started) +
                   " seconds for the camera to come back from its restart ...",
               LogLevel::Info);
    // Keeps the last reading that was present without a version, handed back at the deadline in
    // place of a failure.
    std::optional<DeviceInfo> opened;
    while (platform::Now() < deadline) {
        // Never sleeps past the deadline: for example, with 2.5 s left it sleeps 1 s, 1 s, then
        // 0.5 s.
        platform::SleepFor(std::min<std::chrono::nanoseconds>(kCameraPollInterval, deadline - platform::Now()));
        device = task.ReadDeviceAgain();
        if (back(device)) {
            LogMessage("The camera is back after " + seconds(platform::Now() - started) + " seconds.", LogLevel::Info);
            return device;
        }
        if (device.present)
            opened = device;
    }
    // WalkTasks takes an opened device as back; VerifyPass then judges its empty version against
    // the image.
    if (opened)
        return opened;
    LogMessage("The camera did not come back within " + seconds(platform::Now() - started) +
                   " seconds of its restart. Unplug it, plug it in again and check its versions.",
               LogLevel::Error);
    return std::nullopt;
}

UpdateController::State UpdateController::WalkTasks(const std::function<bool(const std::string&, bool)>& selected,
                                                    std::vector<std::string>& ran)
{
    // Set when a retry leaves the audio, codec or miracast task failed; the walk goes on to later
    // tasks, but the pass reports Failed.
    bool failed = false;
    for (auto& [id, info] : impl_->tasks) {
        IUpdateTask& task = *info.task;
        const std::string name = task.GetName();
        TaskKind kind = TaskKind::Ordinary;
        // Handling is chosen by id. The miracast task is remembered even when it is not selected,
        // so that a later audio task in the run can switch it back to default mode.
        if (id == kMiracastId) {
            kind = TaskKind::Miracast;
            impl_->miracastTask = &task;
        } else if (id == kAudioId) {
            kind = TaskKind::Audio;
        } else if (id == kCodecId) {
            kind = TaskKind::Codec;
            // This runs before the selection test below, so it can enable or disable this very
            // task for the current pass.
            if (impl_->updaterRelaunch)
                CheckCodecUpdatability(id, task);
        }
        if (!selected(id, info.enabled)) {
            LogMessage("Skipping disabled task '" + name + "'.", LogLevel::Debug);
            continue;
        }
        LogMessage("Starting task '" + name + "' ...", LogLevel::Info);
        SetCurrentTask(&task);
        // The pause comes before every selected task, the first one included.
        platform::SleepFor(kPauseBeforeTask);
        // A task before restarted the camera: it must be back first.
        const bool restarted =
            std::any_of(ran.begin(), ran.end(), [this](const std::string& done) { return !impl_->Find(done)->dryRun; });
        if (restarted && !WaitForDevice(task, platform::Now() + impl_->services.cameraWait)) {
            SetErrorCode(kErrorCameraNotBack);
            return State::Failed;
        }
        // Happens only when a miracast task came earlier in the list, in this pass or in an
        // earlier one.
        if (kind == TaskKind::Audio && impl_->miracastTask) {
            LogMessage("Audio update is about to start, make sure Device mode is in usb mode.", LogLevel::Debug);
            impl_->miracastTask->RevertToDefaultMode();
        }
        // A task that cannot start ends the pass at once, with no retries and without being added
        // to `ran`.
        if (!task.PerformUpdate()) {
            LogMessage("Task '" + name + "' failed to start.", LogLevel::Error);
            return State::Failed;
        }
        // Recorded before the result is read, so a task that failed still counts as written for
        // the restart wait and for verification.
        ran.push_back(id);
        // A task that reports no result counts as successful.
        bool success = true;
        task.GetUpdateResult(success);
        if (success) {
            LogMessage("Successfully completed task '" + name + "'.", LogLevel::Info);
            continue;
        }
        LogMessage("Task '" + name + "' failed.", LogLevel::Error);
        switch (kind) {
        case TaskKind::Ordinary:
            return State::Failed;
        case TaskKind::Miracast:
            if (!RetryMiracast(task, failed))
                return State::Failed;
            break;
        case TaskKind::Audio:
        case TaskKind::Codec:
            // RetryTask returns true when the task is still failed.
            if (RetryTask(task, name))
                failed = true;
            break;
        }
    }
    return failed ? State::Failed : State::Succeeded;
}

// Waits the task pause and returns if the codec device is present. Otherwise it resets the task
// and, when the device and image are then both found, enables the task only if the comparator
// rates the image newer.
void UpdateController::CheckCodecUpdatability(const std::string& id, IUpdateTask& task)
{
    platform::SleepFor(kPauseBeforeTask);
    DeviceInfo device = task.GetDeviceInfo(false);
    ImageInfo image = task.GetImageInfo();
    if (device.present)
        return;
    LogMessage("Cant find codec device. Resetting..", LogLevel::Debug);
    task.Reset();
    device = task.GetDeviceInfo(false);
    image = task.GetImageInfo();
    if (!device.present || !image.present)
        return;
    const VersionRelation relation = task.GetVersionComparator()(device.version, image.version);
    LogMessage("Set updatability of codec device.", LogLevel::Debug);
    // Goes through SetTaskEnabled, which accepts the change during a run because updaterRelaunch
    // is set.
    SetTaskEnabled(id, relation == VersionRelation::TargetNewer);
}

// A failed miracast update that says it may work when tried again gets one
// more attempt. Sets `failed` when the task ended failed; false when the
// retry could not even start.
bool UpdateController::RetryMiracast(IUpdateTask& task, bool& failed)
{
    // Any other error code gets no retry: the task counts as failed, but the walk goes on.
    if (task.GetErrorCode() != kErrorMiracastRetryable) {
        failed = true;
        return true;
    }
    LogMessage("Retrying miracast update.", LogLevel::Debug);
    task.Reset();
    // A retry that cannot start returns false, which makes WalkTasks end the pass as Failed.
    if (!task.PerformUpdate()) {
        LogMessage("Failed to restart miracast update.", LogLevel::Warning);
        return false;
    }
    // Without a result the retry counts as failed, like the first attempt.
    bool success = false;
    task.GetUpdateResult(success);
    if (success)
        LogMessage("Miracast firmware updated successfully after retry.", LogLevel::Info);
    else
        failed = true;
    return true;
}

// Tries a failed audio or codec update again, up to three times. True when
// the task is still failed after its retries.
bool UpdateController::RetryTask(IUpdateTask& task, const std::string& name)
{
    // For example, a first failure in WalkTasks followed by a failed retry and then a successful
    // one makes three attempts in all and returns false.
    for (int attempt = 1; attempt <= kTaskRetries; ++attempt) {
        LogMessage("Will retry task '" + name + "' update.  Try times: " + std::to_string(attempt), LogLevel::Warning);
        task.Reset();
        // A retry that fails to start stops any further retries.
        if (!task.PerformUpdate()) {
            LogMessage("Task '" + name + "' failed to start.", LogLevel::Error);
            return true;
        }
        bool success = true;
        task.GetUpdateResult(success);
        if (success) {
            LogMessage("Successfully completed task '" + name + "'.", LogLevel::Info);
            return false;
        }
        LogMessage("Task '" + name + "' failed.", LogLevel::Error);
    }
    return true;
}

} // namespace corvane::fwupdate::controller
