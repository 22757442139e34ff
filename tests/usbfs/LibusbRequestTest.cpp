/*
 * Drives UVC devices made by UvcDeviceFactory over the libusb host against usbfs-emulated cameras.
 * It checks the exact setup packets and bytes of extension-unit requests, and the detach, claim
 * and reattach cycle per open and across two handles. It also checks the per-camera lock between
 * two hosts, the claim needed before class requests, and how stalls and disconnects map to
 * statuses. AsOnARealNode and Requests reduce the camera's ioctl log to something comparable
 * across runs.
 */
#include "platform/usb/CameraLock.h"
#include "platform/usb/UsbStatus.h"
#include "product/UsbIds.h"
#include "support/CameraTraffic.h"
#include "support/CameraUnits.h"
#include "usbfs/UsbfsFixture.h"
#include "util/guid.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>

using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::test::kAitCustom;
using corvane::test::kCamera;
using corvane::test::kDeviceInfo;
using corvane::test::kTestDebug;
using corvane::test::TakeClassRequests;
using corvane::test::UsbfsIoctl;
using corvane::test::UsbfsTest;
using corvane::util::guid;
using corvane::util::UsbId;
using corvane::uvc::UvcDeviceFactory;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The ioctls as a real usbfs node would have seen them: without the empty
// reaps that its poll would have spared while a transfer was on its way.
std::vector<UsbfsIoctl> AsOnARealNode(const std::vector<UsbfsIoctl>& ioctls)
{
    // Keeps the order of the log and drops only the ioctls flagged early.
    std::vector<UsbfsIoctl> kept;
    std::copy_if(ioctls.begin(), ioctls.end(), std::back_inserter(kept),
                 [](const auto& ioctl) { return !ioctl.early; });
    return kept;
}

// Request codes in issue order, so whole ioctl sequences can be compared with one EXPECT.
std::vector<unsigned long> Requests(const std::vector<UsbfsIoctl>& ioctls)
{
    std::vector<unsigned long> requests;
    for (const auto& ioctl : ioctls)
        requests.push_back(ioctl.request);
    return requests;
}

TEST_F(UsbfsTest, ExtensionUnitReadsAndWritesReachTheCameraByteForByte)
{
    auto& camera = Add();
    StartLibusb();
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    camera.Camera().ClearRequests();

    // Selector 3 sets a little-endian address and selector 4 writes one byte there, so 0xA5 lands
    // at EEPROM offset 0x1234.
    ASSERT_TRUE(device->SetXuControl(kTestDebug, 3, {0x34, 0x12}));
    ASSERT_TRUE(device->SetXuControl(kTestDebug, 4, {0xA5}));
    EXPECT_EQ(camera.Camera().Eeprom()[0x1234], 0xA5);
    Bytes piece(32);
    std::iota(piece.begin(), piece.end(), std::uint8_t{0xE0});
    ASSERT_TRUE(device->SetXuControl(kAitCustom, 4, {1, 0, 0, 1, 0, 0, 0, 0}));
    ASSERT_TRUE(device->SetXuControl(kAitCustom, 3, piece));
    // Four class requests; the third, the kAitCustom selector 4 write, is not checked.
    auto requests = TakeClassRequests(camera.Camera());
    ASSERT_EQ(requests.size(), 4u);
    // 0x21 is a class OUT request to an interface, 0x01 is SET_CUR, wValue carries the selector in
    // its high byte, and wIndex carries the unit id in its high byte over interface 0.
    EXPECT_EQ(requests[0].setup, (SetupPacket{0x21, 0x01, 0x0300, 0x0400, 2}));
    EXPECT_EQ(requests[0].data, (Bytes{0x34, 0x12}));
    EXPECT_EQ(requests[1].setup, (SetupPacket{0x21, 0x01, 0x0400, 0x0400, 1}));
    EXPECT_EQ(requests[1].data, Bytes{0xA5});
    EXPECT_EQ(requests[3].setup, (SetupPacket{0x21, 0x01, 0x0300, 0x0600, 32}));
    EXPECT_EQ(requests[3].data, piece);

    Bytes version(16, 0xEE);
    ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 1, version));
    // The 16-byte buffer comes back at 4 bytes: the build number sits little-endian in the last
    // two, and 0x1234 is 4660.
    EXPECT_EQ(version, (Bytes{5, 2, 0x34, 0x12})) << "firmware 2.5.4660 as the camera holds it";
    requests = TakeClassRequests(camera.Camera());
    ASSERT_EQ(requests.size(), 2u);
    // GET_LEN (0x85) is read first as two bytes, and its answer sets the length of the GET_CUR
    // (0x81) that follows.
    EXPECT_EQ(requests[0].setup, (SetupPacket{0xA1, 0x85, 0x0100, 0x0800, 2}));
    EXPECT_EQ(requests[1].setup, (SetupPacket{0xA1, 0x81, 0x0100, 0x0800, 4}));
}

