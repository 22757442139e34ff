/*
 * Drives QVCUVCInterface over FakeUsbDevice configurations built byte by byte, checking what it
 * learns from them: extension unit GUIDs, ids and control bitmaps, the camera terminal and
 * processing unit bitmaps, and which interface number carries control requests. It also checks
 * that broken or oversized descriptor data stops parsing inside the bytes actually read, and that
 * the limits on units and control bytes hold. The last tests cover a control interface that is
 * missing, cannot be created or returns an error. Each request is expected to open and close the
 * interface around it.
 */
#include "FakeUsbDevice.h"

#include "uvc/QVCUVCInterface.h"
#include "uvc/QVUVCVideoControlUnit.h"

#include <gtest/gtest.h>

#include <cstring>

using corvane::test::Configuration;
using corvane::test::ExtensionUnit;
using corvane::test::FakeUsbDevice;
using corvane::test::InterfaceDescriptor;
using corvane::uvc::ExtensionUnitInfo;
using corvane::uvc::QVCUVCInterface;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A 13-byte header with its length in byte 0, placed before the units in each test.
const Bytes kHeader{13, 0x24, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1};

Bytes CameraTerminal(std::uint8_t size, Bytes controls)
{
    // The control size goes in byte 14 and the control bytes follow it; byte 0 is patched with the
    // length at the end.
    Bytes d{0, 0x24, 2, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, size};
    d.insert(d.end(), controls.begin(), controls.end());
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}

Bytes ProcessingUnit(std::uint8_t size, Bytes controls)
{
    // The control size goes in byte 7, followed by the bitmap and one trailing byte.
    Bytes d{0, 0x24, 5, 2, 1, 0, 0, size};
    d.insert(d.end(), controls.begin(), controls.end());
    d.push_back(0);
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}

// Places the given descriptors after interface 0 with class 14, subclass 1, which matches the
// fake's default video control interface list.
FakeUsbDevice Camera(const std::vector<Bytes>& videoControl)
{
    FakeUsbDevice device;
    std::vector<Bytes> descriptors{InterfaceDescriptor(0, 14, 1)};
    descriptors.insert(descriptors.end(), videoControl.begin(), videoControl.end());
    device.configuration = Configuration(descriptors);
    return device;
}

// The text is read through data(), so it ends at the first zero byte.
std::string Text(const ExtensionUnitInfo& info, int i)
{
    return info.guidTexts[static_cast<std::size_t>(i)].data();
}

TEST(QVCUVCInterface, RecordsExtensionUnitsWithTextAndCanonicalBytes)
{
    auto device = Camera({kHeader, ExtensionUnit(4, {0x0C, 0x00, 0x01}, 1, 0x10), ExtensionUnit(6, {0x1C}, 2, 0xA0)});
    QVCUVCInterface interface(&device);
    const auto info = interface.getExtensionUnitInfo();
    ASSERT_EQ(info.count, 2);
    // The first three GUID fields are byte-reversed, so seed bytes 10 11 12 13 read as 13121110,
    // then 15 14 and 17 16 follow, while the last eight bytes keep their order. guidBytes holds
    // the same reordered sequence.
    EXPECT_EQ(Text(info, 0), "13121110-1514-1716-1819-1a1b1c1d1e1f");
    EXPECT_EQ(info.guidBytes[0], (std::array<std::uint8_t, 16>{0x13, 0x12, 0x11, 0x10, 0x15, 0x14, 0x17, 0x16, 0x18,
                                                               0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f}));
    EXPECT_EQ(info.unitIds[0], 4);
    EXPECT_EQ(info.numControls[0], 3);
    // bNrInPins 1, bControlSize 3: three slots from bytes 25 to 27.
    EXPECT_EQ(info.controlSizes[0], 3);
    EXPECT_EQ(info.controls[0][0], 0x0Cu);
    EXPECT_EQ(info.controls[0][1], 0x00u);
    EXPECT_EQ(info.controls[0][2], 0x01u);
    // A control size of 3 fills three bytes, and the fourth stays zero.
    EXPECT_EQ(info.controls[0][3], 0x00u);
    EXPECT_EQ(Text(info, 1), "a3a2a1a0-a5a4-a7a6-a8a9-aaabacadaeaf");
    EXPECT_EQ(info.unitIds[1], 6);
    EXPECT_EQ(info.controlSizes[1], 1);
    EXPECT_EQ(info.controls[1][0], 0x1Cu);
}

