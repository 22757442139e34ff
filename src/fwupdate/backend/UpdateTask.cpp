/*
 * Implements the flow the concrete tasks share: each public call runs a fixed sequence of Do...
 * hooks, and Impl holds the settings, the state and the cached records. The state goes from Idle
 * to Updating in RunUpdate, then to Finished when the run or an exception ends it, and back to
 * Idle only in Reset. An update holds the device lock and then the image lock throughout;
 * GetImageInfo and GetDeviceInfo only try those locks and return empty records while they are
 * held. dataLock guards the caches, the result and the bundle path.
 */
#include "fwupdate/backend/UpdateTask.h"

#include "fwupdate/StringVersionComparator.h"
#include "util/nullable.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace corvane::fwupdate::backend {

using util::LogLevel;

struct UpdateTask::Impl {
    Impl(std::string taskId, std::string taskName) : name(std::move(taskName)), id(std::move(taskId)) {}

    const std::string name;
    const std::string id;
    // Atomic so LogMessage can read it from any thread without a lock.
    std::atomic<util::ILogger*> logger{nullptr};
    std::unique_ptr<IImageProvider> imageProvider;
    std::atomic<bool> dryRun{false};
    std::atomic<bool> stress{false};
    std::atomic<bool> powerCycleMiracast{false};
    std::atomic<State> state{State::Idle};
    // Lock order: device, then image.
    std::mutex imageLock;
    std::mutex deviceLock;

    // The records, the result and the bundle path are read by one thread while
    // another may write them. This lock is held only to copy them in or out,
    // never while a hook runs.
    std::mutex dataLock;
    std::string bundlePath;
    // Null until a query reads the record; Reset and a new provider clear it.
    util::nullable<ImageInfo> imageCache;
    util::nullable<DeviceInfo> deviceCache;
    util::nullable<bool> updateResult;
};

UpdateTask::UpdateTask(std::string id, std::string name) : impl_(std::make_unique<Impl>(std::move(id), std::move(name)))
{
}

UpdateTask::~UpdateTask() = default;

std::string UpdateTask::GetId() const
{
    return impl_->id;
}

std::string UpdateTask::GetName() const
{
    return impl_->name;
}

void UpdateTask::SetLogger(util::ILogger* logger)
{
    impl_->logger = logger;
    // The provider's logger is set under the image lock, so this call waits while an update runs.
    std::lock_guard image(impl_->imageLock);
    if (impl_->imageProvider)
        impl_->imageProvider->SetLogger(logger);
}

void UpdateTask::SetImageProvider(std::unique_ptr<IImageProvider> provider)
{
    // Returns at once while Updating instead of blocking on the image lock the update holds.
    if (impl_->state == State::Updating)
        return;
    std::lock_guard image(impl_->imageLock);
    impl_->imageProvider = std::move(provider);
    if (impl_->imageProvider)
        impl_->imageProvider->SetLogger(impl_->logger);
    std::lock_guard data(impl_->dataLock);
    // Cleared so the next GetImageInfo reads the new provider.
    impl_->imageCache.clear();
}

bool UpdateTask::SetProperty(TaskPropertyId id, const TaskPropertyValue& value)
{
    // Refused in Finished as well, until Reset returns the task to Idle.
    if (impl_->state != State::Idle)
        return false;
    switch (id) {
    case TaskPropertyId::DryRunMode:
        impl_->dryRun = value.boolValue;
        return true;
    case TaskPropertyId::StressMode:
        impl_->stress = value.boolValue;
        return true;
    case TaskPropertyId::PowerCycleMiracast:
        impl_->powerCycleMiracast = value.boolValue;
        LogMessage(std::string("SetProperty: PowerCycleMiracast: ") + (value.boolValue ? "1" : "0"), LogLevel::Debug);
        return true;
    // The path is a string, so it is written under dataLock; the flags above are atomic.
    case TaskPropertyId::BundlePath: {
        std::lock_guard data(impl_->dataLock);
        impl_->bundlePath = value.stringValue;
        return true;
    }
    }
    // Ids not handled here go to the hook, which refuses them unless a task overrides it.
    return DoSetProperty(id, value);
}

