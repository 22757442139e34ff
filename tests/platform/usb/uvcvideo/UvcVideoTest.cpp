#include "emulation/CameraDescriptors.h"
#include "platform/usb/uvcvideo/CachedDescriptors.h"
#include "platform/usb/uvcvideo/UdevCameras.h"
#include "platform/usb/uvcvideo/VideoNode.h"
#include "platform/usb/UsbStrings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace corvane::platform::usb;
using uvcvideo::CachedDescriptors;

namespace {

// What sysfs holds for a camera: the device descriptor, then its one
// configuration, here with many formats (longer than a control transfer may be).
CachedDescriptors Camera(const corvane::emulation::StreamingFormats& streaming, std::uint8_t active = 1)
{
    auto raw = corvane::emulation::DeviceDescriptor({0x1234, 0x5678, 0x0110, true, true});
    const auto configuration = corvane::emulation::ConfigurationDescriptor(streaming);
    raw.insert(raw.end(), configuration.begin(), configuration.end());
    return CachedDescriptors(std::move(raw), {"Corva", "Corva Camera \u00e9", "SN-0042"}, active);
}

DeviceRequest GetDescriptor(std::uint8_t type, std::uint8_t index, std::vector<std::uint8_t>& into)
{
    DeviceRequest request;
    request.bmRequestType = kRequestStandardDeviceIn;
    request.bRequest = kRequestGetDescriptor;
    request.wValue = static_cast<std::uint16_t>(type << 8 | index);
    request.wLength = static_cast<std::uint16_t>(into.size());
    request.pData = into.data();
    return request;
}

} // namespace

TEST(CachedDescriptors, AnswersAsTheCameraWouldWithoutALengthLimit)
{
    const corvane::emulation::StreamingFormats many{12, 20};
    const auto configuration = corvane::emulation::ConfigurationDescriptor(many);
    ASSERT_GT(configuration.size(), 4096u);
    const auto cached = Camera(many);

    std::vector<std::uint8_t> whole(65535);
    auto request = GetDescriptor(kDescriptorConfiguration, 0, whole);
    ASSERT_EQ(cached.Answer(request), kUsbSuccess);
    ASSERT_EQ(request.wLenDone, configuration.size());
    EXPECT_TRUE(std::equal(configuration.begin(), configuration.end(), whole.begin()));

    // A header read gets the first bytes only.
    std::vector<std::uint8_t> header(9);
    request = GetDescriptor(kDescriptorConfiguration, 0, header);
    ASSERT_EQ(cached.Answer(request), kUsbSuccess);
    EXPECT_EQ(request.wLenDone, 9u);
    EXPECT_EQ(header[2] | header[3] << 8, static_cast<int>(configuration.size()));

    // No second configuration, no string 9: the camera would stall.
    request = GetDescriptor(kDescriptorConfiguration, 1, whole);
    EXPECT_EQ(cached.Answer(request), kUsbPipeStalled);
    request = GetDescriptor(kDescriptorString, 9, whole);
    EXPECT_EQ(cached.Answer(request), kUsbPipeStalled);

    DeviceRequest setConfiguration;
    setConfiguration.bRequest = kRequestSetConfiguration;
    EXPECT_EQ(cached.Answer(setConfiguration), kUsbUnsupported);

    EXPECT_EQ(cached.FindInterfaces(kClassVideo, kSubclassVideoControl),
              std::vector<std::uint8_t>{corvane::emulation::kVideoControlInterface});
    EXPECT_EQ(cached.FindInterfaces(kClassVideo).size(), 2u);
    EXPECT_TRUE(cached.FindInterfaces(kClassAudio).empty());
}

TEST(CachedDescriptors, NamesTheStringsOfTheDeviceDescriptor)
{
    const auto cached = Camera({});
    class Reader final : public IUsbDevice {
    public:
        explicit Reader(const CachedDescriptors& cached) : cached_(cached) {}
        const UsbDeviceProperties& Properties() const override { return properties_; }
        UsbStatus DeviceRequest(corvane::platform::usb::DeviceRequest& request) override
        {
            return cached_.Answer(request);
        }
        std::vector<std::uint8_t> FindInterfaces(std::uint8_t, std::uint8_t) override { return {}; }
        UsbStatus CreateInterface(std::uint8_t, std::unique_ptr<IUsbInterface>&) override { return kUsbUnsupported; }

    private:
        const CachedDescriptors& cached_;
        UsbDeviceProperties properties_;
    } reader(cached);
    const auto strings = ReadDeviceStrings(reader);
    EXPECT_EQ(strings.serialNumber, "SN-0042");
    EXPECT_EQ(strings.productName, "Corva Camera \u00e9");
}

TEST(CachedDescriptors, AnUnconfiguredCameraIsDescribedByItsFirstConfiguration)
{
    const auto cached = Camera({}, 0);
    std::vector<std::uint8_t> device(18);
    auto request = GetDescriptor(kDescriptorDevice, 0, device);
    ASSERT_EQ(cached.Answer(request), kUsbSuccess);
    EXPECT_EQ(device[8] | device[9] << 8, 0x1234);
    // bConfigurationValue 0 matches no configuration; the first is described.
    EXPECT_EQ(cached.FindInterfaces(kClassVideo, kSubclassVideoControl).size(), 1u);
}

TEST(UdevCameras, PropertiesOfAUeventComeFromItsPropertiesAlone)
{
    struct Case {
        const char* product;
        const char* bus;
        const char* path;
        std::optional<UsbDeviceProperties> expected;
    };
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
        ASSERT_EQ(properties.has_value(), c.expected.has_value()) << (c.product ? c.product : "null");
        if (properties) {
            EXPECT_EQ(properties->vendorId, c.expected->vendorId);
            EXPECT_EQ(properties->productId, c.expected->productId);
            EXPECT_EQ(properties->releaseNumber, c.expected->releaseNumber);
            EXPECT_EQ(properties->locationId, c.expected->locationId) << c.path;
        }
    }
}

TEST(VideoNode, DriverErrorsMapToTheStatusesOfTheLibusbPath)
{
    // A stall, whatever reason the driver then read from the camera.
    for (int error : {EPIPE, EBUSY, EILSEQ, EREMOTE, ERANGE, EIO, EINVAL})
        EXPECT_EQ(uvcvideo::StatusFromErrno(error), kUsbPipeStalled) << std::strerror(error);
    EXPECT_EQ(uvcvideo::StatusFromErrno(ENODEV), kUsbNoDevice);
    EXPECT_EQ(uvcvideo::StatusFromErrno(ETIMEDOUT), kUsbTimeout);
    EXPECT_EQ(uvcvideo::StatusFromErrno(EACCES), kUsbNotPermitted);
    EXPECT_EQ(uvcvideo::StatusFromErrno(0), kUsbSuccess);
    EXPECT_EQ(uvcvideo::StatusFromErrno(EXDEV), kUsbError);
    for (int error : {ENOENT, EBADRQC, ENOBUFS, ENOTTY})
        EXPECT_TRUE((uvcvideo::QueryResult{uvcvideo::StatusFromErrno(error), error}.NotPassedThrough()));
    EXPECT_FALSE((uvcvideo::QueryResult{kUsbPipeStalled, EPIPE}.NotPassedThrough()));
}
