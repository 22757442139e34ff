/*
 * Takes the bus from the top byte, then one port per four-bit nibble from bits 20-23 downward,
 * stopping at the first zero. For example, 0x01420000 gives "1-4.2" and 0x01000000 gives "1-0".
 */
#include "platform/usb/UsbPlace.h"

namespace corvane::platform::usb {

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

} // namespace corvane::platform::usb
