#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// A camera of the model attached to the machine, in normal or recovery mode.
struct CameraFound {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint32_t locationId = 0;
    bool recoveryMode = false;
    // What the camera names in its descriptors; absent when it names nothing
    // or cannot be opened (another updater holds it).
    std::optional<std::string> productName;
    std::optional<std::string> serialNumber;
};

// The cameras attached now, each opened briefly for its names, in the USB
// host's order.
std::vector<CameraFound> SurveyCameras();

// A location id as Linux names the place: the bus, a dash and the ports from
// the root hub joined by dots ("1-4.2"); "<bus>-0" for a root hub itself.
std::string UsbLocationText(std::uint32_t locationId);

} // namespace corvane::fwupdate::clifrontend
