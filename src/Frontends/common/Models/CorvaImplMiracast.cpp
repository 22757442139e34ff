/*
 * Re-reads the Miracast adapter's task when the controller is idle and either ends the version
 * query or counts another retry. After a set number of retries it switches the task back to its
 * default mode once. It then rebuilds that task's shown details from the device and image info and
 * enables the task only when the image is newer. Stopping is queued onto mainQueue_, and it also
 * clears the retry state.
 */
#include "Frontends/common/Models/CorvaImpl.h"

#include "Frontends/common/Models/CorvaDelegation.h"
#include "Frontends/common/Models/TaskText.h"

#include <QObject>

#include <array>
#include <cassert>

namespace corvane::frontend {

using fwupdate::DeviceInfo;
using fwupdate::ImageInfo;
using fwupdate::IUpdateTask;
using fwupdate::VersionRelation;
using util::LogLevel;

namespace {

constexpr const char* kMiracastTaskId = "amiracast";
// After this many attempts without a version the task goes back to its default mode.
constexpr std::uint16_t kRetriesBeforeRevert = 8;
// A version field above this means the adapter answered.
constexpr std::uint16_t kHighestUnansweredVersion = 7;

// Fixed, not localised: the status of the adapter's entry, by relation.
constexpr std::array<const char*, 4> kMiracastStatusTexts{
    "Unknown Version",
    "Target is newer than Device version",
    "Target and Device have same version",
    "Target is Older than the device version",
};

// A version counts if the device is present and its version is not one of the two placeholder
// strings, or if extraNumber exceeds 7. For example, a present device reading "(unknown)" with
// extraNumber 9 still counts.
bool HasVersion(const DeviceInfo& device)
{
    return (device.present && device.version != "(unknown)" && device.version != "00000-0000") ||
           static_cast<std::uint16_t>(device.extraNumber) > kHighestUnansweredVersion;
}

} // namespace

void CorvaImpl::ResetMiracastTask()
{
    if (!controller_->IsIdle())
        return;
    IUpdateTask* task = nullptr;
    for (IUpdateTask* candidate : controller_->GetMutableTasks()) {
        if (candidate->GetId() == kMiracastTaskId) {
            task = candidate;
            break;
        }
    }
    if (!task)
        return;

    // The reset is what makes GetDeviceInfo below see a fresh reading.
    task->Reset();
    if (HasVersion(task->GetDeviceInfo(false))) {
        StopMiracastVersionQuery();
    } else {
        miracastGetDeviceVersion = true;
        ++miracastRetryCount_;
        // With the limit 8, the eighth retry without a version reverts the task. miracastReverted_
        // keeps later retries from reverting again until ClearMiracastState.
        if (miracastRetryCount_ >= kRetriesBeforeRevert && !miracastReverted_) {
            miracastReverted_ = true;
            task->RevertToDefaultMode();
        }
        if (delegate_)
            delegate_->delegateOnRetryGetDeviceVersionEvent();
    }

    const std::string id = task->GetId();
    const DeviceInfo device = task->GetDeviceInfo(false);
    const ImageInfo image = task->GetImageInfo();
    const auto iter = taskInfoDetails_.TaskInfo_.find(id);
    // The task's entry must already exist, because the iterator is written through below.
    assert(iter != taskInfoDetails_.TaskInfo_.end() && "iter != taskInfoDetails_.TaskInfo_.end()");
    ExtraTaskInfoDetails extra;
    // This compares extraText1 rather than version. When the device or the image is absent, extra
    // stays default-constructed and the task's enabled state is left as it was.
    if (device.present && image.present) {
        const fwupdate::VersionComparator compare = task->GetVersionComparator();
        assert(compare && "comparator");
        const VersionRelation relation = compare(device.extraText1, image.extraText1);
        extra.versionStatus = RelationText(relation, kMiracastStatusTexts);
        // Only TargetNewer enables the task. Same, older and unknown relations all disable it.
        extra.canUpdate = relation == VersionRelation::TargetNewer;
        const std::string flag = extra.canUpdate ? "1" : "0";
        AppendToLog("[ResetTaskInfo] - canUpdate: " + flag + " Task: " + id + " CanUpdate: " + flag, LogLevel::Info);
        controller_->SetTaskEnabled(id, extra.canUpdate);
    }
    iter->second = TaskInfoDetails::Entry{device, image, extra};
    if (delegate_) {
        delegate_->delegateOnUiShouldUpdateEvent();
        delegate_->delegateOnRefreshCurrentView();
    }
}

void CorvaImpl::DoRetryGetDeviceVersionInfo()
{
    ResetMiracastTask();
}

void CorvaImpl::StopMiracastVersionQuery()
{
    // Queued rather than called, so the stop runs from mainQueue_'s event loop after
    // ResetMiracastTask has finished refreshing the view.
    QMetaObject::invokeMethod(
        mainQueue_.get(), [this] { StopMiracastQueryNow(); }, Qt::QueuedConnection);
}

void CorvaImpl::StopMiracastQueryNow()
{
    if (delegate_)
        delegate_->delegateOnShouldStopMiracastTimer();
    ClearMiracastState();
    if (delegate_)
        delegate_->delegateOnWaitDialogShouldDisplayEvent(false);
}

void CorvaImpl::ClearMiracastState()
{
    miracastRetryCount_ = 0;
    miracastReverted_ = false;
    miracastGetDeviceVersion = false;
}

} // namespace corvane::frontend
