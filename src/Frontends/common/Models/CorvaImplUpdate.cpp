#include "Frontends/common/Models/CorvaImpl.h"

#include "Frontends/common/Models/CorvaDelegation.h"
#include "Frontends/common/Models/TaskText.h"
#include "fwupdate/ErrorCodes.h"

#include <cassert>
#include <vector>

namespace corvane::frontend {

using fwupdate::DeviceInfo;
using fwupdate::ImageInfo;
using fwupdate::IUpdateTask;
using util::LogLevel;

bool CorvaImpl::StartUpdateLoop()
{
    EnableAllTasks();
    return PerformUpdate();
}

bool CorvaImpl::PerformUpdate()
{
    AppendToLog("[PerformUpdate] - Starting update of the selected components ...", LogLevel::Info);
    ListEnabledTasks();

    std::string description;
    if (controller_->CanPerformUpdate()) {
        controller_->Reset();
        if (controller_->StartUpdate())
            return true;
        AppendToLog("[PerformUpdate] - Unable to start update", LogLevel::Info);
        const int code = controller_->GetErrorCode();
        if (code != fwupdate::kNoError)
            GetErrorCodeDescription(code, description);
    } else {
        AppendToLog("[PerformUpdate] - One of the task reports update cannot proceed.", LogLevel::Info);
        const int code = controller_->GetErrorCode();
        if (code != fwupdate::kNoError && GetErrorCodeDescription(code, description))
            description += "\n\n";
    }
    if (delegate_)
        delegate_->delegateOnUpdateFailedWithError(description.c_str());
    return false;
}

void CorvaImpl::ListEnabledTasks()
{
    assert(controller_ != nullptr && "controller_ != nullptr");
    AppendToLog("Tasks:\n", LogLevel::Info);
    for (const IUpdateTask* task : controller_->GetTasks()) {
        const std::string id = task->GetId();
        const bool miracast = id == "amiracast";
        const DeviceInfo device = task->GetDeviceInfo(false);
        const ImageInfo image = task->GetImageInfo();
        AppendToLog("  " + task->GetName(), LogLevel::Info);
        AppendToLog(std::string("    Enabled: ") + (controller_->IsTaskEnabled(id) ? "yes" : "no"), LogLevel::Info);
        AppendToLog("    Device: " + (device.present ? device.name + ", " + device.version : "(none)"), LogLevel::Info);
        const std::string imageName = miracast && image.name == "AMIRACAST" ? "MIRACAST" : image.name;
        AppendToLog("    Image: " + (image.present ? imageName + ", " + image.version : "(none)"), LogLevel::Info);
        if (device.present && image.present) {
            const fwupdate::VersionComparator compare = task->GetVersionComparator();
            assert(compare && "compare");
            const auto relation =
                miracast ? compare(device.extraText1, image.extraText1) : compare(device.version, image.version);
            AppendToLog(std::string("    => ") + GetVersionRelationString(relation), LogLevel::Info);
        }
    }
}

std::string CorvaImpl::getVersionInfo()
{
    std::vector<std::string> lines{"", "Log path: " + logFilePath_};
    const std::vector<const IUpdateTask*> tasks =
        controller_ ? controller_->GetTasks() : std::vector<const IUpdateTask*>{};
    for (const IUpdateTask* task : tasks) {
        const std::string id = task->GetId();
        const DeviceInfo device = task->GetDeviceInfo(false);
        const ImageInfo image = task->GetImageInfo();
        lines.insert(lines.end(), {"", "", UpperCase(id)});
        lines.push_back(device.present ? "    Device: " + device.name + "    Current Version: " + device.version
                                       : "    Device not found");
        lines.push_back(image.present
                            ? "    Image: " + DisplayImageName(image.name) + "    Target Version: " + image.version
                            : "    Image not found");
        if (device.present && image.present) {
            const fwupdate::VersionComparator compare = task->GetVersionComparator();
            assert(compare && "compare");
            lines.push_back(std::string("    => ") + GetVersionRelationString(compare(device.version, image.version)));
            if (controller_->IsTaskEnabled(id))
                lines.emplace_back("    => Device will be updated");
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace corvane::frontend
