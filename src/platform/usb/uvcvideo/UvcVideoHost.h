#pragma once

#include "platform/usb/CameraLocks.h"
#include "platform/usb/IUsbHost.h"

#include <memory>

namespace corvane::platform::usb::uvcvideo {

// Cameras through the kernel's video driver: found with udev, descriptors
// from the kernel's cached copy, extension-unit requests passed through the
// camera's video node (UVCIOC_CTRL_QUERY). The driver stays bound, so video
// applications keep the camera, and beside the video node's own access
// rules only reading the camera's USB device node, for its lock, is needed.
//
// With a fallback host (libusb), a camera without a video node (recovery
// mode, driver not bound) is handed to the fallback, and so is a request
// the driver does not pass on (a control its unit does not advertise, a
// unit that is no extension unit). Without one, such cameras are left out
// and such requests fail as unsupported. The log says which path each
// camera takes and why. Both paths take the camera's locks from `locks`, so
// that an updater on one path and one on the other meet.
class UvcVideoHost final : public IUsbHost {
public:
    UvcVideoHost(std::shared_ptr<IUsbHost> fallback, std::shared_ptr<CameraLocks> locks);
    ~UvcVideoHost() override;

    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch& match) override;
    // From udev's monitor, on a thread of its own.
    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t vendorId, UsbEventHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::platform::usb::uvcvideo
