/*
 * Routes device creation to MacUvcDevice::FindDevice, and routes the multiple-device check by
 * type: Audio and Video go to DeviceEnumerator, and every other type goes to MacUvcDevice's count
 * of devices with the id.
 */
#include "uvc/UvcDeviceFactory.h"

#include "uvc/DeviceEnumerator.h"
#include "uvc/MacUvcDevice.h"

namespace corvane::uvc {

std::unique_ptr<IUvcDevice> UvcDeviceFactory::CreateUvcDevice(const util::UsbId& id) const
{
    return MacUvcDevice::FindDevice(id);
}

bool UvcDeviceFactory::DetectMultipleDevice(const util::UsbId& id, util::DeviceType type, int threshold) const
{
    if (type == util::DeviceType::Audio || type == util::DeviceType::Video)
        return DeviceEnumerator::DetectMultipleDevice(id, type, threshold);
    return MacUvcDevice::DetectMultipleUvcDevice(id, threshold);
}

} // namespace corvane::uvc