ImageInfo UpdateTask::GetImageInfo() const
{
    {
        std::lock_guard data(impl_->dataLock);
        if (!impl_->imageCache.isNull)
            return impl_->imageCache.value;
    }
    // Held by a running update: answer at once rather than wait for it.
    std::unique_lock image(impl_->imageLock, std::try_to_lock);
    if (!image.owns_lock())
        return {};
    IImageProvider* provider = impl_->imageProvider.get();
    if (!provider)
        return {};
    // Opens and verifies only a closed provider; a failed check closes it again and caches
    // nothing, so the next call retries.
    if (!provider->IsOpen()) {
        if (!provider->Open())
            return {};
        if (!DoVerifyImage()) {
            provider->Close();
            return {};
        }
    }
    ImageInfo info = DoGetImageInfo();
    if (info.name.empty())
        info.name = provider->GetSourceName();
    std::lock_guard data(impl_->dataLock);
    impl_->imageCache = info;
    return info;
}

// The refresh flag is ignored: the cached record is kept until Reset or ReadDeviceAgain.
DeviceInfo UpdateTask::GetDeviceInfo(bool) const
{
    {
        std::lock_guard data(impl_->dataLock);
        if (!impl_->deviceCache.isNull)
            return impl_->deviceCache.value;
    }
    std::unique_lock device(impl_->deviceLock, std::try_to_lock);
    if (!device.owns_lock())
        return {};
    const bool multipleDevices = DoDetectMultipleDevices();
    DeviceInfo info;
    if (DoOpenDevice()) {
        info = DoGetDeviceInfo(false);
        // Set only when the open succeeded; otherwise an empty record is cached.
        info.multipleDevices = multipleDevices;
    }
    // A failed open is cached too: the device is not asked again until Reset.
    std::lock_guard data(impl_->dataLock);
    impl_->deviceCache = info;
    return info;
}

DeviceInfo UpdateTask::ReadDeviceAgain()
{
    // Takes the device lock outright, so it waits for a running update rather than returning
    // empty.
    std::lock_guard device(impl_->deviceLock);
    DoCloseDevice();
    DeviceInfo info;
    if (DoOpenDevice())
        info = DoGetDeviceInfo(false);
    std::lock_guard data(impl_->dataLock);
    impl_->deviceCache = info;
    return info;
}

VersionComparator UpdateTask::GetVersionComparator() const
{
    return StringVersionComparator<char>{};
}

int UpdateTask::GetErrorCode() const
{
    // -1 during a run; the hook's code is read only once no update is running.
    if (impl_->state == State::Updating)
        return -1;
    return DoGetErrorCode();
}

bool UpdateTask::PerformUpdate()
{
    if (impl_->state != State::Idle)
        return false;
    // A hook that throws must not leave the task stuck in Updating or the
    // exception loose on the controller's worker: the locks are released by
    // then, and the run ends as a failure that Reset clears.
    try {
        return RunUpdate();
    } catch (const std::exception& e) {
        LogMessage("Task '" + impl_->name + "' update aborted: " + e.what(), LogLevel::Error);
    } catch (...) {
        LogMessage("Task '" + impl_->name + "' update aborted by an unknown exception", LogLevel::Error);
    }
    // True only when the hook threw after the run had begun; a throw during the opens still ends
    // in Finished with a failed result, but returns false.
    const bool started = impl_->state == State::Updating;
    {
        std::lock_guard data(impl_->dataLock);
        impl_->updateResult = false;
    }
    impl_->state = State::Finished;
    return started;
}

bool UpdateTask::RunUpdate()
{
    std::unique_lock device(impl_->deviceLock);
    // The device is reopened and its cache dropped, so each run starts from a fresh handle and
    // later queries read the device again.
    DoCloseDevice();
    {
        std::lock_guard data(impl_->dataLock);
        impl_->deviceCache.clear();
    }
    // A failed open returns before Updating: the state stays Idle and no result is recorded.
    if (!DoOpenDevice())
        return false;
    std::unique_lock image(impl_->imageLock);
    IImageProvider* provider = impl_->imageProvider.get();
    if (!provider || !provider->Open())
        return false;
    impl_->state = State::Updating;
    DoPerformUpdate();
    util::nullable<bool> result;
    bool success = false;
    // If the hook reports no result, the stored result stays null and GetUpdateResult returns
    // false.
    if (DoGetUpdateResult(success))
        result = success;
    {
        std::lock_guard data(impl_->dataLock);
        impl_->updateResult = result;
    }
    impl_->state = State::Finished;
    // True means the run took place, not that it succeeded.
    return true;
}

