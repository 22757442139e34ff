/*
 * Checks two pure helpers of the uvcvideo backend against literal tables, with no device involved.
 * The first parses a uevent's product, bus and path strings into USB device properties. The second
 * maps errno values from driver calls to the statuses the libusb path reports. Each case compares
 * the fields one by one, so a wrong field is named on its own.
 */
#include "platform/usb/uvcvideo/UdevCameras.h"
#include "platform/usb/uvcvideo/VideoNode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace corvane::platform::usb;

TEST(UdevCameras, PropertiesOfAUeventComeFromItsPropertiesAlone)
{
    struct Case {
        const char* product;
        const char* bus;
        const char* path;
        std::optional<UsbDeviceProperties> expected;
    };
    // Product text is three hex fields: "1234/5678/110" gives vendor 0x1234, product 0x5678 and
    // release 0x0110. The location puts the bus in the top byte and then one nibble per port, so
    // bus 3 at "3-2.1" gives 0x03210000 and bus 1 at "1-4" gives 0x01400000. Two fields, a
    // five-digit vendor, a bus that is not a number, or a null product each give no properties.
    const Case cases[] = {
        {"1234/5678/110", "3", "/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2.1",
         UsbDeviceProperties{0x1234, 0x5678, 0x0110, 0x03210000}},
        {"abcd/1/0", "1", "/devices/platform/usb1/1-4", UsbDeviceProperties{0xabcd, 0x0001, 0, 0x01400000}},
        {"1234/5678", "1", "/devices/usb1/1-4", std::nullopt},
        {"12345/1/1", "1", "/devices/usb1/1-4", std::nullopt},
        {"1234/5678/1", "x", "/devices/usb1/1-4", std::nullopt},
        {nullptr, "1", "/devices/usb1/1-4", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto properties = uvcvideo::PropertiesFromUevent(c.product, c.bus, c.path);
        // ASSERT stops the case before c.expected is dereferenced on a mismatch; a null product is
        // printed as "null" because streaming a null char pointer is undefined.
        ASSERT_EQ(properties.has_value(), c.expected.has_value()) << (c.product ? c.product : "null");
        if (properties) {
            EXPECT_EQ(properties->vendorId, c.expected->vendorId);
            EXPECT_EQ(properties->productId, c.expected->productId);
            EXPECT_EQ(properties->releaseNumber, c.expected->releaseNumber);
            // The path is printed because the location id is derived from it alone.
            EXPECT_EQ(properties->locationId, c.expected->locationId) << c.path;
        }
    }
}

TEST(VideoNode, DriverErrorsMapToTheStatusesOfTheLibusbPath)
{
    // A stall, whatever reason the driver then read from the camera.
    for (int error : {EPIPE, EBUSY, EILSEQ, EREMOTE, ERANGE, EIO, EINVAL})
        EXPECT_EQ(uvcvideo::StatusFromErrno(error), kUsbPipeStalled) << std::strerror(error);
    // A lost device, a timeout and a refused access each get a status of their own rather than the
    // stall status.
    EXPECT_EQ(uvcvideo::StatusFromErrno(ENODEV), kUsbNoDevice);
    EXPECT_EQ(uvcvideo::StatusFromErrno(ETIMEDOUT), kUsbTimeout);
    EXPECT_EQ(uvcvideo::StatusFromErrno(EACCES), kUsbNotPermitted);
    EXPECT_EQ(uvcvideo::StatusFromErrno(0), kUsbSuccess);
    // An errno outside the listed ones, here EXDEV, falls back to the generic kUsbError.
    EXPECT_EQ(uvcvideo::StatusFromErrno(EXDEV), kUsbError);
    // For these errno values the result counts as not passed through, whatever status they map to;
    // the stalled EPIPE result below counts as passed through.
    for (int error : {ENOENT, EBADRQC, ENOBUFS, ENOTTY})
        EXPECT_TRUE((uvcvideo::QueryResult{uvcvideo::StatusFromErrno(error), error}.NotPassedThrough()));
    EXPECT_FALSE((uvcvideo::QueryResult{kUsbPipeStalled, EPIPE}.NotPassedThrough()));
}
