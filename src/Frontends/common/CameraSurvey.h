#pragma once

#include "platform/usb/UsbPlace.h"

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

// The cameras attached now, in the USB host's order, each opened briefly
// for its names unless `readNames` is false: opening a camera takes its lock
// for the rest of the run.
std::vector<CameraFound> SurveyCameras(bool readNames = true);

// "usb-1-4.2": the place of a camera as the console and --camera name it.
std::string CameraPlaceText(const CameraFound& camera);

using platform::usb::UsbLocationText;

} // namespace corvane::fwupdate::clifrontend
