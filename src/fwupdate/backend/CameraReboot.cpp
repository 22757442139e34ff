/*
 * Asks the camera to reboot through a peripheral-control extension-unit control.
 */
#include "fwupdate/backend/CameraReboot.h"

#include "fwupdate/backend/ExtensionUnits.h"

#include <cstdint>
#include <vector>

namespace corvane::fwupdate::backend {

namespace {

constexpr std::uint8_t kRebootSelector = 17;

} // namespace

void RebootDevice(uvc::IUvcDevice* device, const TaskLog& log)
{
    if (!device)
        return;
    // The result only tells whether the control was set. The reboot itself is neither awaited nor
    // confirmed.
    const util::Result result = device->SetXuControl(PERIPHERAL_CONTROL, kRebootSelector, {0x01, 0x00, 0x00, 0x00});
    if (!result)
        log("Unable to reboot device: " + result.ToString(), util::LogLevel::Error);
}

} // namespace corvane::fwupdate::backend
