/*
 * Reads the firmware versions of the attached cameras through a fresh controller from the engine,
 * with the given USB host held in scope for the call. Each present device's version is keyed by
 * task id. Image versions come from the model's own tasks with the same id, and updateDue ends
 * true if IsUpdateDue holds for any matched pair.
 */
#include "Frontends/common/Models/CorvaImpl.h"

#include "fwupdate/UpdateDue.h"
#include "platform/usb/UsbHost.h"

#include <algorithm>

namespace corvane::frontend {

using fwupdate::IUpdateTask;

CameraVersions CorvaImpl::ReadCameraVersions(std::shared_ptr<platform::usb::IUsbHost> host) const
{
    CameraVersions versions;
    // Without the model's controller there are no images to compare against, so nothing is read.
    if (!controller_)
        return versions;
    const platform::usb::ThreadHostScope scope(std::move(host));
    const std::unique_ptr<fwupdate::IUpdateController> reader = engine_.createController();
    if (!reader || !engine_.registerBackend(*reader))
        return versions;
    const std::vector<const IUpdateTask*> ours = controller_->GetTasks();
    for (const IUpdateTask* task : reader->GetTasks()) {
        const std::string id = task->GetId();
        const fwupdate::DeviceInfo device = task->GetDeviceInfo(false);
        if (!device.present)
            continue;
        // Only the first present device names the result.
        if (versions.name.empty())
            versions.name = device.name;
        versions.device[id] = device.version;
        // The images are the model's: the reader has none of its own.
        const auto same =
            std::find_if(ours.begin(), ours.end(), [&id](const IUpdateTask* own) { return own->GetId() == id; });
        if (same == ours.end())
            continue;
        const fwupdate::ImageInfo image = (*same)->GetImageInfo();
        if (image.present)
            versions.image[id] = image.version;
        // Once true, updateDue stays true for the later tasks.
        versions.updateDue = versions.updateDue || fwupdate::IsUpdateDue(**same, device, image);
    }
    return versions;
}

} // namespace corvane::frontend
