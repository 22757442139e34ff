/*
 * Exercises the UVC device layer against an emulated USB host. A fixture installs a virtual clock
 * and a host of virtual cameras. Each test opens a device through UvcDeviceFactory and checks the
 * setup packets the camera received: reads must arrive as a UVC GET_LEN followed by GET_CUR,
 * writes as one SET_CUR, and failures come back as the USB status code. A counting host wraps the
 * emulated one to check that opened devices are released. A last test pushes the bundled firmware
 * image through the extension units and reads the new version back.
 */
#include "emulation/CameraDescriptors.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/bundle/Bundle.h"
#include "platform/clock/Clock.h"
#include "platform/usb/UsbHost.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "uvc/MacUvcDevice.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::util::DeviceType;
using corvane::util::guid;
using corvane::uvc::IUvcDevice;
using corvane::uvc::UvcDeviceFactory;
using Bytes = std::vector<std::uint8_t>;

namespace {

using corvane::test::kAitCustom;
using corvane::test::kCamera;
using corvane::test::kDeviceInfo;
using corvane::test::kPeripheral;
using corvane::test::kTestDebug;

// Each test starts with one default camera attached; Attach replaces the whole set, and
// ClassRequests and Open clear the camera's request log so assertions see only the traffic of the
// call under test.
class UvcDeviceTest : public ::testing::Test {
protected:
    std::shared_ptr<corvane::platform::VirtualClock> clock = std::make_shared<corvane::platform::VirtualClock>();
    // Built from clock, so it must stay declared after it: members are initialised in declaration
    // order.
    corvane::platform::ScopedClock clockScope{clock};
    std::shared_ptr<EmulatedUsbHost> host;
    std::unique_ptr<ScopedHost> hostScope;

    void Attach(std::vector<CameraProfile> profiles)
    {
        std::vector<std::shared_ptr<VirtualCamera>> cameras;
        for (auto& profile : profiles)
            cameras.push_back(std::make_shared<VirtualCamera>(std::move(profile)));
        // The old scope is released before the new host is made, so no more than one ScopedHost is
        // alive at a time.
        hostScope.reset();
        host = std::make_shared<EmulatedUsbHost>(std::move(cameras));
        hostScope = std::make_unique<ScopedHost>(host);
    }

    void SetUp() override { Attach({CameraProfile()}); }

    // Only valid while at least one camera is attached; tests that attach none must not call it.
    VirtualCamera& Camera() { return *host->Cameras()[0]; }

    // The class requests the camera received since the last call.
    std::vector<ReceivedRequest> ClassRequests()
    {
        std::vector<ReceivedRequest> requests;
        for (auto& request : Camera().Requests()) {
            // Bits 5 and 6 of bmRequestType give the request type, and 0x20 in them marks a class
            // request, so standard descriptor reads are skipped.
            if ((request.setup.bmRequestType & 0x60) == 0x20)
                requests.push_back(request);
        }
        Camera().ClearRequests();
        return requests;
    }

    std::unique_ptr<IUvcDevice> Open()
    {
        // Opening already sends descriptor reads; clearing afterwards keeps them out of each
        // test's counts.
        auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
        Camera().ClearRequests();
        return device;
    }
};

TEST_F(UvcDeviceTest, OpensTheCameraWithItsSerialNumberAndName)
{
    auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetDevicePath(), "CV0000000001");
    EXPECT_EQ(device->GetFriendlyName(), "Corva Camera");
    EXPECT_EQ(device->GetUsbId(), kCamera);

    // The descriptors are read with standard requests; the control unit
    // reads them again on its own interface.
    int deviceReads = 0;
    int headerReads = 0;
    for (const auto& request : Camera().Requests()) {
        // GET_DESCRIPTOR for the 18-byte device descriptor, and for the first 4 bytes of the
        // configuration descriptor, which hold its total length.
        if (request.setup == SetupPacket{0x80, 6, 0x0100, 0, 18})
            ++deviceReads;
        if (request.setup == SetupPacket{0x80, 6, 0x0200, 0, 4})
            ++headerReads;
    }
    // Header reads are pinned to exactly two, while device-descriptor reads only need to be at
    // least two.
    EXPECT_EQ(headerReads, 2);
    EXPECT_GE(deviceReads, 2);
}

