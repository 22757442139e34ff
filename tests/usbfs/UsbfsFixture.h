#pragma once

#include "platform/clock/Clock.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "usbfs/UsbfsTestbed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane::test {

// Virtual cameras on a umockdev testbed, reached through the libusb backend,
// which is the process's USB host for the test. Protocol waits run on a
// virtual clock.
class UsbfsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a camera to the testbed; before StartLibusb it is there when
    // libusb starts, afterwards it arrives as a hot-plugged device.
    UsbfsCamera& Add(emulation::CameraProfile profile = {});
    // Starts libusb on the testbed and makes it the process's USB host.
    void StartLibusb(platform::usb::libusb::LibusbTimeouts timeouts = {});
    // Makes the video driver's path the process's USB host, with libusb
    // (started as above) behind it unless it is forced alone.
    void StartVideoDriver(bool libusbFallback = true);

    // Drains this thread's run loop until the condition holds; false after
    // 10 s. Events from libusb's thread arrive on the run loop; changes
    // that libusb learns of from uevents are polled.
    bool Await(const std::function<bool()>& condition);
    // Brings the testbed in line with the cameras (one that came back from a
    // reboot on the clock is plugged in) and waits until libusb lists the
    // cameras that are attached, as they are now, and the kernel has
    // finished enumerating them.
    void Settle();

    // The camera locks of the test's own, not the machine's.
    TempDir runtime;
    ScopedEnv environment;
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    std::unique_ptr<platform::ScopedClock> clockScope;
    std::unique_ptr<UsbfsTestbed> testbed;
    std::shared_ptr<platform::usb::libusb::LibusbHost> host;
    std::shared_ptr<platform::usb::IUsbHost> videoHost;
    std::unique_ptr<platform::usb::ScopedHost> hostScope;
};

} // namespace corvane::test
