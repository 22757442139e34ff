/*
 * Starts a firmware update through the model's controller and, when the start is refused or fails,
 * hands the delegate a localized error description. It also writes the tasks with their device,
 * image and version relation to the English log, and builds a localized version report for the
 * panel. Both walk the controller's tasks and compare device and image versions with each task's
 * own comparator.
 */
#include "Frontends/common/Models/CorvaImpl.h"

#include "Frontends/common/Models/CorvaDelegation.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/Models/TaskText.h"
#include "fwupdate/ErrorCodes.h"

#include <array>
#include <cassert>
#include <stdexcept>
#include <vector>

namespace corvane::frontend {

using fwupdate::DeviceInfo;
using fwupdate::ImageInfo;
using fwupdate::IUpdateTask;
using util::LogLevel;

bool CorvaImpl::StartUpdateLoop()
{
    // Every task is enabled first, so the update covers whatever CanPerformUpdate then accepts.
    EnableAllTasks();
    return PerformUpdate();
}

bool CorvaImpl::PerformUpdate()
{
    AppendToLog("[PerformUpdate] - Starting update of the selected components ...", LogLevel::Info);
    ListEnabledTasks();

    std::string description;
    if (controller_->CanPerformUpdate()) {
        // The reset happens only on the path where an update may proceed, just before StartUpdate.
        controller_->Reset();
        if (controller_->StartUpdate())
            return true;
        AppendToLog("[PerformUpdate] - Unable to start update", LogLevel::Info);
        const int code = controller_->GetErrorCode();
        // When the error code is kNoError or has no known description, the description stays empty
        // and the delegate still gets a failure.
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
        // Only the Miracast task's "AMIRACAST" image is shown as "MIRACAST" here, whereas
        // DisplayImageName also renames other images in the panel.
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

// In the user's language: the panel shows it to the user (the log keeps
// its English lines).
std::string CorvaImpl::getVersionInfo()
{
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    const auto indented = [](const QString& text) { return "    " + text.toStdString(); };
    static constexpr std::array<const char*, 5> kRelationKeys{
        "InfoRelationUnknown", "InfoRelationNewer", "InfoRelationSame", "InfoRelationOlder", "InfoRelationNone",
    };
    // The report starts with a blank line and the log path. Without a controller it ends there.
    std::vector<std::string> lines{"", LocalizedString("InfoLogPath").arg(q(logFilePath_)).toStdString()};
    const std::vector<const IUpdateTask*> tasks =
        controller_ ? controller_->GetTasks() : std::vector<const IUpdateTask*>{};
    for (const IUpdateTask* task : tasks) {
        const std::string id = task->GetId();
        const DeviceInfo device = task->GetDeviceInfo(false);
        const ImageInfo image = task->GetImageInfo();
        // Each task gets two blank lines and then its id in upper case as a heading.
        lines.insert(lines.end(), {"", "", UpperCase(id)});
        lines.push_back(indented(device.present ? LocalizedString("InfoDevice").arg(q(device.name), q(device.version))
                                                : LocalizedString("InfoDeviceNotFound")));
        lines.push_back(
            indented(image.present ? LocalizedString("InfoImage").arg(q(DisplayImageName(image.name)), q(image.version))
                                   : LocalizedString("InfoImageNotFound")));
        if (device.present && image.present) {
            const fwupdate::VersionComparator compare = task->GetVersionComparator();
            assert(compare && "compare");
            // Unlike ListEnabledTasks, this compares version for every task, Miracast included.
            // The relation's value indexes kRelationKeys, so for example 2 picks
            // "InfoRelationSame".
            const auto relation = static_cast<std::size_t>(compare(device.version, image.version));
            if (relation >= kRelationKeys.size())
                throw std::invalid_argument("Unknown enum value");
            lines.push_back(indented("=> " + LocalizedString(kRelationKeys[relation])));
            // "Will be updated" is added only beneath a task that has a comparison and is enabled.
            if (controller_->IsTaskEnabled(id))
                lines.push_back(indented("=> " + LocalizedString("InfoWillBeUpdated")));
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace corvane::frontend