TEST_F(UvcDeviceTest, NoDeviceOrAnotherIdOpensNothing)
{
    // A product id with no matching camera yields a null device, as does the right id once the
    // host has no cameras at all.
    EXPECT_FALSE(UvcDeviceFactory().CreateUvcDevice({kCorvaVendorId, kCameraRecoveryProductId}));
    Attach({});
    EXPECT_FALSE(UvcDeviceFactory().CreateUvcDevice(kCamera));
}

TEST_F(UvcDeviceTest, ReadsReachTheCameraAsLengthQueryThenCurrentValue)
{
    struct Case {
        const guid* unit;
        std::uint8_t selector;
        std::uint16_t unitId, lenLength, length;
    };
    // lenLength is the wLength of the GET_LEN query; length is the size the camera reports and the
    // wLength of the following GET_CUR. For example, selector 5 on the AIT unit asks for 4 length
    // bytes, then 8 data bytes.
    for (const auto& c :
         {Case{&kDeviceInfo, 1, kDeviceInfoUnitId, 2, 4}, Case{&kDeviceInfo, 3, kDeviceInfoUnitId, 2, 2},
          Case{&kAitCustom, 5, kAitCustomUnitId, 4, 8}, Case{&kTestDebug, 4, kTestDebugUnitId, 4, 1}}) {
        auto device = Open();
        // Starts larger than any reported length and filled with 0xEE, so the test sees the vector
        // resized, e.g. from 32 down to 4 bytes for selector 1.
        Bytes value(32, 0xEE);
        const auto result = device->GetXuControl(*c.unit, c.selector, value);
        EXPECT_TRUE(result);
        EXPECT_EQ(value.size(), c.length) << "the device's length decides, not the vector's";
        const auto requests = ClassRequests();
        ASSERT_EQ(requests.size(), 2u);
        // UVC puts the selector in the high byte of wValue and the unit id in the high byte of
        // wIndex, with interface 0 in the low byte; selector 3 gives wValue 0x0300.
        const std::uint16_t wValue = static_cast<std::uint16_t>(c.selector << 8);
        const std::uint16_t wIndex = static_cast<std::uint16_t>(c.unitId << 8);
        // 0xA1 is a device-to-host class request to an interface; 0x85 is GET_LEN and 0x81 is
        // GET_CUR.
        EXPECT_EQ(requests[0].setup, (SetupPacket{0xA1, 0x85, wValue, wIndex, c.lenLength}));
        EXPECT_EQ(requests[1].setup, (SetupPacket{0xA1, 0x81, wValue, wIndex, c.length}));
    }
}

TEST_F(UvcDeviceTest, ReadsTheFirmwareVersionBytes)
{
    auto device = Open();
    Bytes value;
    ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 1, value));
    // Four bytes as stored on the default camera; the firmware test below formats this layout as
    // value[1].value[0].(value[2] | value[3] << 8), here 2.5.4660.
    EXPECT_EQ(value, (Bytes{5, 2, 0x34, 0x12}));
}

