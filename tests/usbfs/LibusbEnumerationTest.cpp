/*
 * Checks that cameras reached through the libusb host over usbfs are found with the right ids,
 * locations and strings, and that the UVC layer decodes them as it does through the emulated host.
 * Decode takes no host argument, so it runs against whichever host is installed when it is called.
 * DecodeEmulated installs an EmulatedUsbHost around one VirtualCamera built from the same profile
 * for the length of its call. Each comparison therefore pairs a libusb decode with an emulated
 * one. Tests add their cameras before calling StartLibusb.
 */
#include "emulation/CameraDescriptors.h"
#include "emulation/EmulatedEnvironment.h"
#include "emulation/EmulatedUsbHost.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "usbfs/UsbfsFixture.h"
#include "uvc/QVCUVCInterface.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::test::kCamera;
using corvane::test::kRecoveryCamera;
using corvane::test::UsbfsTest;
using corvane::util::DeviceType;
using corvane::util::UsbId;
using corvane::uvc::QVCUVCInterface;
using corvane::uvc::UvcDeviceFactory;

namespace {

// What one decode yields: the interface's unit tables and two control bitmaps, the strings it
// filled in, and the setup packets the camera recorded meanwhile.
struct Decoded {
    corvane::uvc::ExtensionUnitInfo units;
    std::uint64_t processingUnit = 0;
    std::uint64_t cameraTerminal = 0;
    std::string serial, product;
    std::vector<SetupPacket> requests;
};

// What the UVC layer reads from the camera through the process's USB host.
Decoded Decode(VirtualCamera& model)
{
    Decoded decoded;
    // Cleared first so that requests holds only this decode's traffic; the request lists of two
    // backends could not be compared otherwise.
    model.ClearRequests();
    // Serial and product are written into the Decoded fields passed here; the tests later read
    // them back.
    const auto interface =
        QVCUVCInterface::CreateUVCInterface(kCorvaVendorId, kCameraProductId, decoded.serial, decoded.product);
    EXPECT_TRUE(interface);
    // On failure the unit fields keep their defaults and the EXPECT above reports it, but the
    // requests sent are still collected.
    if (interface) {
        decoded.units = interface->getExtensionUnitInfo();
        decoded.processingUnit = interface->getProcessingUnitControls();
        decoded.cameraTerminal = interface->getCameraTerminalControls();
    }
    for (const auto& request : model.Requests())
        decoded.requests.push_back(request.setup);
    return decoded;
}

// Compares every unit table and both bitmaps, but neither strings nor requests; callers check
// those themselves.
void ExpectSameUnits(const Decoded& a, const Decoded& b)
{
    EXPECT_EQ(a.units.count, b.units.count);
    EXPECT_EQ(a.units.guidBytes, b.units.guidBytes);
    EXPECT_EQ(a.units.guidTexts, b.units.guidTexts);
    EXPECT_EQ(a.units.unitIds, b.units.unitIds);
    EXPECT_EQ(a.units.numControls, b.units.numControls);
    EXPECT_EQ(a.units.controlSizes, b.units.controlSizes);
    EXPECT_EQ(a.units.controls, b.units.controls);
    EXPECT_EQ(a.processingUnit, b.processingUnit);
    EXPECT_EQ(a.cameraTerminal, b.cameraTerminal);
}

Decoded DecodeEmulated(const CameraProfile& profile)
{
    auto emulatedCamera = std::make_shared<VirtualCamera>(profile);
    // The emulated host lives until the function returns, so Decode reaches the emulated camera,
    // not the usbfs one.
    const ScopedHost emulated(
        std::make_shared<EmulatedUsbHost>(std::vector<std::shared_ptr<VirtualCamera>>{emulatedCamera}));
    return Decode(*emulatedCamera);
}

// A default profile moved to the given bus and port path with its own serial; every other field
// keeps its default.
CameraProfile At(std::uint8_t bus, std::vector<std::uint8_t> ports, std::string serial)
{
    CameraProfile profile;
    profile.bus = bus;
    profile.ports = std::move(ports);
    profile.serialNumber = std::move(serial);
    return profile;
}

TEST_F(UsbfsTest, CamerasAreFoundWithTheirIdsLocationsAndStrings)
{
    // Added before the near camera, yet expected second below: enumeration orders cameras by
    // location, not by the order they were added.
    auto far = At(2, {3, 2}, "CV-FAR");
    far.releaseNumber = 0x0207;
    auto& farCamera = Add(far);
    auto& nearCamera = Add(At(1, {2}, "CV-NEAR"));
    auto recovery = At(1, {4}, "CV-RECOVERY");
    // Its EEPROM puts it in recovery, where it enumerates under another product id: it is missing
    // from the product match below, but present in the video-class match.
    recovery.eeprom = MakeEeprom(0xFFFF, 1, 5, 0);
    Add(recovery);
    StartLibusb();

    const auto services = host->Match({kCorvaVendorId, kCameraProductId, {}});
    ASSERT_EQ(services.size(), 2u);
    const auto expectSame = [](const UsbDeviceProperties& found, const UsbDeviceProperties& model) {
        EXPECT_EQ(found.vendorId, model.vendorId);
        EXPECT_EQ(found.productId, model.productId);
        EXPECT_EQ(found.releaseNumber, model.releaseNumber);
        EXPECT_EQ(found.locationId, model.locationId);
    };
    expectSame(services[0]->Properties(), nearCamera.Camera().Properties());
    expectSame(services[1]->Properties(), farCamera.Camera().Properties());
    // The location packs the bus into the top byte and then one nibble per port: bus 1, port 2
    // gives 0x01200000; bus 2, ports 3 then 2 gives 0x02320000.
    EXPECT_EQ(services[0]->Properties().locationId, 0x01200000u);
    EXPECT_EQ(services[1]->Properties().locationId, 0x02320000u);
    EXPECT_EQ(services[1]->Properties().releaseNumber, 0x0207);
    EXPECT_EQ(host->Match({kCorvaVendorId, std::nullopt, kClassVideo}).size(), 3u);
    EXPECT_TRUE(host->Match({kCorvaVendorId, std::nullopt, kClassAudio}).empty());

    const UvcDeviceFactory factory;
    EXPECT_TRUE(factory.DetectMultipleDevice(kCamera, DeviceType::Uvc, 1));
    EXPECT_FALSE(factory.DetectMultipleDevice(kCamera, DeviceType::Uvc, 2));

    const auto camera = factory.CreateUvcDevice(kCamera);
    ASSERT_TRUE(camera);
    // The device path is the camera's serial number, and the first camera by location is taken.
    EXPECT_EQ(camera->GetDevicePath(), "CV-NEAR") << "the first camera by location";
    EXPECT_EQ(camera->GetFriendlyName(), "Corva Camera");
    const auto inRecovery = factory.CreateUvcDevice(kRecoveryCamera);
    ASSERT_TRUE(inRecovery);
    EXPECT_EQ(inRecovery->GetDevicePath(), "CV-RECOVERY");
    EXPECT_EQ(inRecovery->GetFriendlyName(), "") << "a camera in recovery names no product";
}

TEST_F(UsbfsTest, DescriptorsDecodeAsThroughTheEmulatedBackendWithTheSameRequests)
{
    auto& camera = Add();
    StartLibusb();
    const Decoded viaLibusb = Decode(camera.Camera());
    // A default profile, matching the Add() above, so both decodes describe the same camera.
    const Decoded viaEmulation = DecodeEmulated(CameraProfile());

    ASSERT_EQ(viaLibusb.units.count, 4);
    for (std::size_t i = 0; i < kExtensionUnits.size(); ++i) {
        EXPECT_EQ(viaLibusb.units.unitIds[i], kExtensionUnits[i].unitId);
        EXPECT_STREQ(viaLibusb.units.guidTexts[i].data(), kExtensionUnits[i].guid);
    }
    // The top bits of each bitmap, from bit 40 up, carry the unit id.
    EXPECT_EQ(viaLibusb.processingUnit >> 40, kProcessingUnitId);
    EXPECT_EQ(viaLibusb.cameraTerminal >> 40, kCameraTerminalId);
    EXPECT_EQ(viaLibusb.serial, "CV0000000001");
    EXPECT_EQ(viaLibusb.product, "Corva Camera");

    ExpectSameUnits(viaLibusb, viaEmulation);
    EXPECT_EQ(viaLibusb.requests, viaEmulation.requests) << "the camera sees the same standard requests";
}

TEST_F(UsbfsTest, AConfigurationLongerThanOneLibusbTransferDecodesWithAllItsUnitsOnBothBackends)
{
    const auto profile = LoadProfile(*ResolveProfile("many-formats")).at(0);
    const std::size_t length = ConfigurationLength(profile.streaming);
    ASSERT_GT(length, 6u * 1024);
    auto& camera = Add(profile);
    StartLibusb();
    const Decoded viaLibusb = Decode(camera.Camera());
    const Decoded viaEmulation = DecodeEmulated(profile);

    ASSERT_EQ(viaLibusb.units.count, 4);
    for (std::size_t i = 0; i < kExtensionUnits.size(); ++i)
        EXPECT_STREQ(viaLibusb.units.guidTexts[i].data(), kExtensionUnits[i].guid);
    ExpectSameUnits(viaLibusb, viaEmulation);
    // libusb carries at most 4096 bytes: the whole configuration came from
    // the kernel's copy, the camera answering the header only.
    const auto configurationReads = [](const Decoded& decoded) {
        std::vector<std::uint16_t> lengths;
        for (const auto& setup : decoded.requests) {
            // The descriptor type sits in the high byte of wValue; the low byte holds the index,
            // so any configuration index counts.
            if (setup.bRequest == kRequestGetDescriptor && setup.wValue >> 8 == kDescriptorConfiguration)
                lengths.push_back(setup.wLength);
        }
        return lengths;
    };
    EXPECT_EQ(configurationReads(viaLibusb), (std::vector<std::uint16_t>{4}));
    // The emulated host reads the header and then the full length it announces, so it sends two
    // reads to libusb's one.
    EXPECT_EQ(configurationReads(viaEmulation), (std::vector<std::uint16_t>{4, static_cast<std::uint16_t>(length)}));
    EXPECT_TRUE(UvcDeviceFactory().CreateUvcDevice(kCamera)) << "and the camera is used as any other";
}

} // namespace
