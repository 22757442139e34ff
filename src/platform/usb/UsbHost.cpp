#include "platform/usb/UsbHost.h"

#include "platform/clock/Clock.h"
#include "platform/log/Diagnostics.h"
#include "platform/usb/emulated/EmulatedEnvironment.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "platform/usb/uvcvideo/UvcVideoHost.h"

#include <cstdlib>
#include <mutex>
#include <string>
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

std::shared_ptr<IUsbHost> CreateHostFromEnvironment()
{
    const char* backend = std::getenv("CORVA_USB_BACKEND");
    const std::string name = backend ? backend : "";
    if (name == "emulated")
        return emulated::CreateHostFromEnvironment();
    if (name == "libusb")
        return std::make_shared<libusb::LibusbHost>();
    const auto locks = std::make_shared<CameraLocks>();
    if (name == "uvcvideo")
        return std::make_shared<uvcvideo::UvcVideoHost>(nullptr, locks);
    if (!name.empty())
        ReportDiagnostic(DiagnosticLevel::Warning, "Unknown CORVA_USB_BACKEND \"" + name +
                                                       "\"; using the video driver, and libusb where it cannot.");
    // The video driver for a camera with a video node, libusb otherwise; one
    // set of camera locks for both.
    return std::make_shared<uvcvideo::UvcVideoHost>(std::make_shared<libusb::LibusbHost>(libusb::LibusbTimeouts{}, locks),
                                                    locks);
}

} // namespace

std::shared_ptr<IUsbHost> Host()
{
    std::lock_guard lock(hostMutex);
    auto& host = CurrentHost();
    if (!host)
        host = CreateHostFromEnvironment();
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

} // namespace corvane::platform::usb