TEST_F(UvcDeviceTest, WritesReachTheCameraExactly)
{
    auto device = Open();
    struct Case {
        const guid* unit;
        std::uint8_t selector;
        std::uint16_t unitId;
        Bytes payload;
    };
    // A full 32-byte piece holding bytes 0 to 31, so any byte out of place shows in the data
    // comparison.
    Bytes piece(32);
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<std::uint8_t>(i);
    for (const auto& c :
         {Case{&kAitCustom, 4, kAitCustomUnitId, {1, 0, 0, 1, 0, 0, 0, 0}},
          Case{&kAitCustom, 3, kAitCustomUnitId, piece}, Case{&kTestDebug, 3, kTestDebugUnitId, {0x21, 0x01}},
          Case{&kTestDebug, 4, kTestDebugUnitId, {0xAA}}}) {
        EXPECT_TRUE(device->SetXuControl(*c.unit, c.selector, c.payload));
        const auto requests = ClassRequests();
        ASSERT_EQ(requests.size(), 1u);
        // 0x21 is a host-to-device class request to an interface and 0x01 is SET_CUR; wLength
        // equals the payload size, and no length query precedes a write.
        EXPECT_EQ(requests[0].setup, (SetupPacket{0x21, 0x01, static_cast<std::uint16_t>(c.selector << 8),
                                                  static_cast<std::uint16_t>(c.unitId << 8),
                                                  static_cast<std::uint16_t>(c.payload.size())}));
        EXPECT_EQ(requests[0].data, c.payload);
    }
    // The last case's single byte lands in the emulated EEPROM at this offset, showing that the
    // write reached the camera's storage.
    EXPECT_EQ(Camera().Eeprom()[0x121], 0xAA);
}

TEST_F(UvcDeviceTest, UnknownExtensionUnitIsFalseWithErrorZeroAndNoTraffic)
{
    auto device = Open();
    Bytes value{1, 2, 3};
    // A GUID that matches no extension unit fails before any transfer: the status carries error 0
    // and the caller's buffer is left as it was.
    const guid other("00000000-1111-2222-3333-444444444444");
    const auto read = device->GetXuControl(other, 1, value);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.GetError(), 0u);
    EXPECT_EQ(value, (Bytes{1, 2, 3}));
    const auto write = device->SetXuControl(other, 1, value);
    EXPECT_FALSE(write);
    EXPECT_EQ(write.GetError(), 0u);
    // Checks the full request log, not just class requests, so no standard request was sent
    // either.
    EXPECT_TRUE(Camera().Requests().empty());
}

TEST_F(UvcDeviceTest, AFailedRequestComesBackAsItsCode)
{
    auto device = Open();
    Bytes value{9};
    // The device object prints failed requests to stdout; capturing it keeps test output quiet and
    // lets the message be checked.
    testing::internal::CaptureStdout();
    // No selector 2 on the device-information unit: the length query stalls.
    auto read = device->GetXuControl(kDeviceInfo, 2, value);
    // A payload of the wrong length stalls the write.
    auto write = device->SetXuControl(kAitCustom, 4, {1, 0});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(read);
    EXPECT_EQ(read.GetError(), kUsbPipeStalled);
    // A failed read leaves the caller's vector unchanged.
    EXPECT_EQ(value, Bytes{9});
    EXPECT_FALSE(write);
    EXPECT_EQ(write.GetError(), kUsbPipeStalled);
    EXPECT_NE(printed.find("ControlRequest Failed with Error=-536854449"), std::string::npos);

    // Unplugged: the object stays, its accesses fail with the USB layer's code.
    Camera().Unplug();
    testing::internal::CaptureStdout();
    // The same device object is reused after the unplug; no reopen is needed to observe the
    // failure.
    read = device->GetXuControl(kDeviceInfo, 1, value);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read.GetError(), kUsbNoDevice);
}

TEST_F(UvcDeviceTest, RecoveryCameraOpensUnderItsIdWithoutAName)
{
    CameraProfile profile;
    // With this EEPROM the camera no longer answers to the normal id. It opens under the recovery
    // product id instead, with an empty friendly name but the same serial.
    profile.eeprom = MakeEeprom(0xFFFF, 0, 0, 0);
    Attach({profile});
    EXPECT_FALSE(UvcDeviceFactory().CreateUvcDevice(kCamera));
    auto device = UvcDeviceFactory().CreateUvcDevice({kCorvaVendorId, kCameraRecoveryProductId});
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetFriendlyName(), "");
    EXPECT_EQ(device->GetDevicePath(), "CV0000000001");
    Bytes value;
    EXPECT_TRUE(device->GetXuControl(kDeviceInfo, 1, value));
}