TEST_F(UsbfsTest, KernelDriverIsDetachedAndTheInterfaceClaimedOncePerOpen)
{
    auto& camera = Add();
    StartLibusb();
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
    // Two opens in a row: each one detaches the driver once, however many requests it sends, and
    // gives it back when the device is reset.
    for (int open = 1; open <= 2; ++open) {
        auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
        ASSERT_TRUE(device);
        Bytes value;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 3, value));
            ASSERT_TRUE(device->SetXuControl(kTestDebug, 3, {0x10, 0x00}));
        }
        EXPECT_EQ(camera.DriverDetaches(), open) << "once per open, not per request";
        EXPECT_EQ(camera.DriverAttaches(), open - 1);
        EXPECT_EQ(camera.Driver(0), "usbfs") << "claimed for the whole open";
        EXPECT_EQ(camera.Driver(1), "") << "uvcvideo lets the streaming interface go with the control interface";
        EXPECT_EQ(testbed->VideoNode(camera), "") << "and its video node";

        // One write: submit, reap until nothing is left.
        camera.ClearIoctls();
        ASSERT_TRUE(device->SetXuControl(kTestDebug, 3, {0x20, 0x00}));
        // On a real node, one write is a submit, a reap that returns the completed URB, and a reap
        // failing with EAGAIN once nothing is left.
        const auto ioctls = AsOnARealNode(camera.Ioctls());
        EXPECT_EQ(Requests(ioctls),
                  (std::vector<unsigned long>{USBDEVFS_SUBMITURB, USBDEVFS_REAPURBNDELAY, USBDEVFS_REAPURBNDELAY}));
        ASSERT_EQ(ioctls.size(), 3u);
        EXPECT_EQ(ioctls[2].error, EAGAIN);
        // Recorded in the test's output so the ioctl cost of one write can be tracked.
        RecordProperty("IoctlsPerExtensionUnitWrite", static_cast<int>(ioctls.size()));

        device.reset();
        EXPECT_EQ(camera.DriverAttaches(), open);
        EXPECT_EQ(camera.Driver(0), "uvcvideo");
        EXPECT_EQ(camera.Driver(1), "uvcvideo") << "the probe takes the streaming interface back";
        EXPECT_NE(testbed->VideoNode(camera), "") << "and registers a video node again";
    }
}

TEST_F(UsbfsTest, TheDriverComesBackOnlyWhenTheLastOfTwoOpenHandlesCloses)
{
    auto& camera = Add();
    StartLibusb();
    auto first = UvcDeviceFactory().CreateUvcDevice(kCamera);
    auto second = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(camera.DriverDetaches(), 1);
    Bytes value;
    ASSERT_TRUE(first->GetXuControl(kDeviceInfo, 3, value));
    ASSERT_TRUE(second->GetXuControl(kDeviceInfo, 3, value));

    first.reset();
    // Both handles share one claim, so the driver comes back only when the last handle is reset.
    EXPECT_EQ(camera.DriverAttaches(), 0) << "the driver would take the camera from under the second";
    EXPECT_EQ(camera.Driver(0), "usbfs");
    ASSERT_TRUE(second->SetXuControl(kTestDebug, 3, {0x10, 0x00}));
    second.reset();
    EXPECT_EQ(camera.DriverAttaches(), 1);
    EXPECT_EQ(camera.Driver(0), "uvcvideo");

    // Opened again in reverse order of closing, the camera starts over.
    second = UvcDeviceFactory().CreateUvcDevice(kCamera);
    first = UvcDeviceFactory().CreateUvcDevice(kCamera);
    second.reset();
    EXPECT_EQ(camera.DriverAttaches(), 1);
    first.reset();
    // The reopened pair detaches once more and reattaches once more: two of each in total.
    EXPECT_EQ(camera.DriverDetaches(), 2);
    EXPECT_EQ(camera.DriverAttaches(), 2);
}

TEST_F(UsbfsTest, ACameraThatAnotherUpdaterHoldsIsNotTouched)
{
    auto& camera = Add();
    StartLibusb();
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    // The camera is closed and its driver is back, but the lock stays with this host.
    device.reset();
    EXPECT_EQ(camera.DriverAttaches(), 1);

    // A second updater: a host of its own, as in another process. The first
    // keeps the camera's lock while it lives, also with the camera closed.
    camera.ClearIoctls();
    camera.Camera().ClearRequests();
    // A second host in the same process stands in for another updater; this is why the message
    // names this process's pid.
    corvane::platform::usb::libusb::LibusbHost other;
    auto services = other.Match({kCorvaVendorId, kCameraProductId, {}});
    ASSERT_EQ(services.size(), 1u);
    testing::internal::CaptureStderr();
    std::unique_ptr<IUsbDevice> refused;
    EXPECT_EQ(services[0]->Open(refused), kUsbExclusiveAccess);
    // Refused twice, but the message must appear only once, as the exact stderr match checks.
    EXPECT_EQ(services[0]->Open(refused), kUsbExclusiveAccess);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "The camera on USB bus 1, port 1 is in use by another updater (process " +
                        std::to_string(getpid()) +
                        "). Only one updater may work on a camera at a time: nothing was sent to it. Run again once "
                        "the other one has ended.\n")
        << "said once";
    EXPECT_FALSE(refused);
    EXPECT_TRUE(camera.Ioctls().empty());
    EXPECT_TRUE(camera.Camera().Requests().empty());
    EXPECT_TRUE(corvane::platform::usb::CameraHeldElsewhere());

    // Dropping the first host releases the camera's lock.
    hostScope.reset();
    host.reset();
    EXPECT_EQ(other.Match({kCorvaVendorId, kCameraProductId, {}}).at(0)->Open(refused), kUsbSuccess)
        << "the lock goes with the first host";
}

