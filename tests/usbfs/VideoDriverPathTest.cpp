// The video driver's path under umockdev: extension-unit requests through
// the camera's video node, what falls back to libusb, and the node's life
// as uvcvideo lets the camera go and takes it back.
#include "emulation/CameraDescriptors.h"
#include "platform/usb/UsbStatus.h"
#include "product/UsbIds.h"
#include "support/CameraTraffic.h"
#include "support/CameraUnits.h"
#include "usbfs/UsbfsFixture.h"
#include "util/MacPnpProvider.h"
#include "util/guid.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::test::kCamera;
using corvane::test::kDeviceInfo;
using corvane::test::kGetCur;
using corvane::test::kGetLen;
using corvane::test::kRecoveryCamera;
using corvane::test::kSetCur;
using corvane::test::kTestDebug;
using corvane::test::UsbfsIoctl;
using corvane::test::UsbfsTest;
using corvane::util::guid;
using corvane::util::IPnpEventHandler;
using corvane::util::MacPnpProvider;
using corvane::util::UsbId;
using corvane::uvc::UvcDeviceFactory;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Returns true when any usbfs ioctl in the log claims an interface, disconnects a driver in order
// to claim, or goes through the USBDEVFS_IOCTL wrapper, which carries a driver disconnect or
// connect; a path that stays on the video node shows none of the three.
bool Claims(const std::vector<UsbfsIoctl>& ioctls)
{
    return std::any_of(ioctls.begin(), ioctls.end(), [](const UsbfsIoctl& ioctl) {
        return ioctl.request == USBDEVFS_CLAIMINTERFACE || ioctl.request == USBDEVFS_DISCONNECT_CLAIM ||
               ioctl.request == USBDEVFS_IOCTL;
    });
}

// The first control of an extension unit that its bmControls advertises,
// or leaves out.
std::pair<std::uint8_t, std::uint8_t> FirstControl(bool advertised)
{
    // Units are walked in table order, and the bits of bmControls are read least significant first
    // within each byte; bit n stands for selector n + 1 because UVC selectors start at 1. For a
    // first byte of 0x05 and advertised false, bit 0 is set, bit 1 is clear, and the result is
    // selector 2.
    for (const auto& unit : kExtensionUnits) {
        for (unsigned bit = 0; bit < 8 * unit.controls.size(); ++bit) {
            if (((unit.controls[bit / 8] >> (bit % 8) & 1) != 0) == advertised)
                return {unit.unitId, static_cast<std::uint8_t>(bit + 1)};
        }
    }
    // A pair of zeros means no unit has a bit of the asked kind, so callers check the unit against
    // 0 before using it.
    return {0, 0};
}

// An ioctl on a video node held open by an application of the test's own.
int QueryOn(int fd)
{
    // GET_LEN answers in two bytes. The result is 0 on success, or the errno of the failed ioctl
    // so a test can compare it with ENODEV.
    std::uint8_t length[2] = {};
    uvc_xu_control_query query{};
    // An advertised control is used so that a failure can only come from the node itself, not from
    // the driver refusing the selector.
    std::tie(query.unit, query.selector) = FirstControl(true);
    query.query = kGetLen;
    query.size = sizeof length;
    query.data = length;
    return ioctl(fd, UVCIOC_CTRL_QUERY, &query) == 0 ? 0 : errno;
}

// Opens the camera through UvcDeviceFactory with uvcvideo bound, reads one extension-unit control
// and writes another, then checks three things: nothing detached or claimed the camera through
// usbfs, both interfaces stay with uvcvideo, and the write appears among the video node's ioctls.
TEST_F(UsbfsTest, ExtensionUnitRequestsGoThroughTheVideoNodeWithNoDetachNorClaim)
{
    auto& camera = Add();
    StartVideoDriver();
    const auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetFriendlyName(), "Corva Camera") << "the product name from sysfs, without its newline";
    Bytes value;
    ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 3, value));
    ASSERT_TRUE(device->SetXuControl(kTestDebug, 3, {0x10, 0x00}));

    // These are checked after both requests, because a fallback to libusb would have detached
    // uvcvideo or left a claim in the usbfs log.
    EXPECT_EQ(camera.DriverDetaches(), 0);
    EXPECT_FALSE(Claims(camera.Ioctls()));
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
    EXPECT_EQ(camera.Driver(1), "uvcvideo");
    const auto video = camera.VideoNode();
    ASSERT_TRUE(video);
    const auto ioctls = video->Ioctls();
    // The node's log keeps the UVC query code and errno of each UVCIOC_CTRL_QUERY, so a SET_CUR
    // with error 0 shows that the write went through the node.
    EXPECT_TRUE(std::any_of(ioctls.begin(), ioctls.end(),
                            [](const auto& ioctl) { return ioctl.query == kSetCur && ioctl.error == 0; }));
}

