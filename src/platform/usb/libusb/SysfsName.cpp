/*
 * Builds a USB device's sysfs name from its bus number and port path.
 */
#include "platform/usb/libusb/SysfsName.h"

namespace corvane::platform::usb::libusb {

std::string SysfsName(std::uint8_t bus, std::span<const std::uint8_t> ports)
{
    if (ports.empty())
        return "usb" + std::to_string(bus);
    std::string name = std::to_string(bus) + "-";
    // Bus 1 with ports {2, 1} gives "1-2.1".
    for (std::size_t i = 0; i < ports.size(); ++i)
        name += (i ? "." : "") + std::to_string(ports[i]);
    return name;
}

} // namespace corvane::platform::usb::libusb
