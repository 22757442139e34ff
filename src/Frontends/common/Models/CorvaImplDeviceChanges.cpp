/*
 * Records device arrivals and removals as they come and tells the delegate at once.
 * ProcessDeviceChangeEvents later handles the whole batch: at most one controller reset and task
 * rebuild, and only while the controller is idle. It also finds which of a fixed list of
 * camera-holding applications are running, from the engine's list of running applications.
 */
#include "Frontends/common/Models/CorvaImpl.h"

#include "Frontends/common/Models/CorvaDelegation.h"
#include "platform/applications/RunningApplications.h"

#include <algorithm>
#include <cassert>

namespace corvane::frontend {

using util::LogLevel;

namespace {

// Applications that may hold the camera, matched by their exact name.
const std::vector<BlackListEntry>& BlackList()
{
    static const std::vector<BlackListEntry> blackList{
        {"communicator.exe", "Microsoft Lync"},
        {"lync.exe", "Microsoft Lync"},
        {"Firefox", "Firefox Browser"},
        {"Safari", "Safari Browser"},
        {"Skype", "Skype"},
        {"Google Chrome", "Google Chrome Browser"},
        {"ciscojabber.exe", "Cisco Jabber"},
        {"QuickTimePlayer", "Quick Time player"},
        {"Photo Booth", "CPhoto Booth"},
    };
    return blackList;
}

} // namespace

void CorvaImpl::OnDeviceAdded(const std::string& devicePath)
{
    AddDeviceChangeEvent(devicePath, 0);
}

void CorvaImpl::OnDeviceRemoved(const std::string& devicePath)
{
    AddDeviceChangeEvent(devicePath, 1);
}

// Kind 0 is an arrival; any other value is logged and delegated as a removal.
void CorvaImpl::AddDeviceChangeEvent(const std::string& devicePath, int kind)
{
    deviceChangeEvents_.push_back({devicePath, kind});
    AppendToLog(std::string("Device ") + (kind == 0 ? "arrival: " : "removal: ") + devicePath, LogLevel::Info);
    if (!delegate_)
        return;
    if (kind == 0)
        delegate_->delegateOnDeviceAddedEvent();
    else
        delegate_->delegateOnDeviceRemovedEvent();
}

void CorvaImpl::ProcessDeviceChangeEvents()
{
    if (deviceChangeEvents_.empty())
        return;
    // Dereferences controller_ for each queued event until one is interesting, so controller_ must
    // be set whenever events are pending.
    const bool interesting =
        std::any_of(deviceChangeEvents_.begin(), deviceChangeEvents_.end(), [this](const DeviceChangeEvent& event) {
            return controller_->IsDeviceInteresting(event.devicePath);
        });
    // The queue is emptied before the idle check, so changes seen during an update are dropped
    // rather than kept for later.
    deviceChangeEvents_.clear();

    // During an update the devices it re-enumerates must not disturb it.
    if (!interesting || !controller_->IsIdle())
        return;
    AppendToLog("Detected device changes. Updating device status ...", LogLevel::Info);
    // The reset comes before InitializeTasks so that the tasks are built against the changed set
    // of devices.
    controller_->Reset();
    InitializeTasks();
    if (delegate_)
        delegate_->delegateOnRefreshCurrentView();
}

std::vector<std::string> CorvaImpl::GetRunningProcesses() const
{
    // An engine without a runningApplications function gives an empty list, so no blacklisted
    // process is ever found.
    return engine_.runningApplications ? engine_.runningApplications() : std::vector<std::string>{};
}

std::string CorvaImpl::GetProcessName(int processId)
{
    return platform::RunningApplicationName(processId);
}

bool CorvaImpl::AreBlacklistedProcessesRunning(std::vector<BlackListEntry>& blacklistedProcesses) const
{
    // The caller must pass an empty vector, since the return value tests the vector's emptiness
    // after appending.
    assert(blacklistedProcesses.empty() && "blacklistedProcesses.empty()");
    const std::vector<std::string> running = GetRunningProcesses();
    // Each match must be the whole name, and the results keep the blacklist's order.
    for (const BlackListEntry& entry : BlackList()) {
        if (std::find(running.begin(), running.end(), entry.processName) != running.end())
            blacklistedProcesses.push_back(entry);
    }
    return !blacklistedProcesses.empty();
}

} // namespace corvane::frontend
