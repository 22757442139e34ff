// Requests that the camera answers late, or not in time: the harness
// completes URBs from its own thread and lets a discard cancel one that
// waits, as the kernel does.
#include "platform/clock/Clock.h"
#include "platform/usb/UsbStatus.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "usbfs/UsbfsFixture.h"
#include "util/guid.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;
using namespace corvane::platform::usb;
using corvane::platform::usb::libusb::LibusbTimeouts;
using corvane::test::kCamera;
using corvane::test::kDeviceInfo;
using corvane::test::kTestDebug;
using corvane::test::UsbfsTest;
using corvane::util::guid;
using corvane::util::UsbId;
using corvane::uvc::UvcDeviceFactory;

namespace {

TEST_F(UsbfsTest, ATransferCompletesWhenTheCameraAnswersLater)
{
    auto& camera = Add();
    StartLibusb();
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    camera.HoldTransfers(true);
    // The camera answers once the request waits at it.
    std::thread answer([&] {
        while (camera.PendingTransfers() == 0)
            std::this_thread::yield();
        camera.HoldTransfers(false);
    });
    std::vector<std::uint8_t> version;
    EXPECT_TRUE(device->GetXuControl(kDeviceInfo, 1, version));
    answer.join();
    EXPECT_EQ(version, (std::vector<std::uint8_t>{5, 2, 0x34, 0x12}));
}

TEST_F(UsbfsTest, ARequestTheCameraDoesNotAnswerInTimeIsCancelledAndReportedAsATimeout)
{
    // Each direction has its own limit: the one that runs out is the one
    // the request waits under.
    struct Case {
        const char* what;
        LibusbTimeouts timeouts;
        bool write;
    };
    auto& camera = Add();
    for (const auto& c : {Case{"a read", {5s, 20ms, 5s}, false}, Case{"a write", {5s, 5s, 20ms}, true}}) {
        SCOPED_TRACE(c.what);
        StartLibusb(c.timeouts);
        auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
        ASSERT_TRUE(device);
        camera.Camera().ClearRequests();
        camera.ClearIoctls();

        camera.HoldTransfers(true);
        std::vector<std::uint8_t> version;
        const auto late =
            c.write ? device->SetXuControl(kTestDebug, 3, {0x10, 0x00}) : device->GetXuControl(kDeviceInfo, 1, version);
        EXPECT_FALSE(late);
        EXPECT_EQ(late.GetError(), kUsbTimeout);
        EXPECT_EQ(camera.PendingTransfers(), 0u) << "discarded";
        const auto ioctls = camera.Ioctls();
        EXPECT_TRUE(std::any_of(ioctls.begin(), ioctls.end(), [](const auto& ioctl) {
            return ioctl.request == USBDEVFS_DISCARDURB && ioctl.error == 0;
        }));
        EXPECT_TRUE(camera.Camera().Requests().empty()) << "cancelled before the camera saw it";

        camera.HoldTransfers(false);
        EXPECT_TRUE(device->GetXuControl(kDeviceInfo, 1, version)) << "the next request goes through";
        EXPECT_TRUE(device->SetXuControl(kTestDebug, 3, {0x10, 0x00}));
        device.reset();
        hostScope.reset();
        host.reset();
    }
}

TEST_F(UsbfsTest, ACameraSlowerThanTheTimeoutHasItsLateAnswerDropped)
{
    // The camera takes its latency in real time here, as libusb's timer
    // does: the request is cancelled while the camera works on it.
    const corvane::platform::ScopedClock realTime(std::make_shared<corvane::platform::RealClock>());
    corvane::emulation::CameraProfile slow;
    slow.latency = 80ms;
    auto& camera = Add(slow);
    StartLibusb({5s, 10ms, 5s});
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    camera.Camera().ClearRequests();
    camera.ClearIoctls();

    std::vector<std::uint8_t> version;
    EXPECT_EQ(device->GetXuControl(kDeviceInfo, 1, version).GetError(), kUsbTimeout);
    EXPECT_TRUE(version.empty());
    EXPECT_EQ(camera.Camera().Requests().size(), 1u) << "the camera answered, too late";
    const auto ioctls = camera.Ioctls();
    EXPECT_TRUE(std::any_of(ioctls.begin(), ioctls.end(), [](const auto& ioctl) {
        return ioctl.request == USBDEVFS_DISCARDURB && ioctl.error == 0;
    }));
    EXPECT_TRUE(device->SetXuControl(kTestDebug, 3, {0x10, 0x00})) << "a write may take longer";
}

} // namespace
