#pragma once

#include "platform/usb/IUsbHost.h"

#include <memory>

namespace corvane::platform::usb::libusb {

// Real USB devices through libusb-1.0. A camera is opened once in the
// process however many device objects the layers above open on it; opening
// its interface detaches the kernel driver that holds it and claims the
// interface, both held until the last of those objects closes, when the
// interface is released and the driver attached again. Before a camera is
// first opened the process takes the camera's lock (see CameraLock, keyed by
// bus and port path) and keeps it until the host goes: a camera that another
// updater holds is refused untouched. Every transfer has a finite timeout.
// Arrivals and removals come from libusb's hotplug support on an event
// thread.
class LibusbHost final : public IUsbHost {
public:
    LibusbHost();
    ~LibusbHost() override;

    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch& match) override;
    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t vendorId, UsbEventHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::platform::usb::libusb
