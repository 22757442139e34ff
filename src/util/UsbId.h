#pragma once

#include <cstdint>

namespace corvane::util {

// A device's USB identity.
struct UsbId {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    friend bool operator==(const UsbId&, const UsbId&) = default;
};

// How a multiple-device check looks for devices.
enum class DeviceType {
    Audio = 0, // single-match lookup for a device with an audio-class interface
    Video = 1, // single-match lookup for a device with a video-class interface
    Uvc = 2, // count of all devices with the vendor and product id
};

} // namespace corvane::util
