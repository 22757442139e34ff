/*
 * Asks the USB host for devices that match a vendor, a product and an interface class, and counts
 * the first match only if it opens.
 */
#include "uvc/DeviceEnumerator.h"

#include "platform/usb/UsbHost.h"

namespace corvane::uvc {

bool DeviceEnumerator::DetectMultipleDevice(const util::UsbId& id, util::DeviceType type, int threshold)
{
    namespace usb = platform::usb;
    // Every type other than Audio, Uvc included, searches for the video class.
    const std::uint8_t interfaceClass = type == util::DeviceType::Audio ? usb::kClassAudio : usb::kClassVideo;
    const auto services = usb::Host()->Match({id.vendorId, id.productId, interfaceClass});
    int count = 0;
    if (!services.empty()) {
        std::unique_ptr<usb::IUsbDevice> device;
        if (services.front()->Open(device) == usb::kUsbSuccess && device)
            count = 1;
    }
    // Because the count is at most 1, any threshold of 1 or more returns false.
    return count > threshold;
}

} // namespace corvane::uvc
