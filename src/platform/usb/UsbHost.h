#pragma once

#include "platform/usb/IUsbHost.h"

#include <memory>

namespace corvane::platform::usb {

// The process's USB host, made on first use from the environment:
// CORVA_USB_BACKEND=emulated selects the virtual cameras of
// CORVA_EMULATED_CAMERA (a profile path, or the name of a profile in the
// bundle's Resources/profiles), keeping their state in CORVA_EMULATED_STATE
// when set, and running the clock CORVA_TIME_SCALE times faster when set.
// Anything else selects libusb.
std::shared_ptr<IUsbHost> Host();
void SetHost(std::shared_ptr<IUsbHost> host);

// Installs a host for the life of the object and restores the previous one.
class ScopedHost {
public:
    explicit ScopedHost(std::shared_ptr<IUsbHost> host);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    std::shared_ptr<IUsbHost> previous_;
};

} // namespace corvane::platform::usb
