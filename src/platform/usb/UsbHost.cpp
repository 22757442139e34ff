/*
 * Keeps the process's USB host in a function-local static guarded by a mutex, plus a per-thread
 * host that Host checks first without locking, since only its own thread touches it. ScopedHost
 * swaps the process host and ThreadHostScope swaps the thread's host. Each restores what it
 * replaced, so nested scopes must end in reverse order.
 */
#include "platform/usb/UsbHost.h"

#include "platform/clock/Clock.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace corvane::platform::usb {

namespace {

std::mutex hostMutex;

// Made after the process clock, so that it goes before it at exit: an
// emulated host's thread reads the clock until the host is destroyed.
std::shared_ptr<IUsbHost>& CurrentHost()
{
    static std::shared_ptr<IUsbHost> host = [] {
        Clock();
        return std::shared_ptr<IUsbHost>();
    }();
    return host;
}

thread_local std::shared_ptr<IUsbHost> threadHost;

} // namespace

// Returns a shared_ptr copy, so a caller keeps its host alive even if SetHost replaces it
// meanwhile.
std::shared_ptr<IUsbHost> Host()
{
    if (threadHost)
        return threadHost;
    std::lock_guard lock(hostMutex);
    auto& host = CurrentHost();
    if (!host)
        throw std::logic_error("No USB host is installed.");
    return host;
}

void SetHost(std::shared_ptr<IUsbHost> host)
{
    std::lock_guard lock(hostMutex);
    CurrentHost() = std::move(host);
}

ScopedHost::ScopedHost(std::shared_ptr<IUsbHost> host)
{
    std::lock_guard lock(hostMutex);
    previous_ = std::exchange(CurrentHost(), std::move(host));
}

ScopedHost::~ScopedHost()
{
    std::lock_guard lock(hostMutex);
    CurrentHost() = std::move(previous_);
}

ThreadHostScope::ThreadHostScope(std::shared_ptr<IUsbHost> host) : previous_(std::exchange(threadHost, std::move(host)))
{
}

ThreadHostScope::~ThreadHostScope()
{
    threadHost = std::move(previous_);
}

std::function<void()> WithCallersHost(std::function<void()> work)
{
    // threadHost is read here, on the calling thread; a null capture makes the worker fall back to
    // the process host.
    return [host = threadHost, work = std::move(work)] {
        const ThreadHostScope scope(host);
        work();
    };
}

} // namespace corvane::platform::usb
