#include "platform/runloop/RunLoop.h"
#include "product/UsbIds.h"
#include "platform/usb/libusb/KernelDescriptors.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "platform/usb/libusb/LibusbStatus.h"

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
    for (const auto& c : {Case{LIBUSB_SUCCESS, kUsbSuccess}, Case{5, kUsbSuccess},
                          Case{LIBUSB_ERROR_PIPE, kUsbPipeStalled}, Case{LIBUSB_ERROR_NO_DEVICE, kUsbNoDevice},
                          Case{LIBUSB_ERROR_TIMEOUT, kUsbTimeout}, Case{LIBUSB_ERROR_ACCESS, kUsbNotPermitted},
                          Case{LIBUSB_ERROR_BUSY, kUsbBusy}, Case{LIBUSB_ERROR_IO, kUsbIoError},
                          Case{LIBUSB_ERROR_OTHER, kUsbError}}) {
        EXPECT_EQ(libusb::StatusFromLibusb(c.error), c.status) << c.error;
        if (c.error < 0) {
            EXPECT_LT(static_cast<std::int32_t>(c.status), 0);
        }
    }
}

TEST(KernelDescriptors, AConfigurationIsCutFromTheKernelsCopyByItsTotalLength)
{
    using Bytes = std::vector<std::uint8_t>;
    Bytes device(18, 0);
    device[17] = 2;
    const Bytes first{9, 2, 12, 0, 1, 1, 0, 0x80, 50, 3, 0xAA, 0xBB};
    const Bytes second{9, 2, 9, 0, 1, 2, 0, 0x80, 50};
    Bytes copy = device;
    copy.insert(copy.end(), first.begin(), first.end());
    copy.insert(copy.end(), second.begin(), second.end());
    EXPECT_EQ(libusb::ConfigurationFromKernelCopy(copy, 0), first);
    EXPECT_EQ(libusb::ConfigurationFromKernelCopy(copy, 1), second);
    EXPECT_FALSE(libusb::ConfigurationFromKernelCopy(copy, 2)) << "only two configurations";
    EXPECT_FALSE(libusb::ConfigurationFromKernelCopy(Bytes(copy.begin(), copy.end() - 1), 1)) << "cut short";
    EXPECT_FALSE(libusb::ConfigurationFromKernelCopy(Bytes(copy.begin(), copy.begin() + 10), 0));

    EXPECT_EQ(libusb::SysfsName(1, std::array<std::uint8_t, 2>{3, 2}), "1-3.2");
    EXPECT_EQ(libusb::SysfsName(2, {}), "usb2");
}
