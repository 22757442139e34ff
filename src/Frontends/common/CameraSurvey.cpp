/*
 * Lists the attached cameras by asking the current USB host for the vendor's devices. Because it
 * asks the current host, a thread's scoped place host narrows the list. Only the normal and
 * recovery product ids are kept, and each camera is opened for its names only when readNames is
 * set.
 */
#include "Frontends/common/CameraSurvey.h"

#include "platform/usb/UsbHost.h"
#include "platform/usb/UsbStrings.h"
#include "product/UsbIds.h"

#include <memory>

namespace corvane::fwupdate::clifrontend {

namespace usb = platform::usb;

std::vector<CameraFound> SurveyCameras(bool readNames)
{
    std::vector<CameraFound> cameras;
    for (const auto& service : usb::Host()->Match({product::kCorvaVendorId, std::nullopt, std::nullopt})) {
        const usb::UsbDeviceProperties& properties = service->Properties();
        const bool recovery = properties.productId == product::kCameraRecoveryProductId;
        // Other devices of the same vendor are skipped.
        if (properties.productId != product::kCameraProductId && !recovery)
            continue;
        CameraFound& camera = cameras.emplace_back();
        camera.vendorId = properties.vendorId;
        camera.productId = properties.productId;
        camera.locationId = properties.locationId;
        camera.recoveryMode = recovery;
        std::unique_ptr<usb::IUsbDevice> device;
        // A camera that fails to open keeps both names absent and stays in the list.
        if (readNames && service->Open(device) == usb::kUsbSuccess && device) {
            usb::UsbDeviceStrings strings = usb::ReadDeviceStrings(*device);
            camera.productName = std::move(strings.productName);
            camera.serialNumber = std::move(strings.serialNumber);
        }
    }
    return cameras;
}

std::string CameraPlaceText(const CameraFound& camera)
{
    // locationId formatted by UsbLocationText, e.g. "1-4.2" becomes "usb-1-4.2".
    return "usb-" + UsbLocationText(camera.locationId);
}

} // namespace corvane::fwupdate::clifrontend
