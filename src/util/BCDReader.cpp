/*
 * Reads USB release numbers through the process's USB host; the hub queries here always report
 * nothing.
 */
#include "util/BCDReader.h"

#include "platform/usb/UsbHost.h"

namespace corvane::util {

bool BCDReader::GetBCDDevice(const BCDDeviceInfo& device, unsigned short& bcd)
{
    const auto services = platform::usb::Host()->Match({device.vendorId, device.productId, std::nullopt});
    // Only the first match counts; no match stores 0 and still returns true, so callers must look
    // at `bcd`, not the result.
    bcd = services.empty() ? 0 : services.front()->Properties().releaseNumber;
    return true;
}

bool BCDReader::IsHubPresent(std::uint16_t, std::uint16_t)
{
    return false;
}

Handle BCDReader::EnumerateHub(std::uint16_t, std::uint16_t)
{
    return Handle{0};
}

bool BCDReader::EnumerateHubPorts(Handle, std::uint16_t, std::uint16_t, std::uint16_t, unsigned short&)
{
    return false;
}

bool BCDReader::GetBcdFromHubPorts(Handle, std::uint16_t, std::uint16_t, unsigned short&)
{
    return false;
}

} // namespace corvane::util