TEST(QVCUVCInterface, FindsUnitIdsByGuidTextInAnyCase)
{
    auto device = Camera({kHeader, ExtensionUnit(4, {0x0C}, 1, 0x10), ExtensionUnit(9, {0x01}, 1, 0xA0)});
    QVCUVCInterface interface(&device);
    EXPECT_EQ(interface.GetUnitIDFromGUID("13121110-1514-1716-1819-1a1b1c1d1e1f"), 4);
    EXPECT_EQ(interface.GetUnitIDFromGUID("A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF"), 9);
    // An unknown GUID and a null pointer both give -1.
    EXPECT_EQ(interface.GetUnitIDFromGUID("ffe52d21-8030-4e2c-82d9-f587d00540bd"), -1);
    EXPECT_EQ(interface.GetUnitIDFromGUID(nullptr), -1);
}

TEST(QVCUVCInterface, TerminalAndProcessingUnitBitmapsFollowTheirControlSize)
{
    struct Case {
        Bytes terminal, unit;
        std::uint64_t terminalControls, unitControls;
    };
    // The expected values put the unit id in bits 40 to 47, the control size in bits 32 to 39 and
    // the bitmap in the low bits, read little-endian over control-size bytes. In the third byte
    // only some bits survive: FF becomes 07 for the terminal and 03 for the processing unit, so
    // size 3 with 01 02 FF gives 0x01'03'00070201.
    for (const auto& c : std::vector<Case>{
             {CameraTerminal(2, {0xFF, 0xFF, 0xFF}), ProcessingUnit(3, {0xFF, 0xFF, 0xFF}), 0x01'02'0000FFFFull,
              0x02'03'0003FFFFull},
             {CameraTerminal(3, {0x01, 0x02, 0xFF}), ProcessingUnit(1, {0x7F, 0xFF}), 0x01'03'00070201ull,
              0x02'01'0000007Full},
             {CameraTerminal(0, {}), ProcessingUnit(2, {0x01, 0x80}), 0x01'00'00000000ull, 0x02'02'00008001ull},
         }) {
        auto device = Camera({kHeader, c.terminal, c.unit});
        QVCUVCInterface interface(&device);
        EXPECT_EQ(interface.getCameraTerminalControls(), c.terminalControls);
        EXPECT_EQ(interface.getProcessingUnitControls(), c.unitControls);
        EXPECT_EQ(interface.GetCameraTerminalUnitID(), 1);
        EXPECT_EQ(interface.GetProcessingUnitID(), 2);
    }
}

TEST(QVCUVCInterface, ControlInterfaceNumberComesFromTheFirstVideoInterfaceWithClassData)
{
    FakeUsbDevice device;
    // Interface 3 carries only an endpoint, which is ignored; interface 5 is
    // the first followed by a descriptor that counts.
    device.configuration = Configuration({InterfaceDescriptor(1, 1, 1), kHeader, InterfaceDescriptor(3, 14, 1),
                                          Bytes{7, 5, 0x81, 3, 16, 0, 8}, InterfaceDescriptor(5, 14, 1), kHeader,
                                          ExtensionUnit(4, {0x0C}), InterfaceDescriptor(6, 14, 1), kHeader});
    QVCUVCInterface interface(&device);
    std::uint8_t value[2] = {};
    device.answer = {1, 0};
    // The request goes to interface 5. wIndex 0405 holds unit 4 in its high byte and interface 5
    // in its low byte, and wValue 0300 holds selector 3 in its high byte.
    EXPECT_EQ(interface.getData(0x81, value, 2, 3, 4), 0u);
    EXPECT_EQ(device.Requests(), (std::vector<std::string>{"A1 81 0300 0405 2"}));
}

