#pragma once

#include "platform/usb/IUsbHost.h"

#include <memory>

namespace corvane::platform::usb::libusb {

// Real USB devices through libusb-1.0. Opening a device's interface detaches
// the kernel driver that holds it (once per opened device) and the driver is
// attached again when the device is closed; requests claim the interface
// around them. Every transfer has a finite timeout. Arrivals and removals
// come from libusb's hotplug support on an event thread.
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