TEST_F(UvcDeviceTest, CountsCamerasAgainstTheThreshold)
{
    struct Case {
        int cameras;
        DeviceType type;
        int threshold;
        bool multiple;
    };
    // Uvc rows are true exactly when the camera count exceeds the threshold, e.g. 3 cameras
    // against 2. Video and Audio rows pin their own outcomes, and Audio with 2 cameras at
    // threshold 0 stays false.
    for (const auto& c : std::vector<Case>{{0, DeviceType::Uvc, 0, false},
                                           {1, DeviceType::Uvc, 0, true},
                                           {1, DeviceType::Uvc, 1, false},
                                           {2, DeviceType::Uvc, 1, true},
                                           {2, DeviceType::Uvc, 2, false},
                                           {3, DeviceType::Uvc, 2, true},
                                           {1, DeviceType::Video, 0, true},
                                           {2, DeviceType::Video, 1, false},
                                           {2, DeviceType::Audio, 0, false},
                                           {0, DeviceType::Video, 0, false}}) {
        std::vector<CameraProfile> profiles;
        for (int i = 0; i < c.cameras; ++i) {
            CameraProfile profile;
            // Distinct serial numbers and ports keep each virtual camera a separate device to the
            // host.
            profile.serialNumber = "CV" + std::to_string(i);
            profile.ports = {static_cast<std::uint8_t>(i + 1)};
            profiles.push_back(profile);
        }
        // Attach replaces the host on every row, so a row never sees an earlier row's cameras.
        Attach(profiles);
        EXPECT_EQ(UvcDeviceFactory().DetectMultipleDevice(kCamera, c.type, c.threshold), c.multiple)
            << c.cameras << " cameras, type " << static_cast<int>(c.type) << ", threshold " << c.threshold;
    }
}

// A host whose single device counts how many of its handles are alive.
class CountingHost final : public IUsbHost {
public:
    // Shared with every Device wrapper, so the count outlives the wrappers and each one can update
    // it.
    std::shared_ptr<int> live = std::make_shared<int>(0);
    std::shared_ptr<VirtualCamera> camera = std::make_shared<VirtualCamera>(CameraProfile());
    // Does the real matching and request handling for the one camera; this class only wraps what
    // it returns.
    EmulatedUsbHost inner{{camera}};

    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch& match) override
    {
        // Every matched service is wrapped, so any device opened through it is counted.
        auto services = inner.Match(match);
        for (auto& service : services)
            service = std::make_unique<Service>(std::move(service), live);
        return services;
    }
    // This host delivers no hot-plug events.
    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t, UsbEventHandler) override { return nullptr; }

private:
    struct Device final : IUsbDevice {
        std::unique_ptr<IUsbDevice> inner;
        std::shared_ptr<int> live;
        Device(std::unique_ptr<IUsbDevice> d, std::shared_ptr<int> l) : inner(std::move(d)), live(std::move(l))
        {
            // Counts up on construction and down in the destructor, so live equals the number of
            // wrappers still alive.
            ++*live;
        }
        ~Device() override { --*live; }
        const UsbDeviceProperties& Properties() const override { return inner->Properties(); }
        UsbStatus DeviceRequest(corvane::platform::usb::DeviceRequest& r) override { return inner->DeviceRequest(r); }
        std::vector<std::uint8_t> FindInterfaces(std::uint8_t c, std::uint8_t s) override
        {
            return inner->FindInterfaces(c, s);
        }
        UsbStatus CreateInterface(std::uint8_t n, std::unique_ptr<IUsbInterface>& i) override
        {
            return inner->CreateInterface(n, i);
        }
    };
    struct Service final : IUsbService {
        std::unique_ptr<IUsbService> inner;
        std::shared_ptr<int> live;
        Service(std::unique_ptr<IUsbService> s, std::shared_ptr<int> l) : inner(std::move(s)), live(std::move(l)) {}
        const UsbDeviceProperties& Properties() const override { return inner->Properties(); }
        UsbStatus Open(std::unique_ptr<IUsbDevice>& device) override
        {
            std::unique_ptr<IUsbDevice> opened;
            const auto status = inner->Open(opened);
            // Wraps only when the inner open produced a device; the status is returned unchanged
            // either way.
            if (opened)
                device = std::make_unique<Device>(std::move(opened), live);
            return status;
        }
    };
};

