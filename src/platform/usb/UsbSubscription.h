#pragma once

#include <functional>

namespace corvane::platform::usb {

// Keeps a notification subscription alive; destroying it ends the
// subscription, and events still queued for it are dropped.
class UsbSubscription {
public:
    explicit UsbSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~UsbSubscription()
    {
        if (cancel_)
            cancel_();
    }
    UsbSubscription(const UsbSubscription&) = delete;
    UsbSubscription& operator=(const UsbSubscription&) = delete;

private:
    std::function<void()> cancel_;
};

} // namespace corvane::platform::usb
