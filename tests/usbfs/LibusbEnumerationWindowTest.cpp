// A camera opened while the kernel is still enumerating it, as the tasks do
// when a camera comes back from its reboot: no configuration yet, its
// interfaces without a driver, uvcvideo binding meanwhile.
#include "platform/usb/UsbStatus.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "usbfs/UsbfsFixture.h"
#include "util/guid.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>

using namespace corvane::platform::usb;
using namespace corvane::product;
using corvane::test::EnumerationStage;
using corvane::test::kCamera;
using corvane::test::kDeviceInfo;
using corvane::test::UsbfsCamera;
using corvane::test::UsbfsIoctl;
using corvane::test::UsbfsTest;
using corvane::util::guid;
using corvane::util::UsbId;
using corvane::uvc::UvcDeviceFactory;

namespace {

class EnumerationWindowTest : public UsbfsTest {
protected:
    // A camera that comes back onto the bus and stays unconfigured until
    // the test advances it.
    UsbfsCamera& Returning()
    {
        auto& camera = Add();
        StartLibusb();
        testbed->SetEnumerationPace(std::nullopt);
        camera.Camera().Unplug();
        camera.Camera().Plug();
        testbed->Sync();
        EXPECT_EQ(camera.Stage(), EnumerationStage::Unconfigured);
        EXPECT_TRUE(Await([&] { return host->Match({kCorvaVendorId, kCameraProductId, {}}).size() == 1; }));
        camera.ClearIoctls();
        return camera;
    }

    static int Count(const std::vector<UsbfsIoctl>& ioctls, unsigned long request, int error)
    {
        return static_cast<int>(std::count_if(ioctls.begin(), ioctls.end(), [&](const UsbfsIoctl& ioctl) {
            return ioctl.request == request && ioctl.error == error;
        }));
    }

    static bool VersionReads(corvane::uvc::IUvcDevice& device)
    {
        std::vector<std::uint8_t> version;
        return device.GetXuControl(kDeviceInfo, 1, version) && version.size() == 4;
    }
};

TEST_F(EnumerationWindowTest, ACameraOpenedAtEachStageIsRefusedClearlyOrUsedAndGivenBackToItsDriver)
{
    auto& camera = Returning();

    // Not configured: nothing to claim, and nothing is sent on its behalf.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(UvcDeviceFactory().CreateUvcDevice(kCamera));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not set up yet (no configuration)"), std::string::npos);
    EXPECT_EQ(Count(camera.Ioctls(), USBDEVFS_CLAIMINTERFACE, 0) + Count(camera.Ioctls(), USBDEVFS_SUBMITURB, 0), 0);

    // Configured, no driver yet: claimed as it is. uvcvideo, arriving
    // meanwhile, cannot bind to an interface usbfs holds.
    testbed->Advance(camera, EnumerationStage::Configured);
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    EXPECT_EQ(camera.Driver(0), "usbfs");
    testbed->Advance(camera, EnumerationStage::Bound);
    EXPECT_EQ(camera.Driver(0), "usbfs");
    EXPECT_EQ(camera.Driver(1), "") << "uvcvideo never probed, so it took no streaming interface";
    EXPECT_TRUE(VersionReads(*device));
    EXPECT_EQ(camera.DriverDetaches(), 0);

    // At close the interface is offered to the drivers: uvcvideo binds
    // (the kernel answers 1), the streaming interface with it.
    device.reset();
    EXPECT_EQ(camera.DriverAttaches(), 1);
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
    EXPECT_EQ(camera.Driver(1), "uvcvideo");

    // Bound: detached and claimed, as usual.
    device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    EXPECT_TRUE(VersionReads(*device));
    device.reset();
    EXPECT_EQ(camera.DriverDetaches(), 1);
    EXPECT_EQ(camera.DriverAttaches(), 2);

    const auto ioctls = camera.Ioctls();
    EXPECT_FALSE(std::any_of(ioctls.begin(), ioctls.end(), [](const auto& ioctl) { return ioctl.error == EBUSY; }))
        << "no run of busy errors";
}

TEST_F(EnumerationWindowTest, AClaimRefusedBecauseUvcvideoBoundMeanwhileIsRetriedOnceAfterADetach)
{
    auto& camera = Returning();
    testbed->Advance(camera, EnumerationStage::Configured);
    // uvcvideo binds right after the backend found no driver.
    std::atomic<bool> bound{false};
    camera.AfterIoctl([&](const UsbfsIoctl& ioctl) {
        if (ioctl.request == USBDEVFS_GETDRIVER && !bound.exchange(true))
            camera.Advance(EnumerationStage::Bound);
    });

    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    EXPECT_TRUE(VersionReads(*device));
    const auto ioctls = camera.Ioctls();
    EXPECT_EQ(Count(ioctls, USBDEVFS_CLAIMINTERFACE, EBUSY), 1);
    EXPECT_EQ(Count(ioctls, USBDEVFS_CLAIMINTERFACE, 0), 1);
    EXPECT_EQ(camera.DriverDetaches(), 1);
    EXPECT_EQ(camera.Driver(0), "usbfs");
    device.reset();
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
}

TEST_F(EnumerationWindowTest, AFailedClaimIsNotTriedAgainDuringTheOpenAndNoRequestIsSent)
{
    auto& camera = Add();
    StartLibusb();
    // Another program holds the interface through usbfs.
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), LIBUSB_SUCCESS);
    libusb_device_handle* other = libusb_open_device_with_vid_pid(context, kCorvaVendorId, kCameraProductId);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(libusb_set_auto_detach_kernel_driver(other, 1), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_claim_interface(other, 0), LIBUSB_SUCCESS);
    camera.ClearIoctls();
    camera.Camera().ClearRequests();

    testing::internal::CaptureStderr();
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device) << "the camera opens; its control interface does not";
    std::vector<std::uint8_t> version;
    EXPECT_FALSE(device->GetXuControl(kDeviceInfo, 1, version));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is held by another program"), std::string::npos);
    const auto ioctls = camera.Ioctls();
    EXPECT_EQ(Count(ioctls, USBDEVFS_CLAIMINTERFACE, EBUSY), 2) << "one claim and one retry, for the whole open";
    for (const auto& request : camera.Camera().Requests())
        EXPECT_NE(request.setup.bmRequestType & 0x60, 0x20) << "no class request reached the camera";

    device.reset();
    EXPECT_EQ(camera.Driver(0), "usbfs") << "the other program keeps it";
    libusb_release_interface(other, 0);
    libusb_close(other);
    libusb_exit(context);
}

} // namespace
