/*
 * Pulls one configuration out of the kernel's copy of a device's descriptors in sysfs. The
 * device's directory name is built from its bus and port path.
 */
#include "platform/usb/libusb/KernelDescriptors.h"

#include <fstream>
#include <iterator>

namespace corvane::platform::usb::libusb {

namespace {

constexpr std::size_t kDeviceDescriptorLength = 18;
constexpr std::size_t kConfigurationHeaderLength = 4;
constexpr std::uint8_t kNumConfigurationsAt = 17;

} // namespace

std::optional<std::vector<std::uint8_t>> ConfigurationFromKernelCopy(std::span<const std::uint8_t> descriptors,
                                                                     std::uint8_t index)
{
    // Byte 17 of the device descriptor is bNumConfigurations, so an index at or past it fails
    // before any walk.
    if (descriptors.size() < kDeviceDescriptorLength || index >= descriptors[kNumConfigurationsAt])
        return std::nullopt;
    std::size_t at = kDeviceDescriptorLength;
    for (std::uint8_t i = 0;; ++i) {
        if (descriptors.size() - at < kConfigurationHeaderLength)
            return std::nullopt;
        // Each configuration states its full length in wTotalLength at bytes 2-3, little-endian,
        // which is how the walk skips from one configuration to the next. A length under 4, or one
        // running past the end, fails.
        const std::size_t total = descriptors[at + 2] | descriptors[at + 3] << 8;
        if (total < kConfigurationHeaderLength || descriptors.size() - at < total)
            return std::nullopt;
        if (i == index)
            return std::vector<std::uint8_t>(descriptors.begin() + static_cast<std::ptrdiff_t>(at),
                                             descriptors.begin() + static_cast<std::ptrdiff_t>(at + total));
        at += total;
    }
}

std::string SysfsName(std::uint8_t bus, std::span<const std::uint8_t> ports)
{
    // Bus 1 with no ports gives "usb1"; ports {4, 2} give "1-4.2".
    if (ports.empty())
        return "usb" + std::to_string(bus);
    std::string name = std::to_string(bus) + "-";
    for (std::size_t i = 0; i < ports.size(); ++i)
        name += (i ? "." : "") + std::to_string(ports[i]);
    return name;
}

std::optional<std::vector<std::uint8_t>> KernelConfiguration(const std::string& sysfsName, std::uint8_t index)
{
    std::ifstream in("/sys/bus/usb/devices/" + sysfsName + "/descriptors", std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<std::uint8_t> descriptors{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ConfigurationFromKernelCopy(descriptors, index);
}

} // namespace corvane::platform::usb::libusb
