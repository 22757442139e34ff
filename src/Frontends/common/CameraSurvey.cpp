#include "Frontends/common/CameraSurvey.h"

#include "platform/usb/UsbHost.h"
#include "platform/usb/UsbStrings.h"
#include "product/UsbIds.h"

#include <memory>

namespace corvane::fwupdate::clifrontend {

namespace usb = platform::usb;

std::vector<CameraFound> SurveyCameras()
{
    std::vector<CameraFound> cameras;
    for (const auto& service : usb::Host()->Match({product::kCorvaVendorId, std::nullopt, std::nullopt})) {
        const usb::UsbDeviceProperties& properties = service->Properties();
        const bool recovery = properties.productId == product::kCameraRecoveryProductId;
        if (properties.productId != product::kCameraProductId && !recovery)
            continue;
        CameraFound& camera = cameras.emplace_back();
        camera.vendorId = properties.vendorId;
        camera.productId = properties.productId;
        camera.locationId = properties.locationId;
        camera.recoveryMode = recovery;
        std::unique_ptr<usb::IUsbDevice> device;
        if (service->Open(device) == usb::kUsbSuccess && device) {
            usb::UsbDeviceStrings strings = usb::ReadDeviceStrings(*device);
            camera.productName = std::move(strings.productName);
            camera.serialNumber = std::move(strings.serialNumber);
        }
    }
    return cameras;
}

std::string UsbLocationText(std::uint32_t locationId)
{
    std::string text = std::to_string(locationId >> 24) + "-";
    std::string ports;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const std::uint32_t port = (locationId >> shift) & 0x0F;
        if (port == 0)
            break;
        ports += (ports.empty() ? "" : ".") + std::to_string(port);
    }
    return text + (ports.empty() ? "0" : ports);
}

} // namespace corvane::fwupdate::clifrontend
