#pragma once

#include "platform/usb/IUsbHost.h"

#include <cstdint>
#include <memory>

namespace corvane::platform::usb {

// The subscriptions of a backend: each remembers the run loop of the thread
// that subscribed, and events reach it there, whichever thread reports them.
class UsbSubscribers {
public:
    UsbSubscribers();
    ~UsbSubscribers();

    std::unique_ptr<UsbSubscription> Add(std::uint16_t vendorId, UsbEventHandler handler);
    // Any thread.
    void Notify(UsbEvent event, const UsbDeviceProperties& properties);
    bool Empty() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace corvane::platform::usb
