#pragma once

#include "platform/usb/CameraLocks.h"
#include "platform/usb/IUsbHost.h"

#include <chrono>
#include <memory>

namespace corvane::platform::usb::libusb {

// How long a control request may take before it is cancelled and reported as
// a timeout, by what the camera does before it answers.
struct LibusbTimeouts {
    // Descriptors and other standard requests: answered from the device's
    // own tables; USB 2.0 gives a device 500 ms for the first data packet.
    std::chrono::milliseconds standard{1000};
    // Class reads (lengths, versions, the transfer status): answered from
    // the camera's memory, also while it erases flash; the limit the video
    // driver gives every control request.
    std::chrono::milliseconds read{5000};
    // Class writes: a firmware piece that starts a new flash sector, the
    // finalize command and an EEPROM byte wait until the memory is erased or
    // written before the camera acknowledges them.
    std::chrono::milliseconds write{10000};
};

// Real USB devices through libusb-1.0. A camera is opened once in the
// process however many device objects the layers above open on it; opening
// its interface detaches the kernel driver that holds it and claims the
// interface, once per open, both held until the last of those objects
// closes, when the interface is released and given back to the kernel's
// drivers. A camera still enumerating is refused while it has no
// configuration; an interface that no driver held yet is claimed as it is
// and offered to the drivers at close, since the claim keeps uvcvideo from
// binding to it. Before a camera is opened the process takes the camera's
// locks (see CameraLocks: its place, by bus and port path, and its device
// node) and keeps them until the host goes: a camera that another updater
// holds, or whose locks cannot be taken, is refused untouched. Every transfer has a finite timeout. A configuration
// descriptor longer than libusb carries in one transfer is read from the kernel's copy. Arrivals and removals come from
// libusb's hotplug support on an event thread.
class LibusbHost final : public IUsbHost {
public:
    // `locks` is shared with another host that reaches the same cameras;
    // without one the host keeps its own.
    explicit LibusbHost(LibusbTimeouts timeouts = {}, std::shared_ptr<CameraLocks> locks = nullptr);
    ~LibusbHost() override;

    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch& match) override;
    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t vendorId, UsbEventHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::platform::usb::libusb
