#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform::usb {

// A location id as Linux names the place: the bus, a dash and the ports from
// the root hub joined by dots ("1-4.2"); "<bus>-0" for a root hub itself.
std::string UsbLocationText(std::uint32_t locationId);

} // namespace corvane::platform::usb
