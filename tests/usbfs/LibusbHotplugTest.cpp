/*
 * Checks that MacPnpProvider, over the libusb host, reports each camera from this vendor that
 * arrives or leaves after it starts to every registered handler. Each event is a "+" or "-"
 * followed by a path built from the location id and the vendor and product ids. Recorder only logs
 * what it is told; the test waits on how many entries it holds.
 */
#include "product/UsbIds.h"
#include "usbfs/UsbfsFixture.h"
#include "util/MacPnpProvider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::test::UsbfsTest;
using corvane::util::IPnpEventHandler;
using corvane::util::MacPnpProvider;

namespace {

struct Recorder final : IPnpEventHandler {
    std::vector<std::string> events;
    void OnDeviceAdded(const std::string& path) override { events.push_back("+" + path); }
    void OnDeviceRemoved(const std::string& path) override { events.push_back("-" + path); }
};

TEST_F(UsbfsTest, ArrivalsAndRemovalsReachPnpHandlersOnTheRunLoop)
{
    CameraProfile present;
    present.ports = {1};
    auto& presentCamera = Add(present);
    StartLibusb();
    MacPnpProvider provider;
    Recorder first;
    Recorder second;
    provider.RegisterDeviceEventHandler(&first);
    provider.RegisterDeviceEventHandler(&second);

    CameraProfile plugged;
    plugged.bus = 0x80;
    plugged.ports = {1, 2};
    plugged.productId = 0x0012;
    plugged.serialNumber = "CV-PLUGGED";
    auto& camera = Add(plugged);
    // The location is printed as a signed decimal: bus 0x80 with ports 1 and 2 gives 0x80120000,
    // which as a 32-bit int is -2146304000. The product id comes from the profile.
    const std::string path = "\\\\?\\LOC_-2146304000&VID_5c0a&PID_0012";
    ASSERT_TRUE(Await([&] { return !first.events.empty(); }));
    camera.Camera().Unplug();
    ASSERT_TRUE(Await([&] { return first.events.size() == 2; }));
    EXPECT_EQ(first.events, (std::vector<std::string>{"+" + path, "-" + path}))
        << "the camera there before the provider is not announced";
    EXPECT_EQ(second.events, first.events);

    // Once unregistered, the second handler gets nothing more, as the check on its size of two
    // shows below.
    provider.UnregisterDeviceEventHandler(&second);
    CameraProfile other;
    other.vendorId = 0x1234;
    other.bus = 4;
    // Another vendor's device on its own bus; its arrival must not add an event.
    Add(other);
    camera.Camera().Plug();
    ASSERT_TRUE(Await([&] { return first.events.size() == 3; }));
    EXPECT_EQ(first.events.back(), "+" + path) << "another maker's device is not reported";
    EXPECT_EQ(second.events.size(), 2u);

    // Its removal is described from what was known of it before it left.
    presentCamera.Camera().Unplug();
    ASSERT_TRUE(Await([&] { return first.events.size() == 4; }));
    char presentPath[64];
    // Built the same way as the path above: bus 1, port 1 is location 0x01100000.
    std::snprintf(presentPath, sizeof presentPath, "-\\\\?\\LOC_%d&VID_%04x&PID_%04x", 0x01100000, kCorvaVendorId,
                  kCameraProductId);
    EXPECT_EQ(first.events.back(), presentPath) << "a camera there before the provider is reported when it leaves";
}

} // namespace
