// A camera's descriptors answered from the kernel's copy, as both real
// backends read them.
#include "platform/usb/CachedDescriptors.h"

#include "emulation/CameraDescriptors.h"
#include "platform/usb/UsbStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace corvane::platform::usb;

namespace {

// What sysfs holds for a camera: the device descriptor, then its one
// configuration, here with many formats (longer than a control transfer may be).
CachedDescriptors Camera(const corvane::emulation::StreamingFormats& streaming, std::uint8_t active = 1)
{
    // The raw copy is the device descriptor followed directly by the configuration descriptor. The
    // strings and the active configuration value are passed beside it.
    auto raw = corvane::emulation::DeviceDescriptor({0x1234, 0x5678, 0x0110, true, true});
    const auto configuration = corvane::emulation::ConfigurationDescriptor(streaming);
    raw.insert(raw.end(), configuration.begin(), configuration.end());
    // The three strings answer the string requests. `active` is the configuration value currently
    // set; 0 means unconfigured, as a later test shows.
    return CachedDescriptors(std::move(raw), {"Corva", "Corva Camera \u00e9", "SN-0042"}, active);
}

DeviceRequest GetDescriptor(std::uint8_t type, std::uint8_t index, std::vector<std::uint8_t>& into)
{
    DeviceRequest request;
    request.bmRequestType = kRequestStandardDeviceIn;
    request.bRequest = kRequestGetDescriptor;
    // wValue holds the descriptor type in its high byte and the index in its low byte, as in a
    // standard GET_DESCRIPTOR request. wLength is the buffer's size, so an answer is cut to fit
    // it.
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
    // The configuration is made larger than 4096 bytes so that a full answer proves no control
    // transfer limit is applied.
    ASSERT_GT(configuration.size(), 4096u);
    const auto cached = Camera(many);

    // 65535 is the largest value the 16-bit wLength can hold.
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
    // Bytes 2 and 3 of a configuration descriptor are wTotalLength, little endian, so the 9-byte
    // header read already gives the full size.
    EXPECT_EQ(header[2] | header[3] << 8, static_cast<int>(configuration.size()));

    // No second configuration, no string 9: the camera would stall.
    request = GetDescriptor(kDescriptorConfiguration, 1, whole);
    EXPECT_EQ(cached.Answer(request), kUsbPipeStalled);
    request = GetDescriptor(kDescriptorString, 9, whole);
    EXPECT_EQ(cached.Answer(request), kUsbPipeStalled);

    DeviceRequest setConfiguration;
    setConfiguration.bRequest = kRequestSetConfiguration;
    // A request that does not read a descriptor is not answered from the copy.
    EXPECT_EQ(cached.Answer(setConfiguration), kUsbUnsupported);

    EXPECT_EQ(cached.FindInterfaces(kClassVideo, kSubclassVideoControl),
              std::vector<std::uint8_t>{corvane::emulation::kVideoControlInterface});
    // Without a subclass every video interface matches, two here, where the control subclass
    // matched only one.
    EXPECT_EQ(cached.FindInterfaces(kClassVideo).size(), 2u);
    EXPECT_TRUE(cached.FindInterfaces(kClassAudio).empty());
}

TEST(CachedDescriptors, NamesTheStringsOfTheDeviceDescriptor)
{
    const auto cached = Camera({});
    // Reader wraps the cache as an IUsbDevice, so ReadDeviceStrings reads the strings through
    // ordinary device requests. It keeps a reference, so `cached` must outlive it.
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
    // The product name holds a non-ASCII character, so its encoding must come through the string
    // descriptor intact.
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
    // Bytes 8 and 9 of a device descriptor are idVendor, little endian, here 0x1234.
    EXPECT_EQ(device[8] | device[9] << 8, 0x1234);
    // bConfigurationValue 0 matches no configuration; the first is described.
    EXPECT_EQ(cached.FindInterfaces(kClassVideo, kSubclassVideoControl).size(), 1u);
}

TEST(CachedDescriptors, EachConfigurationIsCutFromTheCopyByItsTotalLength)
{
    using Bytes = std::vector<std::uint8_t>;
    // An 18-byte device descriptor whose last byte, bNumConfigurations, is 2.
    Bytes copy(18, 0);
    copy[17] = 2;
    // Each configuration says its own length in bytes 2 and 3. The first is a 9-byte header plus
    // three more bytes and says 12. The second is a bare header and says 9. So configuration 0 is
    // cut from offset 18 to 30, and configuration 1 from 30 to 39.
    const Bytes first{9, 2, 12, 0, 1, 1, 0, 0x80, 50, 3, 0xAA, 0xBB};
    const Bytes second{9, 2, 9, 0, 1, 2, 0, 0x80, 50};
    copy.insert(copy.end(), first.begin(), first.end());
    copy.insert(copy.end(), second.begin(), second.end());
    auto read = [](const Bytes& raw, std::uint8_t index) -> std::optional<Bytes> {
        Bytes into(64);
        auto request = GetDescriptor(kDescriptorConfiguration, index, into);
        // Any status other than success becomes nullopt. On success the buffer is trimmed to the
        // wLenDone bytes written.
        if (CachedDescriptors(raw, {}, 1).Answer(request) != kUsbSuccess)
            return std::nullopt;
        into.resize(request.wLenDone);
        return into;
    };

    EXPECT_EQ(read(copy, 0), first);
    EXPECT_EQ(read(copy, 1), second);
    EXPECT_FALSE(read(copy, 2)) << "only two configurations";
    // This copy ends 11 bytes into the first configuration, one byte short of its declared 12, and
    // the answer is just the 11 bytes present.
    EXPECT_EQ(read(Bytes(copy.begin(), copy.begin() + 18 + 11), 0), Bytes(first.begin(), first.end() - 1))
        << "cut short: what the copy holds";
    // 24 bytes leave only 6 after the device descriptor, fewer than a configuration header's 9, so
    // the read is refused.
    EXPECT_FALSE(read(Bytes(copy.begin(), copy.begin() + 24), 0)) << "shorter than a configuration's header";
}
