#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvane::platform::usb::libusb {

// The sysfs name of a device: "usb<bus>" for a root hub, else "<bus>-<port>.<port>…".
std::string SysfsName(std::uint8_t bus, std::span<const std::uint8_t> ports);

} // namespace corvane::platform::usb::libusb
