/*
 * Checks the libusb backend when no camera matches: Match finds nothing, and a subscription counts
 * no event once pending callbacks have run. It also checks that StatusFromLibusb maps libusb
 * return codes to platform statuses, with a positive count treated as success and every negative
 * error giving a negative status. Finally it checks that SysfsName forms the kernel's device name
 * from a bus number and a port path.
 */
#include "platform/usb/libusb/LibusbHost.h"
#include "platform/runloop/RunLoop.h"
#include "platform/usb/libusb/LibusbStatus.h"
#include "platform/usb/libusb/SysfsName.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <array>
#include <vector>

using namespace corvane::platform::usb;
using namespace corvane::product;

TEST(LibusbHost, RunsWithoutACameraAttached)
{
    libusb::LibusbHost host;
    EXPECT_TRUE(host.Match({kCorvaVendorId, kCameraProductId, {}}).empty());
    EXPECT_TRUE(host.Match({kCorvaVendorId, std::nullopt, kClassVideo}).empty());
    int events = 0;
    auto subscription = host.Subscribe(kCorvaVendorId, [&](UsbEvent, const UsbDeviceProperties&) { ++events; });
    // Draining this thread's loop lets any event delivered through it be counted before the check.
    corvane::platform::RunLoop::Current()->RunPending();
    subscription.reset();
    EXPECT_EQ(events, 0);
}

TEST(LibusbStatus, EveryErrorMapsToANegativePlatformStatus)
{
    struct Case {
        int error;
        UsbStatus status;
    };
    // 5 stands for a positive return such as a transferred byte count and maps to success. Only
    // negative codes must give a negative status.
    for (const auto& c :
         {Case{LIBUSB_SUCCESS, kUsbSuccess}, Case{5, kUsbSuccess}, Case{LIBUSB_ERROR_PIPE, kUsbPipeStalled},
          Case{LIBUSB_ERROR_NO_DEVICE, kUsbNoDevice}, Case{LIBUSB_ERROR_TIMEOUT, kUsbTimeout},
          Case{LIBUSB_ERROR_ACCESS, kUsbNotPermitted}, Case{LIBUSB_ERROR_BUSY, kUsbBusy},
          Case{LIBUSB_ERROR_IO, kUsbIoError}, Case{LIBUSB_ERROR_OTHER, kUsbError}}) {
        EXPECT_EQ(libusb::StatusFromLibusb(c.error), c.status) << c.error;
        if (c.error < 0) {
            EXPECT_LT(static_cast<std::int32_t>(c.status), 0);
        }
    }
}

TEST(SysfsName, NamesARootHubOrAPortPath)
{
    // Bus 1 with ports 3 then 2 becomes "1-3.2". An empty port path names the root hub of bus 2,
    // "usb2".
    EXPECT_EQ(libusb::SysfsName(1, std::array<std::uint8_t, 2>{3, 2}), "1-3.2");
    EXPECT_EQ(libusb::SysfsName(2, {}), "usb2");
}