bool UpdateTask::CanPerformUpdate()
{
    return DoTaskCanPerformUpdate();
}

int UpdateTask::GetUpdateProgress() const
{
    // Finished reports 100 whether the run succeeded or failed.
    switch (impl_->state.load()) {
    case State::Idle:
        return -1;
    case State::Updating:
        return DoGetUpdateProgress();
    case State::Finished:
        break;
    }
    return 100;
}

int UpdateTask::GetTotalUpdateProgress() const
{
    return -1;
}

bool UpdateTask::GetUpdateResult(bool& success) const
{
    std::lock_guard data(impl_->dataLock);
    if (impl_->updateResult.isNull)
        return false;
    success = impl_->updateResult.value;
    return true;
}

void UpdateTask::Reset()
{
    {
        std::lock_guard data(impl_->dataLock);
        // Only a finished task goes back to Idle; a running one is left alone, and the device lock
        // below makes Reset wait for it.
        if (impl_->state == State::Finished) {
            impl_->updateResult.clear();
            impl_->state = State::Idle;
        }
        impl_->deviceCache.clear();
        impl_->imageCache.clear();
    }
    {
        std::lock_guard device(impl_->deviceLock);
        DoCloseDevice();
    }
    std::lock_guard image(impl_->imageLock);
    if (impl_->imageProvider)
        impl_->imageProvider->Close();
}

bool UpdateTask::IsDeviceInteresting(unsigned short vendorId, unsigned short productId) const
{
    return DoTellIfDeviceIsInteresting(vendorId, productId);
}

void UpdateTask::RevertToDefaultMode()
{
    DoRevertToDefaultMode();
}

bool UpdateTask::PrepareDevice() const
{
    return DoPrepareDevice();
}

bool UpdateTask::DetectIsVelmora(bool& isVelmora)
{
    return DoDetectIsVelmora(isVelmora);
}

bool UpdateTask::SetVelmoraInfo(bool isVelmora)
{
    return DoSetVelmoraInfo(isVelmora);
}

bool UpdateTask::ReadBleDeviceName(std::string& name)
{
    return DoReadBleDeviceName(name);
}

bool UpdateTask::WriteBleDeviceName(std::string name)
{
    return DoWriteBleDeviceName(std::move(name));
}

bool UpdateTask::DoSetProperty(TaskPropertyId, const TaskPropertyValue&)
{
    return false;
}

bool UpdateTask::DoTaskCanPerformUpdate()
{
    return true;
}

void UpdateTask::DoRevertToDefaultMode() {}

bool UpdateTask::DoPrepareDevice() const
{
    return true;
}

bool UpdateTask::DoDetectIsVelmora(bool& isVelmora)
{
    isVelmora = false;
    return true;
}

bool UpdateTask::DoSetVelmoraInfo(bool)
{
    return true;
}

bool UpdateTask::DoReadBleDeviceName(std::string&)
{
    return true;
}

bool UpdateTask::DoWriteBleDeviceName(std::string)
{
    return true;
}

void UpdateTask::LogMessage(const std::string& message, LogLevel level) const
{
    // Loaded once, so a concurrent SetLogger cannot change it between the test and the call.
    if (util::ILogger* logger = impl_->logger)
        logger->Log(level, message);
}

bool UpdateTask::DryRunModeEnabled() const
{
    return impl_->dryRun;
}

bool UpdateTask::StressModeEnabled() const
{
    return impl_->stress;
}

bool UpdateTask::PowerCycleMiracastEnabled() const
{
    return impl_->powerCycleMiracast;
}

void UpdateTask::UndoPowerCycleMiracast() const
{
    // Allowed in a const method because the Impl that unique_ptr points to is not const.
    impl_->powerCycleMiracast = false;
}

std::string UpdateTask::GetBundlePath() const
{
    std::lock_guard data(impl_->dataLock);
    return impl_->bundlePath;
}

IImageProvider* UpdateTask::GetImageProvider() const
{
    // Owned by the task; the pointer is valid until SetImageProvider replaces the provider.
    return impl_->imageProvider.get();
}

} // namespace corvane::fwupdate::backend
