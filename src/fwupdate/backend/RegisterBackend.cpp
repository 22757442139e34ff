/*
 * Creates the video and EEPROM tasks, gives each the controller's logger, and hands them to the
 * controller in that order.
 */
#include "fwupdate/backend/RegisterBackend.h"

#include "fwupdate/backend/VideoDeviceUpdateTask.h"
#include "fwupdate/backend/VideoEepromUpdateTask.h"

#include <memory>

namespace corvane::fwupdate::backend {

bool RegisterBackend(IUpdateController& controller)
{
    util::ILogger* logger = controller.GetLogger();
    auto video = std::make_unique<VideoDeviceUpdateTask>();
    // Set before registering, because the task's ownership moves to the controller.
    video->SetLogger(logger);
    if (!controller.RegisterTask(std::move(video)))
        return false;
    auto eeprom = std::make_unique<VideoEepromUpdateTask>();
    eeprom->SetLogger(logger);
    return controller.RegisterTask(std::move(eeprom));
}

} // namespace corvane::fwupdate::backend