// Both cases send a GET_CUR for a selector the unit does not advertise. The video node always gets
// it first and refuses it with ENOENT. Only when libusb is allowed does the request then reach the
// camera, at the cost of one driver detach and the loss of the video node.
TEST_F(UsbfsTest, AControlTheUnitDoesNotAdvertiseIsRefusedByTheDriverAndGoesThroughLibusbWhenAllowed)
{
    const auto [unit, selector] = FirstControl(false);
    ASSERT_NE(unit, 0) << "the camera's units leave a control out";
    struct Case {
        const char* what;
        bool libusb;
    };
    // Each case adds a fresh camera, on bus 1 and then bus 2, so the two cameras never share a bus
    // number.
    std::uint8_t bus = 1;
    for (const auto& c : {Case{"video driver alone", false}, Case{"with libusb behind it", true}}) {
        SCOPED_TRACE(c.what);
        CameraProfile profile;
        profile.bus = bus++;
        auto& camera = Add(profile);
        StartVideoDriver(c.libusb);
        auto services = videoHost->Match({kCorvaVendorId, kCameraProductId, {}});
        ASSERT_EQ(services.size(), 1u);
        std::unique_ptr<IUsbDevice> device;
        ASSERT_EQ(services[0]->Open(device), kUsbSuccess);
        std::unique_ptr<IUsbInterface> interface;
        ASSERT_EQ(device->CreateInterface(kVideoControlInterface, interface), kUsbSuccess);
        const auto video = camera.VideoNode();
        ASSERT_TRUE(video);
        // Earlier traffic is cleared so that reachedCamera below can only match the request built
        // here.
        camera.Camera().ClearRequests();
        std::uint8_t data[4] = {};
        // 0xA1 is a class request from device to host addressed to an interface. wValue carries
        // the selector in its high byte, and wIndex carries the unit in its high byte and the
        // interface in its low byte. For selector 2 of unit 4 on interface 0, that gives wValue
        // 0x0200 and wIndex 0x0400.
        DeviceRequest request{0xA1,
                              kGetCur,
                              static_cast<std::uint16_t>(selector << 8),
                              static_cast<std::uint16_t>(unit << 8 | kVideoControlInterface),
                              sizeof data,
                              data,
                              0};
        const UsbStatus status = interface->ControlRequest(request);

        // The node's last ioctl is the refused query, whichever case runs.
        const auto refused = video->Ioctls();
        ASSERT_FALSE(refused.empty());
        EXPECT_EQ(refused.back().error, ENOENT);
        EXPECT_EQ(refused.back().selector, selector);
        const auto sent = camera.Camera().Requests();
        const bool reachedCamera = std::any_of(sent.begin(), sent.end(), [&](const ReceivedRequest& received) {
            return received.setup.wValue == request.wValue && received.setup.wIndex == request.wIndex;
        });
        // With libusb allowed, the camera receives the request after one driver detach. After a
        // sync, the testbed lists no video node for it.
        if (c.libusb) {
            EXPECT_TRUE(reachedCamera) << "libusb sends it";
            EXPECT_EQ(camera.DriverDetaches(), 1);
            testbed->Sync();
            EXPECT_EQ(testbed->VideoNode(camera), "") << "the driver let the camera go, its video node with it";
        } else {
            EXPECT_EQ(status, kUsbUnsupported);
            EXPECT_FALSE(reachedCamera) << "the driver sends nothing";
            EXPECT_EQ(camera.DriverDetaches(), 0);
        }
        // Every handle is released, innermost first, before the unplug. The loop then waits until
        // the device node is gone, so the next case starts without this camera.
        interface.reset();
        device.reset();
        services.clear();
        hostScope.reset();
        videoHost.reset();
        host.reset();
        camera.Camera().Unplug();
        ASSERT_TRUE(Await([&] {
            testbed->Sync();
            return testbed->DeviceNode(camera).empty();
        }));
    }
}

