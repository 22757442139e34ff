#pragma once

#include "platform/usb/IUsbHost.h"

#include <functional>
#include <memory>

namespace corvane::platform::usb {

// The calling thread's host when it has one of its own (ThreadHostScope),
// otherwise the process's USB host, installed by the program at its start (the backend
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

// Installs a host for the calling thread alone, over the process's, for the
// life of the object: each camera of a run on several has its own thread
// that sees that camera alone.
class ThreadHostScope {
public:
    explicit ThreadHostScope(std::shared_ptr<IUsbHost> host);
    ~ThreadHostScope();
    ThreadHostScope(const ThreadHostScope&) = delete;
    ThreadHostScope& operator=(const ThreadHostScope&) = delete;

private:
    std::shared_ptr<IUsbHost> previous_;
};

// The work, to run on another thread with the host the calling thread has
// now (its own, or none).
std::function<void()> WithCallersHost(std::function<void()> work);

} // namespace corvane::platform::usb
