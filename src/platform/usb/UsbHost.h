#pragma once

#include "platform/usb/IUsbHost.h"

#include <memory>

namespace corvane::platform::usb {

// The process's USB host, installed by the program at its start (the backend
// is the program's choice, so that this layer knows none of them). Asking
// before one is installed is a fault of the caller: std::logic_error.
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