TEST_F(UsbfsTest, ACameraInRecoveryModeHasNoVideoNodeAndGoesThroughLibusb)
{
    CameraProfile profile;
    // The EEPROM built here makes the camera come up as the recovery product, which the testbed
    // gives no video node.
    profile.eeprom = MakeEeprom(0xFFFF, 1, 5, 0);
    auto& camera = Add(profile);
    EXPECT_EQ(testbed->VideoNode(camera), "");

    // With the video driver forced, Match leaves the recovery product out entirely.
    StartVideoDriver(false);
    EXPECT_TRUE(videoHost->Match({kCorvaVendorId, kCameraRecoveryProductId, {}}).empty())
        << "with the video driver forced, it is left out";

    // Started again with its default, the same XU read succeeds, and interface 0 ends up bound to
    // usbfs, showing that libusb served it.
    StartVideoDriver();
    const auto device = UvcDeviceFactory().CreateUvcDevice(kRecoveryCamera);
    ASSERT_TRUE(device);
    Bytes value;
    ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 3, value));
    EXPECT_EQ(camera.Driver(0), "usbfs") << "libusb claimed it";
}

// Walks the video node through a libusb detach while the test holds the node open, through the
// reattach that follows, through the final close, and then through a replug that brings the node
// back and an unplug that ends it.
TEST_F(UsbfsTest, TheVideoNodeGoesWithTheDriverAndStaysAwayWhileAnApplicationHoldsTheOldOne)
{
    auto& camera = Add();
    StartLibusb();
    const std::string first = testbed->VideoNode(camera);
    ASSERT_NE(first, "");
    const auto firstNode = camera.VideoNode();
    const int held = open(first.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    EXPECT_EQ(QueryOn(held), 0);
    // This tells the emulated node that an application holds it, matching the real open above, so
    // that the node keeps the streaming interface bound.
    firstNode->HoldOpen(true);

    {
        // The block ends the device's life at the closing brace, and that is what makes the driver
        // bind the control interface again, which is checked at the next line after the block.
        const auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
        ASSERT_TRUE(device);
        Bytes value;
        ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 3, value));
        EXPECT_EQ(testbed->VideoNode(camera), "") << "detached, the driver's node is gone at once";
        EXPECT_EQ(QueryOn(held), ENODEV);
        EXPECT_EQ(camera.Driver(1), "uvcvideo") << "the open node keeps the streaming interface";
    }
    EXPECT_EQ(camera.DriverAttaches(), 1) << "the driver binds the control interface again";
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
    testbed->Sync();
    EXPECT_EQ(testbed->VideoNode(camera), "") << "but without the streaming interface, no video";

    close(held);
    firstNode->HoldOpen(false);
    EXPECT_EQ(camera.Driver(1), "") << "the last close lets the streaming interface go";
    testbed->Sync();
    EXPECT_EQ(testbed->VideoNode(camera), "") << "nothing probes again until a replug";

    // Only an unplug and a plug make the driver probe again. Settle lets the new node appear
    // before it is looked up.
    camera.Camera().Unplug();
    testbed->Sync();
    camera.Camera().Plug();
    Settle();
    const std::string again = testbed->VideoNode(camera);
    ASSERT_NE(again, "");
    const int reopened = open(again.c_str(), O_RDWR);
    ASSERT_GE(reopened, 0);
    EXPECT_EQ(QueryOn(reopened), 0);
    // No sync follows the unplug, so the ENODEV comes from the node itself and not from the hub
    // noticing the removal.
    camera.Camera().Unplug();
    EXPECT_EQ(QueryOn(reopened), ENODEV) << "an unplug ends the node's ioctls, even before the hub notices";
    close(reopened);
}

// Records each event as "+path" for an arrival and "-path" for a removal, in the order the
// provider delivers them.
struct Recorder final : IPnpEventHandler {
    std::vector<std::string> events;
    void OnDeviceAdded(const std::string& path) override { events.push_back("+" + path); }
    void OnDeviceRemoved(const std::string& path) override { events.push_back("-" + path); }
};

// The camera sits on bus 0x80 behind ports 1 and 2, which gives location 0x80120000. Printed as a
// signed 32-bit number, that is -2146304000. The vendor and product appear as four lowercase hex
// digits.
TEST_F(UsbfsTest, PnpHandlersHearArrivalsAndRemovalsFromTheUdevMonitorOnTheRunLoop)
{
    StartVideoDriver(false);
    MacPnpProvider provider;
    Recorder recorder;
    provider.RegisterDeviceEventHandler(&recorder);

    CameraProfile plugged;
    plugged.bus = 0x80;
    plugged.ports = {1, 2};
    plugged.productId = 0x0012;
    auto& camera = Add(plugged);
    const std::string path = "\\\\?\\LOC_-2146304000&VID_5c0a&PID_0012";
    // The arrival is awaited before the unplug, so the two events can only come in the order that
    // is checked.
    ASSERT_TRUE(Await([&] { return !recorder.events.empty(); }));
    camera.Camera().Unplug();
    ASSERT_TRUE(Await([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"+" + path, "-" + path}));
    provider.UnregisterDeviceEventHandler(&recorder);
}

} // namespace
