// The usbfs side of the harness as libusb uses it beyond the backend's own
// calls: claiming with the automatic driver detach.
#include "product/UsbIds.h"
#include "usbfs/UsbfsFixture.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>

using namespace corvane::platform::usb;
using namespace corvane::product;
using corvane::test::UsbfsTest;

namespace {

// Automatic detach is turned on before any claim, so the claim itself must let uvcvideo go. The
// harness then counts one driver detach and one attach on interface 0, and sees a successful
// USBDEVFS_DISCONNECT_CLAIM among the recorded ioctls.
TEST_F(UsbfsTest, AutomaticDetachClaimsWithTheDriverLetGoAndAttachesItAtRelease)
{
    auto& camera = Add();
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), LIBUSB_SUCCESS);
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, kCorvaVendorId, kCameraProductId);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libusb_set_auto_detach_kernel_driver(handle, 1), LIBUSB_SUCCESS);

    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(camera.Driver(0), "usbfs");
    EXPECT_EQ(camera.DriverDetaches(), 1);
    const auto ioctls = camera.Ioctls();
    EXPECT_TRUE(std::any_of(ioctls.begin(), ioctls.end(), [](const auto& ioctl) {
        return ioctl.request == USBDEVFS_DISCONNECT_CLAIM && ioctl.error == 0;
    }));
    // The camera has no interface 7, so this claim fails with an invalid-parameter error.
    EXPECT_EQ(libusb_claim_interface(handle, 7), LIBUSB_ERROR_INVALID_PARAM) << "no such interface";

    // Under automatic detach, releasing the interface has libusb reconnect the kernel driver.
    // Interface 0 goes back to uvcvideo, and the attach count reaches one.
    EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
    EXPECT_EQ(camera.DriverAttaches(), 1);
    libusb_close(handle);
    libusb_exit(context);
}

} // namespace