TEST(UvcDeviceOwnership, TheOpenedDeviceIsReleasedWithTheCameraObject)
{
    auto host = std::make_shared<CountingHost>();
    ScopedHost scope(host);
    {
        auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
        ASSERT_TRUE(device);
        // One device is open while the camera object exists; dropping the object at scope end must
        // bring the count back to 0.
        EXPECT_EQ(*host->live, 1);
    }
    EXPECT_EQ(*host->live, 0);
    // One camera against a Video threshold of 1 is not multiple; the lookup must leave no device
    // open.
    EXPECT_FALSE(UvcDeviceFactory().DetectMultipleDevice(kCamera, DeviceType::Video, 1));
    EXPECT_EQ(*host->live, 0) << "the single-match lookup closes what it opened";
}

} // namespace

namespace {

TEST_F(UvcDeviceTest, TheShippedFirmwareImageUpdatesTheCameraThroughTheDeviceObject)
{
    // Takes the bundled VIDEO.bin image and the version text between "VERSIONMAGIC<" and the next
    // ">", which the camera should report after the update.
    const auto path = corvane::platform::Bundle::Main().PathForResource("VIDEO", "bin");
    ASSERT_TRUE(path);
    std::ifstream in(*path, std::ios::binary);
    const Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string text(image.begin(), image.end());
    // 13 is the length of "VERSIONMAGIC<", so marker points at the first version character.
    const auto marker = text.find("VERSIONMAGIC<") + 13;
    const std::string version = text.substr(marker, text.find('>', marker) - marker);

    auto device = Open();
    // The update starts with a selector 4 command on the AIT unit, then a selector 5 status read
    // that must be 0 before any data is sent.
    ASSERT_TRUE(device->SetXuControl(kAitCustom, 4, {1, 0, 0, 1, 0, 0, 0, 0}));
    Bytes status;
    ASSERT_TRUE(device->GetXuControl(kAitCustom, 5, status));
    ASSERT_EQ(status[0], 0);
    // The image goes out in 32-byte selector 3 writes with the last piece zero-padded; a 70-byte
    // image sends pieces at 0, 32 and 64, the last holding 6 image bytes and 26 zeros.
    for (std::size_t at = 0; at < image.size(); at += 32) {
        Bytes piece(32, 0);
        const auto end = std::min(image.size(), at + 32);
        std::copy(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(end), piece.begin());
        ASSERT_TRUE(device->SetXuControl(kAitCustom, 3, piece)) << at;
    }
    // A second selector 4 command; the status is then polled every 2 s of the installed clock
    // while it reads 0x01, and it must end at 0.
    ASSERT_TRUE(device->SetXuControl(kAitCustom, 4, {1, 1, 0, 0, 0, 0, 0, 0}));
    do {
        corvane::platform::SleepFor(2s);
        ASSERT_TRUE(device->GetXuControl(kAitCustom, 5, status));
    } while (status[0] == 0x01);
    ASSERT_EQ(status[0], 0);
    // Selector 17 on the peripheral unit takes the camera away, so a new open fails until 3 s have
    // passed.
    ASSERT_TRUE(device->SetXuControl(kPeripheral, 17, {1, 0, 0, 0}));
    EXPECT_FALSE(UvcDeviceFactory().CreateUvcDevice(kCamera)) << "away while rebooting";
    corvane::platform::SleepFor(3s);

    // Reopens after the reboot and compares the version bytes, in the layout of
    // ReadsTheFirmwareVersionBytes, with the image's marker text.
    device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device);
    Bytes value;
    ASSERT_TRUE(device->GetXuControl(kDeviceInfo, 1, value));
    EXPECT_EQ(std::to_string(value[1]) + "." + std::to_string(value[0]) + "." +
                  std::to_string(value[2] | value[3] << 8),
              version);
}

} // namespace
