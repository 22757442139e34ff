#pragma once

#include "platform/usb/CameraLocks.h"
#include "platform/usb/IUsbHost.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform::usb::uvcvideo {

// A USB device as udev lists it.
struct UdevCamera {
    std::filesystem::path sysPath;
    UsbDeviceProperties properties;
    CameraPlace place;
    // The video driver's main node for the camera (/dev/videoN), when the
    // driver is bound to it.
    std::optional<std::string> videoNode;
};

// The attached USB devices of the vendor (and product, when given), in
// location order.
std::vector<UdevCamera> ListUdevCameras(std::uint16_t vendorId, std::optional<std::uint16_t> productId);

// What a uevent of a USB device says about it, from its properties alone
// (a removed device has no sysfs left to read): PRODUCT "vid/pid/bcd" in
// hexadecimal, BUSNUM, and the port path at the end of DEVPATH.
std::optional<UsbDeviceProperties> PropertiesFromUevent(const char* product, const char* busNumber,
                                                        const char* devicePath);

// Arrivals and removals of USB devices from udev, reported on a thread of
// its own from construction until the object goes.
class UdevMonitor {
public:
    using Handler = std::function<void(UsbEvent, const UsbDeviceProperties&)>;

    explicit UdevMonitor(Handler handler);
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // False when udev offers no monitor; a warning says so.
    bool Running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::platform::usb::uvcvideo
