/*
 * Chooses the process's USB host from CORVA_USB_BACKEND: the emulated host, libusb alone, the
 * video driver alone, or by default the video driver with libusb behind it for other cameras. A
 * single CameraLocks object is made for each video-driver host built here, and in the default case
 * the same locks go to both of its paths.
 */
#include "app/UsbBackend.h"

#include "emulation/EmulatedEnvironment.h"
#include "platform/log/Diagnostics.h"
#include "platform/usb/CameraLocks.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "platform/usb/uvcvideo/UvcVideoHost.h"

#include <cstdlib>
#include <string>

namespace corvane::app {

std::shared_ptr<platform::usb::IUsbHost> CreateUsbHost()
{
    namespace usb = platform::usb;
    const char* backend = std::getenv("CORVA_USB_BACKEND");
    const std::string name = backend ? backend : "";
    // Names are compared exactly; an unknown one draws a warning and falls through to the combined
    // default.
    if (name == "emulated")
        return emulation::CreateHostFromEnvironment();
    if (name == "libusb")
        return std::make_shared<usb::libusb::LibusbHost>();
    // Made only after the emulated and libusb branches, neither of which uses these locks.
    const auto locks = std::make_shared<usb::CameraLocks>();
    if (name == "uvcvideo")
        return std::make_shared<usb::uvcvideo::UvcVideoHost>(nullptr, locks);
    if (!name.empty())
        platform::ReportDiagnostic(platform::DiagnosticLevel::Warning,
                                   "Unknown CORVA_USB_BACKEND \"" + name +
                                       "\"; using the video driver, and libusb where it cannot.");
    // One set of camera locks for both paths.
    return std::make_shared<usb::uvcvideo::UvcVideoHost>(
        std::make_shared<usb::libusb::LibusbHost>(usb::libusb::LibusbTimeouts{}, locks), locks);
}

std::shared_ptr<platform::usb::IUsbHost> CreateVideoDriverUsbHost()
{
    const char* backend = std::getenv("CORVA_USB_BACKEND");
    if (backend && std::string(backend) == "emulated")
        return emulation::CreateHostFromEnvironment();
    // With a null fallback host, cameras without a video node are not offered through libusb.
    return std::make_shared<platform::usb::uvcvideo::UvcVideoHost>(nullptr,
                                                                   std::make_shared<platform::usb::CameraLocks>());
}

} // namespace corvane::app