TEST_F(UsbfsTest, ARequestToTheControlInterfaceFailsWhileTheVideoDriverHoldsIt)
{
    auto& camera = Add();
    StartLibusb();
    auto services = host->Match({kCorvaVendorId, kCameraProductId, {}});
    ASSERT_EQ(services.size(), 1u);
    std::unique_ptr<IUsbDevice> device;
    ASSERT_EQ(services[0]->Open(device), kUsbSuccess);
    camera.Camera().ClearRequests();

    std::uint8_t value[4] = {};
    // GET_CUR on unit 8, interface 0, for 4 bytes.
    DeviceRequest request{0xA1, 0x81, 0x0100, 0x0800, 4, value, 0};
    // A class request sent on the device without claiming its control interface fails and never
    // reaches the camera; the same request through an opened interface succeeds.
    EXPECT_EQ(device->DeviceRequest(request), kUsbIoError);
    EXPECT_TRUE(TakeClassRequests(camera.Camera()).empty());

    std::unique_ptr<IUsbInterface> interface;
    ASSERT_EQ(device->CreateInterface(0, interface), kUsbSuccess);
    ASSERT_EQ(interface->Open(), kUsbSuccess);
    EXPECT_EQ(interface->ControlRequest(request), kUsbSuccess);
    EXPECT_EQ(request.wLenDone, 4u);
    EXPECT_EQ(interface->Close(), kUsbSuccess);
}

TEST_F(UsbfsTest, StalledAndVanishedRequestsComeBackAsTheirStatuses)
{
    CameraProfile stalling;
    // The second write below is the one that stalls; the third shows that the stall does not
    // persist.
    stalling.faults.stallAtRequest = 2;
    auto& stallingCamera = Add(stalling);
    StartLibusb();
    {
        auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
        ASSERT_TRUE(device);
        EXPECT_TRUE(device->SetXuControl(kTestDebug, 3, {0, 0}));
        const auto stalled = device->SetXuControl(kTestDebug, 3, {0, 0});
        EXPECT_FALSE(stalled);
        EXPECT_EQ(stalled.GetError(), kUsbPipeStalled);
        EXPECT_TRUE(device->SetXuControl(kTestDebug, 3, {0, 0})) << "a stall ends one request only";
    }
    stallingCamera.Camera().Unplug();
    ASSERT_TRUE(Await([&] { return host->Match({kCorvaVendorId, kCameraProductId, {}}).empty(); }));

    // A camera gone mid-request: until its hub notices, the kernel still
    // takes requests and ends them with a protocol error; then the device
    // node answers as a disconnected device.
    CameraProfile vanishing;
    vanishing.bus = 3;
    // Unplugged at its first request, on bus 3 so it is not confused with the camera just removed.
    vanishing.faults.unplugAtRequest = 1;
    auto& vanishingCamera = Add(vanishing);
    ASSERT_TRUE(Await([&] { return host->Match({kCorvaVendorId, kCameraProductId, {}}).size() == 1; }));
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    // With no hub notice, the vanished camera still takes requests, which end in I/O errors;
    // restoring the notice lets the removal go through, and kUsbNoDevice follows.
    testbed->SetHubNotice(std::nullopt);
    const auto gone = device->SetXuControl(kTestDebug, 3, {0, 0});
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.GetError(), kUsbIoError);
    Bytes value;
    EXPECT_EQ(device->GetXuControl(kDeviceInfo, 1, value).GetError(), kUsbIoError) << "not noticed yet";
    testbed->SetHubNotice(corvane::test::UsbfsTestbed::kHubNotice);
    EXPECT_TRUE(Await([&] { return host->Match({kCorvaVendorId, kCameraProductId, {}}).empty(); }));
    EXPECT_EQ(device->GetXuControl(kDeviceInfo, 1, value).GetError(), kUsbNoDevice);
    device.reset();
    EXPECT_EQ(vanishingCamera.DriverAttaches(), 0) << "nothing to attach to once the camera is gone";
}

} // namespace
