#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::platform::usb::libusb {

// The kernel keeps the descriptors it read when the device enumerated; sysfs
// "descriptors" gives the device descriptor followed by every configuration
// in full, without the size limit of a control transfer through libusb.

// Configuration `index` out of such a copy; nothing when the copy is shorter
// than it says.
std::optional<std::vector<std::uint8_t>> ConfigurationFromKernelCopy(std::span<const std::uint8_t> descriptors,
                                                                     std::uint8_t index);

// The sysfs name of a device: "usb<bus>" for a root hub, else "<bus>-<port>.<port>…".
std::string SysfsName(std::uint8_t bus, std::span<const std::uint8_t> ports);

// Configuration `index` of the device from sysfs; nothing when it cannot be
// read.
std::optional<std::vector<std::uint8_t>> KernelConfiguration(const std::string& sysfsName, std::uint8_t index);

} // namespace corvane::platform::usb::libusb
