#pragma once

#include "platform/usb/DeviceRequest.h"
#include "platform/usb/UsbStatus.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::platform::usb {

// A camera's descriptors as the kernel read them when the camera enumerated:
// sysfs "descriptors" holds the device descriptor and then every
// configuration in full. Answering from this copy sends nothing to the
// camera, and no limit on the length of a control transfer applies, which is
// why both real backends use it.
class CachedDescriptors {
public:
    struct Strings {
        std::optional<std::string> manufacturer;
        std::optional<std::string> product;
        std::optional<std::string> serialNumber;
    };

    // `raw` as sysfs holds it; `activeConfiguration` is bConfigurationValue,
    // 0 for an unconfigured device.
    CachedDescriptors(std::vector<std::uint8_t> raw, Strings strings, std::uint8_t activeConfiguration);

    // The device at a sysfs path: its "descriptors", "bConfigurationValue"
    // and string attributes. Nothing when the descriptors cannot be read.
    static std::optional<CachedDescriptors> Read(const std::filesystem::path& device);

    // A standard GET_DESCRIPTOR for the device, a configuration or a string,
    // answered as the camera would: at most wLength bytes; a stall for a
    // descriptor it does not have. Any other request is not supported.
    UsbStatus Answer(DeviceRequest& request) const;

    // Numbers of the interfaces of the active configuration with that class
    // and subclass (any subclass when absent), in descriptor order.
    std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass,
                                             std::optional<std::uint8_t> subclass = std::nullopt) const;

private:
    std::span<const std::uint8_t> Configuration(std::size_t index) const;
    std::span<const std::uint8_t> ActiveConfiguration() const;
    std::optional<std::vector<std::uint8_t>> StringDescriptor(std::uint8_t index) const;

    std::vector<std::uint8_t> raw_;
    // Offset and length in raw_ of each configuration.
    std::vector<std::pair<std::size_t, std::size_t>> configurations_;
    Strings strings_;
    std::uint8_t activeConfiguration_;
};

} // namespace corvane::platform::usb