TEST(QVCUVCInterface, DecodesWhenOnlyTheTenByteHeaderReadSucceeds)
{
    auto device = Camera({kHeader, ExtensionUnit(4, {0x0C})});
    // Only the 4-byte read stalls, so the interface must take the total length from a read of
    // another size and still find the unit.
    device.failFourByteHeader = true;
    QVCUVCInterface interface(&device);
    EXPECT_EQ(interface.getExtensionUnitInfo().count, 1);
}

TEST(QVCUVCInterface, MalformedDescriptorsEndTheWalkInsideTheBytesRead)
{
    struct Case {
        const char* name;
        std::vector<Bytes> videoControl;
        int units;
    };
    // overlong claims 200 bytes, running past the end of the configuration.
    Bytes overlong = ExtensionUnit(6, {0x1C});
    overlong[0] = 200;
    Bytes truncatedUnit = ExtensionUnit(6, {1, 2, 3, 4});
    truncatedUnit[22 + 1] = 40; // bControlSize past the descriptor
    // Each case expects exactly one unit. In the first two cases that unit is unit 4, and nothing
    // past the bad descriptor is recorded. In the last two, a bad unit sits beside a good one and
    // only one of them may count.
    for (const auto& c : std::vector<Case>{
             {"zero length", {kHeader, ExtensionUnit(4, {0x0C}), Bytes{0, 0x24, 6}, ExtensionUnit(6, {0x1C})}, 1},
             {"running past the end", {kHeader, ExtensionUnit(4, {0x0C}), overlong}, 1},
             {"control size past the descriptor", {kHeader, truncatedUnit, ExtensionUnit(8, {0x05})}, 1},
             {"too short for a unit", {kHeader, Bytes{5, 0x24, 6, 4, 0}, ExtensionUnit(8, {0x05})}, 1},
         }) {
        auto device = Camera(c.videoControl);
        QVCUVCInterface interface(&device);
        EXPECT_EQ(interface.getExtensionUnitInfo().count, c.units) << c.name;
    }
}

TEST(QVCUVCInterface, TotalLengthInTheFullReadBeyondTheRequestIsNotTrusted)
{
    auto device = Camera({kHeader, ExtensionUnit(4, {0x0C}), ExtensionUnit(6, {0x1C})});
    // The header announces the first unit only; the full read claims 0xFFFF
    // bytes and holds both.
    const std::size_t firstUnitEnd = 9 + 9 + kHeader.size() + ExtensionUnit(4, {0x0C}).size();
    // firstUnitEnd is 9 + 9 + 13 + 26 = 57. The header read sees that length, while fullRead
    // claims 0xFFFF but holds both units, and only the first unit may be recorded.
    device.configuration[2] = static_cast<std::uint8_t>(firstUnitEnd);
    device.configuration[3] = static_cast<std::uint8_t>(firstUnitEnd >> 8);
    device.fullRead = device.configuration;
    device.fullRead[2] = 0xFF;
    device.fullRead[3] = 0xFF;
    QVCUVCInterface interface(&device);
    EXPECT_EQ(interface.getExtensionUnitInfo().count, 1);
}

TEST(QVCUVCInterface, ExcessUnitsAndControlBytesAreIgnored)
{
    std::vector<Bytes> videoControl{kHeader};
    // The first unit has 12 control bytes and 32 more units follow, 33 in all. Only kMaxUnits are
    // kept. The copied control bytes are capped at kMaxControlBytes, while controlSizes still
    // reports 12.
    videoControl.push_back(ExtensionUnit(1, Bytes(12, 0xAB), 1, 0));
    for (int i = 1; i < 33; ++i)
        videoControl.push_back(
            ExtensionUnit(static_cast<std::uint8_t>(i + 1), {0x01}, 1, static_cast<std::uint8_t>(i)));
    auto device = Camera(videoControl);
    QVCUVCInterface interface(&device);
    const auto info = interface.getExtensionUnitInfo();
    EXPECT_EQ(info.count, ExtensionUnitInfo::kMaxUnits);
    EXPECT_EQ(info.controlSizes[0], 12);
    for (int b = 0; b < ExtensionUnitInfo::kMaxControlBytes; ++b)
        EXPECT_EQ(info.controls[0][static_cast<std::size_t>(b)], 0xABu);
    EXPECT_EQ(info.unitIds[29], 30);
    // Looking up the stored text of the unit at index 29 returns its id 30, so stored text and
    // lookup agree.
    EXPECT_EQ(interface.GetUnitIDFromGUID(Text(info, 29).c_str()), 30);
}

TEST(QVCUVCInterface, WithoutAVideoControlInterfaceEveryOperationFails)
{
    auto device = Camera({kHeader, ExtensionUnit(4, {0x0C})});
    // With no control interface, requests return 0xE00002C7, queries return empty or sentinel
    // values (-1, 255, nullptr), and the fake's interface is never opened.
    device.videoControlInterfaces.clear();
    QVCUVCInterface interface(&device);
    std::uint8_t value[4] = {};
    EXPECT_EQ(interface.getData(0x81, value, 4, 1, 4), 0xE00002C7u);
    EXPECT_EQ(interface.sendData(0x01, value, 4, 1, 4), 0xE00002C7u);
    EXPECT_EQ(interface.getExtensionUnitInfo().count, 0);
    EXPECT_EQ(interface.GetUnitIDFromGUID("13121110-1514-1716-1819-1a1b1c1d1e1f"), -1);
    EXPECT_EQ(interface.GetProcessingUnitID(), 255);
    EXPECT_EQ(interface.getDeviceInterface(), nullptr);
    EXPECT_TRUE(device.log.empty());
}

TEST(QVCUVCInterface, PrintsWhenTheControlInterfaceCannotBeCreated)
{
    auto device = Camera({kHeader});
    device.createInterfaceStatus = 0xE00002E2;
    testing::internal::CaptureStdout();
    QVCUVCInterface interface(&device);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nQVCUVCInterface Error: Unable to create a plugInInterface (e00002e2)\n");
    EXPECT_EQ(interface.getDeviceInterface(), nullptr);
}

TEST(QVCUVCInterface, EachRequestOpensAndClosesTheInterfaceAndFailuresArePrinted)
{
    auto device = Camera({kHeader, ExtensionUnit(4, {0x0C})});
    QVCUVCInterface interface(&device);
    std::uint8_t payload[2] = {0x21, 0x01};
    EXPECT_EQ(interface.sendData(0x01, payload, 2, 3, 4), 0u);
    // The send is bracketed by open and close. Selector 3 becomes wValue 0300, and unit 4 sits in
    // the high byte of wIndex, with interface 0 in the low byte.
    EXPECT_EQ(device.log, (std::vector<std::string>{"open", "21 01 0300 0400 2", "close"}));
    EXPECT_EQ(interface.getData(0x81, payload, 2, 3, -1), 17u);

    device.requestStatus = 0xE000404F;
    testing::internal::CaptureStdout();
    // The fake's status comes back unchanged and is also printed as a signed 32-bit decimal:
    // 0xE000404F is -536854449.
    EXPECT_EQ(interface.getData(0x81, payload, 2, 3, 4), 0xE000404Fu);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nR264UradavEvudera Error: ControlRequest Failed with Error=-536854449\n");

    testing::internal::CaptureStdout();
    // With a null interface the call returns the same 0xE00002C7 as the missing-interface case and
    // prints a message.
    EXPECT_EQ(interface.sendControlRequest(nullptr, {}), 0xE00002C7u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nR264UradavEvudera Error: No interface Found\n");
}

} // namespace
