/*
 * Drives one VirtualCamera directly through the CameraTraffic helpers, without a host, checking
 * its descriptors, its extension-unit controls and the firmware and EEPROM state behind them. A
 * firmware update is an initiate, 32-byte pieces and a finalize on the AIT unit, with status
 * polled on selector 5, and then a reboot through the peripheral control unit. The virtual clock
 * decides when finalize is done and when the camera reattaches. CameraFaults make chosen requests,
 * pieces, EEPROM addresses or the restart go wrong, and each test checks whether the camera
 * answers Data, Stall or Gone.
 */
#include "support/CameraTraffic.h"

#include "emulation/CameraDescriptors.h"
#include "platform/clock/Clock.h"
#include "platform/usb/UsbStrings.h"
#include "product/CameraImages.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using namespace corvane::emulation;
using corvane::platform::ScopedClock;
using corvane::platform::VirtualClock;
using corvane::test::GetDescriptor;
using corvane::test::kGetCur;
using corvane::test::kGetInfo;
using corvane::test::kGetLen;
using corvane::test::kSetCur;
using corvane::test::Xu;
using Kind = CameraReply::Kind;
using corvane::test::Bytes;
using corvane::test::kFinalize;
using corvane::test::kInitiate;
using corvane::test::kReboot;

namespace {

// Renders a firmware image as bytes, with the product tag, the given version and a body of body
// bytes.
Bytes Image(const std::string& version, std::size_t body = 100)
{
    const std::string text =
        corvane::product::WriteFirmwareImage({version, std::string(corvane::product::kFirmwareTag), body});
    return Bytes(text.begin(), text.end());
}

class VirtualCameraTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ScopedClock scope{clock};

    // A camera with profile defaults, which run firmware 2.5.4660, plus the given faults.
    static std::unique_ptr<VirtualCamera> Make(CameraFaults faults = {})
    {
        CameraProfile profile;
        profile.faults = std::move(faults);
        return std::make_unique<VirtualCamera>(profile);
    }

    // Reads the 8-byte update status and returns its first byte: 0x00 idle or done, 0x01 busy,
    // 0x81 initiate refused, 0x82 finalize failed, as the tests below show; 0xEE marks a reply
    // with no data.
    static std::uint8_t Status(VirtualCamera& camera)
    {
        const auto reply = Xu(camera, kGetCur, kAitCustomUnitId, 5, {}, 8);
        EXPECT_EQ(reply.kind, Kind::Data);
        return reply.data.empty() ? 0xEE : reply.data[0];
    }

    // Sends the image in 32-byte pieces; returns the reply to the first piece
    // that is not accepted, or the last one.
    static CameraReply Send(VirtualCamera& camera, const Bytes& image)
    {
        CameraReply reply;
        for (std::size_t at = 0; at < image.size(); at += 32) {
            // The last piece is padded with zeros to 32 bytes: a 70-byte image goes out as three
            // pieces, the last holding 6 image bytes and 26 zeros.
            Bytes piece(32, 0);
            std::copy(image.begin() + static_cast<long>(at),
                      image.begin() + static_cast<long>(std::min(image.size(), at + 32)), piece.begin());
            reply = Xu(camera, kSetCur, kAitCustomUnitId, 3, piece);
            if (reply.kind != Kind::Data)
                break;
        }
        return reply;
    }

    // Sets the EEPROM address on selector 3, low byte first, then writes the value on selector 4;
    // only the value write may stall, and the address must always be taken.
    static void WriteEeprom(VirtualCamera& camera, std::uint16_t address, std::uint8_t value,
                            Kind expected = Kind::Data)
    {
        EXPECT_EQ(Xu(camera, kSetCur, kTestDebugUnitId, 3,
                     {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)})
                      .kind,
                  Kind::Data);
        EXPECT_EQ(Xu(camera, kSetCur, kTestDebugUnitId, 4, {value}).kind, expected) << "address " << address;
    }
};

TEST_F(VirtualCameraTest, DeviceDescriptorCarriesTheIdsAndStringIndexes)
{
    auto camera = Make();
    // Descriptor type 1, the 18-byte device descriptor.
    const auto reply = GetDescriptor(*camera, 1, 0, 18);
    ASSERT_EQ(reply.kind, Kind::Data);
    // Bytes 14 to 16 are the string indexes for manufacturer, product and serial, and the last
    // byte is the configuration count.
    const Bytes expected{18, 1, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 0x0A, 0x5C, 0x01, 0x0C, 0x00, 0x01, 1, 2, 3, 1};
    EXPECT_EQ(reply.data, expected);
    // A short read gets the first bytes only, as from a real device.
    EXPECT_EQ(GetDescriptor(*camera, 1, 0, 8).data, Bytes(expected.begin(), expected.begin() + 8));
}

TEST_F(VirtualCameraTest, ConfigurationHoldsTheVideoControlUnitsAndTheStreamingInterface)
{
    auto camera = Make();
    // Reads the first 4 bytes of the configuration descriptor to learn wTotalLength, then reads
    // the whole thing.
    const auto header = GetDescriptor(*camera, 2, 0, 4);
    ASSERT_EQ(header.data.size(), 4u);
    const unsigned total = header.data[2] | header.data[3] << 8;
    const auto full = GetDescriptor(*camera, 2, 0, static_cast<std::uint16_t>(total));
    ASSERT_EQ(full.data.size(), total);

    std::vector<std::string> units;
    std::vector<int> interfaces;
    // Walks descriptors by their length byte; a zero length would never advance, hence the check.
    for (std::size_t at = 0; at < full.data.size(); at += full.data[at]) {
        ASSERT_NE(full.data[at], 0);
        ASSERT_LE(at + full.data[at], full.data.size());
        const std::uint8_t* d = full.data.data() + at;
        // Interface descriptor: class goes in the high byte, subclass in the low.
        if (d[1] == 4)
            interfaces.push_back(d[5] << 8 | d[6]);
        // Only class-specific descriptors of the first interface, the video control one: subtype
        // 6, an extension unit, is printed with its unit id and parts of its GUID, and the others
        // as subtype and unit id.
        if (d[1] == 0x24 && interfaces.size() == 1) {
            char text[40];
            if (d[2] == 6) {
                std::snprintf(text, sizeof text, "xu%u:%02x%02x%02x%02x-..-%02x%02x", d[3], d[7], d[6], d[5], d[4],
                              d[18], d[19]);
                units.push_back(text);
            } else {
                std::snprintf(text, sizeof text, "%u:%u", d[2], d[3]);
                units.push_back(text);
            }
        }
    }
    EXPECT_EQ(interfaces, (std::vector<int>{0x0E01, 0x0E02}));
    EXPECT_EQ(units, (std::vector<std::string>{"1:0", "2:1", "5:2", "xu4:1f5d4ca9-..-c8d1", "xu6:23e49ed0-..-3b48",
                                               "xu8:69678ee4-..-240e", "xu9:ffe52d21-..-40bd", "3:3"}));
}

TEST_F(VirtualCameraTest, StringsDecodeThroughTheirDescriptors)
{
    auto camera = Make();
    const auto product = GetDescriptor(*camera, 3, 2);
    const auto serial = GetDescriptor(*camera, 3, 3);
    EXPECT_EQ(corvane::platform::usb::DecodeStringDescriptor(product.data.data(), product.data.size()), "Corva Camera");
    EXPECT_EQ(corvane::platform::usb::DecodeStringDescriptor(serial.data.data(), serial.data.size()), "CV0000000001");
    // String index 0 answers the language list; index 7 does not exist and stalls.
    EXPECT_EQ(GetDescriptor(*camera, 3, 0).data, (Bytes{4, 3, 0x09, 0x04}));
    EXPECT_EQ(GetDescriptor(*camera, 3, 7).kind, Kind::Stall);
}

TEST_F(VirtualCameraTest, GetLenAnswersTwoBytesWhateverIsAsked)
{
    auto camera = Make();
    struct Case {
        std::uint8_t unit, selector;
        std::uint16_t wLength;
        Bytes answer;
    };
    // Each answer is the control's size in two little-endian bytes whatever wLength asks: 32 for a
    // piece, 8 for the status, 1 for the EEPROM value.
    for (const auto& c : std::vector<Case>{{kDeviceInfoUnitId, 1, 4, {4, 0}},
                                           {kDeviceInfoUnitId, 3, 2, {2, 0}},
                                           {kAitCustomUnitId, 3, 4, {32, 0}},
                                           {kAitCustomUnitId, 5, 4, {8, 0}},
                                           {kTestDebugUnitId, 4, 4, {1, 0}},
                                           {kPeripheralControlUnitId, 17, 4, {4, 0}}}) {
        const auto reply = Xu(*camera, kGetLen, c.unit, c.selector, {}, c.wLength);
        EXPECT_EQ(reply.kind, Kind::Data);
        EXPECT_EQ(reply.data, c.answer) << int(c.unit) << "/" << int(c.selector);
    }
    // GET_INFO on the command selector answers 3: both get and set are supported.
    EXPECT_EQ(Xu(*camera, kGetInfo, kAitCustomUnitId, 4, {}, 1).data, Bytes{3});
}

TEST_F(VirtualCameraTest, RequestsOutsideTheControlsStall)
{
    auto camera = Make();
    EXPECT_EQ(Xu(*camera, kGetCur, 7, 1, {}, 4).kind, Kind::Stall); // no such unit
    EXPECT_EQ(Xu(*camera, kGetCur, kDeviceInfoUnitId, 2, {}, 4).kind, Kind::Stall); // no such selector
    EXPECT_EQ(Xu(*camera, kGetCur, kDeviceInfoUnitId, 1, {}, 8).kind, Kind::Stall); // wrong length
    EXPECT_EQ(Xu(*camera, kSetCur, kDeviceInfoUnitId, 1, {0, 0, 0, 0}).kind, Kind::Stall); // read-only
    EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 4, {1, 0}).kind, Kind::Stall); // short payload
    EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 4, {9, 9, 9, 9, 9, 9, 9, 9}).kind, Kind::Stall); // unknown
    EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 3, Bytes(32)).kind, Kind::Stall); // piece before initiate
}

TEST_F(VirtualCameraTest, ReportsFirmwareAndEepromVersions)
{
    CameraProfile profile;
    // The firmware read gives minor, major, then the build low byte first, so 2.5.0x1234 reads 5,
    // 2, 0x34, 0x12; the EEPROM version reads minor 5 then major 1.
    profile.firmware = FirmwareVersion{2, 5, 0x1234};
    profile.eeprom = MakeEeprom(0xAA55, 1, 5, 0xBB);
    VirtualCamera camera(profile);
    EXPECT_EQ(Xu(camera, kGetCur, kDeviceInfoUnitId, 1, {}, 4).data, (Bytes{5, 2, 0x34, 0x12}));
    EXPECT_EQ(Xu(camera, kGetCur, kDeviceInfoUnitId, 3, {}, 2).data, (Bytes{5, 1}));
}

TEST_F(VirtualCameraTest, FirmwareUpdateFinalizesAfterBusyThenBootsTheNewVersion)
{
    auto camera = Make();
    // Kept to show that the reboot retires this connection.
    const auto connection = camera->Connection();
    ASSERT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate).kind, Kind::Data);
    EXPECT_EQ(Status(*camera), 0x00);
    ASSERT_EQ(Send(*camera, Image("2.6.5012")).kind, Kind::Data);
    ASSERT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize).kind, Kind::Data);
    // Busy from the finalize until 6 s of virtual time have passed: still 0x01 at 5999 ms, 0x00 at
    // 6000 ms.
    EXPECT_EQ(Status(*camera), 0x01);
    clock->Advance(5999ms);
    EXPECT_EQ(Status(*camera), 0x01);
    clock->Advance(1ms);
    EXPECT_EQ(Status(*camera), 0x00);
    // Still the old firmware until the reboot.
    EXPECT_EQ(camera->RunningFirmware().ToString(), "2.5.4660");

    // The reboot detaches at once, and any transfer on the old connection is Gone; 3 s later the
    // camera reattaches on a new connection running 2.6.5012, read as 6, 2, 0x94, 0x13.
    EXPECT_EQ(Xu(*camera, kSetCur, kPeripheralControlUnitId, 17, kReboot).kind, Kind::Data);
    EXPECT_FALSE(camera->Attached());
    EXPECT_EQ(camera->Transfer(connection, {0xA1, kGetCur, 0x0100, 0x0800, 4}, {}).kind, Kind::Gone);
    clock->Advance(2999ms);
    EXPECT_FALSE(camera->Attached());
    clock->Advance(1ms);
    EXPECT_TRUE(camera->Attached());
    EXPECT_NE(camera->Connection(), connection);
    EXPECT_EQ(Xu(*camera, kGetCur, kDeviceInfoUnitId, 1, {}, 4).data, (Bytes{6, 2, 0x94, 0x13}));
}

TEST_F(VirtualCameraTest, PiecesAreKeptInOrderAndAnInvalidImageFailsFinalize)
{
    struct Case {
        const char* name;
        Bytes image;
        std::uint8_t status;
    };
    // Each invalid image is wrong in one way: the first tag byte, a missing version marker, or an
    // unparsable version. All are taken piece by piece, rejected only at finalize with 0x82, and
    // the reboot keeps 2.5.4660.
    Bytes badTag = Image("2.6.1");
    badTag[0] = 'X';
    std::string noMarker = "AIT842" + std::string(64, 'y');
    std::string badVersion = "AIT842VERSIONMAGIC<two>";
    for (const auto& c : std::vector<Case>{{"valid", Image("3.0.7", 1000), 0x00},
                                           {"wrong tag", badTag, 0x82},
                                           {"no marker", Bytes(noMarker.begin(), noMarker.end()), 0x82},
                                           {"bad version", Bytes(badVersion.begin(), badVersion.end()), 0x82}}) {
        auto camera = Make();
        Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate);
        Send(*camera, c.image);
        Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize);
        clock->Advance(6s);
        EXPECT_EQ(Status(*camera), c.status) << c.name;
        Xu(*camera, kSetCur, kPeripheralControlUnitId, 17, kReboot);
        clock->Advance(3s);
        EXPECT_EQ(camera->RunningFirmware().ToString(), c.status == 0 ? "3.0.7" : "2.5.4660") << c.name;
    }
}

// A camera whose restart goes wrong: it never comes back, or it comes back
// with the firmware it had.
TEST_F(VirtualCameraTest, InjectedRestartFaults)
{
    CameraFaults gone, old;
    gone.staysGoneAfterReboot = true;
    old.bootsOldFirmware = true;
    // staysGoneAfterReboot keeps the camera detached for good although its state holds the new
    // firmware; bootsOldFirmware reattaches it on 2.5.4660.
    for (const auto& [name, faults] : {std::pair{"stays gone", gone}, std::pair{"boots old firmware", old}}) {
        auto camera = Make(faults);
        Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate);
        Send(*camera, Image("2.6.5012"));
        Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize);
        clock->Advance(6s);
        EXPECT_EQ(Status(*camera), 0x00) << name;
        Xu(*camera, kSetCur, kPeripheralControlUnitId, 17, kReboot);
        clock->Advance(1h);
        EXPECT_EQ(camera->Attached(), faults.bootsOldFirmware) << name;
        EXPECT_EQ(camera->State().firmware.ToString(), faults.bootsOldFirmware ? "2.5.4660" : "2.6.5012") << name;
    }
}

TEST_F(VirtualCameraTest, FinalizeWithoutATransferFails)
{
    auto camera = Make();
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize);
    EXPECT_EQ(Status(*camera), 0x82);
}

TEST_F(VirtualCameraTest, InjectedTransferFaults)
{
    const auto image = Image("2.6.5012", 1000);
    struct Case {
        const char* name;
        CameraFaults faults;
        Kind initiate, send;
        std::uint8_t initiateStatus;
        bool attachedAfter;
    };
    // rejectInitiate answers the initiate, then reports 0x81 and stalls pieces. stallAtPiece and
    // unplugAtPiece hit the third piece. stallAtRequest and unplugAtRequest count every request,
    // so 1 is the initiate itself and 2 is the one after it.
    CameraFaults reject, stallPiece, unplugPiece, stallRequest, unplugRequest;
    reject.rejectInitiate = true;
    stallPiece.stallAtPiece = 3;
    unplugPiece.unplugAtPiece = 3;
    stallRequest.stallAtRequest = 1;
    unplugRequest.unplugAtRequest = 2;
    for (const auto& c : std::vector<Case>{
             {"reject", reject, Kind::Data, Kind::Stall, 0x81, true},
             {"stall at piece", stallPiece, Kind::Data, Kind::Stall, 0x00, true},
             {"unplug at piece", unplugPiece, Kind::Data, Kind::Gone, 0x00, false},
             {"stall at request", stallRequest, Kind::Stall, Kind::Stall, 0x00, true},
             {"unplug at request", unplugRequest, Kind::Data, Kind::Gone, 0x00, false},
         }) {
        auto camera = Make(c.faults);
        EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate).kind, c.initiate) << c.name;
        // With unplugAtRequest 2, a status read would be the second request and would unplug the
        // camera, so that case skips it and the first piece takes the hit; after a stalled
        // initiate every piece stalls, since no transfer was begun.
        if (c.initiate == Kind::Data && c.name != std::string("unplug at request")) {
            EXPECT_EQ(Status(*camera), c.initiateStatus) << c.name;
        }
        const auto sent = Send(*camera, image);
        EXPECT_EQ(sent.kind, c.send) << c.name;
        // An hour later, stalled cameras are still there and unplugged ones have not come back on
        // their own.
        clock->Advance(1h);
        EXPECT_EQ(camera->Attached(), c.attachedAfter) << c.name;
    }
}

TEST_F(VirtualCameraTest, StallAtPieceCountsFromTheInitiate)
{
    CameraFaults faults;
    faults.stallAtPiece = 2;
    auto camera = Make(faults);
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate);
    // The first piece after the initiate is accepted, the second stalls and the third is accepted
    // again: the fault hits one piece only.
    EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 3, Bytes(32)).kind, Kind::Data);
    EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 3, Bytes(32)).kind, Kind::Stall);
    EXPECT_EQ(Xu(*camera, kSetCur, kAitCustomUnitId, 3, Bytes(32)).kind, Kind::Data);
}

TEST_F(VirtualCameraTest, InjectedFinalizeFaults)
{
    CameraFaults failed, never, statusReads;
    failed.finalize = FinalizeOutcome::Failed;
    never.finalize = FinalizeOutcome::NeverDone;
    statusReads.failingStatusReads = 3;

    // FinalizeOutcome::Failed stays busy for the usual 6 s and then reports 0x82.
    auto camera = Make(failed);
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate);
    Send(*camera, Image("2.6.5012"));
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize);
    EXPECT_EQ(Status(*camera), 0x01);
    clock->Advance(6s);
    EXPECT_EQ(Status(*camera), 0x82);

    // NeverDone is still busy after ten minutes.
    camera = Make(never);
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate);
    Send(*camera, Image("2.6.5012"));
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize);
    clock->Advance(10min);
    EXPECT_EQ(Status(*camera), 0x01);

    camera = Make(statusReads);
    // Reads before the finalize are not affected.
    EXPECT_EQ(Xu(*camera, kGetCur, kAitCustomUnitId, 5, {}, 8).kind, Kind::Data);
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kInitiate);
    Send(*camera, Image("2.6.5012"));
    Xu(*camera, kSetCur, kAitCustomUnitId, 4, kFinalize);
    clock->Advance(6s);
    // The three reads after the finalize stall, and then the status reads 0x00.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Xu(*camera, kGetCur, kAitCustomUnitId, 5, {}, 8).kind, Kind::Stall);
    EXPECT_EQ(Status(*camera), 0x00);
}

TEST_F(VirtualCameraTest, EepromAccessReadsAndWritesTheAddressLastSet)
{
    auto camera = Make();
    WriteEeprom(*camera, 0x0121, 0xAA);
    // The address reads back little-endian, and the value read returns the byte at it.
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 3, {}, 2).data, (Bytes{0x21, 0x01}));
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 4, {}, 1).data, Bytes{0xAA});
    // 0xFFFF is a valid address, so the EEPROM spans the full 16-bit range.
    WriteEeprom(*camera, 0xFFFF, 0x12);
    EXPECT_EQ(camera->Eeprom()[0xFFFF], 0x12);
    EXPECT_EQ(camera->Eeprom()[0x0121], 0xAA);
}

TEST_F(VirtualCameraTest, EepromFaultsFailOnceOrAlways)
{
    CameraFaults faults;
    faults.eepromFailOnce = {0x20};
    faults.eepromFailAlways = {0x21};
    // Taken, but not kept.
    faults.eepromLostOnce = {0x23};
    faults.eepromLostAlways = {0x24};
    auto camera = Make(faults);
    // A fail-once address stalls its first write and keeps the second; a fail-always address
    // stalls every time and keeps 0xFF as before.
    WriteEeprom(*camera, 0x20, 0x11, Kind::Stall);
    WriteEeprom(*camera, 0x20, 0x11);
    WriteEeprom(*camera, 0x21, 0x22, Kind::Stall);
    WriteEeprom(*camera, 0x21, 0x22, Kind::Stall);
    WriteEeprom(*camera, 0x22, 0x33);
    // A lost write is answered as Data but not stored, so reading right after gives 0xFF;
    // lost-once keeps the retry, lost-always keeps nothing.
    WriteEeprom(*camera, 0x23, 0x44);
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 4, {}, 1).data, Bytes{0xFF});
    WriteEeprom(*camera, 0x23, 0x44);
    WriteEeprom(*camera, 0x24, 0x55);
    WriteEeprom(*camera, 0x24, 0x55);
    const auto eeprom = camera->Eeprom();
    EXPECT_EQ(eeprom[0x20], 0x11);
    EXPECT_EQ(eeprom[0x21], 0xFF);
    EXPECT_EQ(eeprom[0x22], 0x33);
    EXPECT_EQ(eeprom[0x23], 0x44);
    EXPECT_EQ(eeprom[0x24], 0xFF);
}

TEST_F(VirtualCameraTest, AnEepromByteCanBeUnreadableOnce)
{
    CameraFaults faults;
    faults.eepromUnreadableOnce = {0x20};
    auto camera = Make(faults);
    // The write goes through; only the first read stalls, and the second returns the stored 0x11.
    WriteEeprom(*camera, 0x20, 0x11);
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 4, {}, 1).kind, Kind::Stall);
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 4, {}, 1).data, Bytes{0x11});
}

TEST_F(VirtualCameraTest, EepromReadsCanAnswerNoBytes)
{
    CameraFaults faults;
    faults.eepromReadsEmpty = true;
    auto camera = Make(faults);
    // Writes still land and only reads shrink: GET_LEN answers length 0, a zero-length read gets
    // empty Data, and a one-byte read stalls.
    WriteEeprom(*camera, 0x0121, 0xAA);
    EXPECT_EQ(camera->Eeprom()[0x0121], 0xAA);
    EXPECT_EQ(Xu(*camera, kGetLen, kTestDebugUnitId, 4, {}, 4).data, (Bytes{0, 0}));
    const auto reply = Xu(*camera, kGetCur, kTestDebugUnitId, 4, {}, 0);
    EXPECT_EQ(reply.kind, Kind::Data);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 4, {}, 1).kind, Kind::Stall);
}

TEST_F(VirtualCameraTest, NewEepromTakesEffectAtRebootAndABrokenSignatureBootsIntoRecovery)
{
    auto camera = Make();
    // Sets EEPROM version bytes 15 and 16; the reported version stays 5.1 until a reboot reads
    // them, and is 7.1 after it.
    WriteEeprom(*camera, 15, 7);
    WriteEeprom(*camera, 16, 1);
    EXPECT_EQ(Xu(*camera, kGetCur, kDeviceInfoUnitId, 3, {}, 2).data, (Bytes{5, 1}));
    Xu(*camera, kSetCur, kPeripheralControlUnitId, 17, kReboot);
    clock->Advance(3s);
    EXPECT_EQ(Xu(*camera, kGetCur, kDeviceInfoUnitId, 3, {}, 2).data, (Bytes{7, 1}));
    EXPECT_EQ(camera->Properties().productId, corvane::product::kCameraProductId);

    // Zeroing byte 1 breaks the signature, so after the reboot the camera enumerates under the
    // recovery product id with no product string: index 0 in the descriptor, and a stall on string
    // 2.
    WriteEeprom(*camera, 1, 0x00);
    Xu(*camera, kSetCur, kPeripheralControlUnitId, 17, kReboot);
    clock->Advance(3s);
    EXPECT_EQ(camera->Properties().productId, corvane::product::kCameraRecoveryProductId);
    const auto device = GetDescriptor(*camera, 1, 0);
    // The device descriptor carries the recovery id too, as idProduct little-endian in bytes 10
    // and 11.
    EXPECT_EQ(device.data[10] | device.data[11] << 8, corvane::product::kCameraRecoveryProductId);
    EXPECT_EQ(device.data[15], 0) << "no product name";
    EXPECT_EQ(GetDescriptor(*camera, 3, 2).kind, Kind::Stall);

    // Writing the signature back recovers the camera.
    WriteEeprom(*camera, 1, 0x55);
    Xu(*camera, kSetCur, kPeripheralControlUnitId, 17, kReboot);
    clock->Advance(3s);
    EXPECT_EQ(camera->Properties().productId, corvane::product::kCameraProductId);
}

TEST_F(VirtualCameraTest, UnplugAndPlugBootAFreshConnection)
{
    auto camera = Make();
    const auto first = camera->Connection();
    // Unplug drops the connection to 0 and, unlike a reboot, never reattaches as time passes; Plug
    // gives a new connection id.
    camera->Unplug();
    EXPECT_EQ(camera->Connection(), 0u);
    clock->Advance(1h);
    EXPECT_FALSE(camera->Attached());
    camera->Plug();
    EXPECT_NE(camera->Connection(), first);
}

TEST_F(VirtualCameraTest, LatencyIsSpentOnThePlatformClock)
{
    CameraProfile profile;
    profile.latency = 7ms;
    // Each request sleeps the profile latency on the platform clock, 2 × 7 ms here, which
    // VirtualClock sums in Slept.
    VirtualCamera camera(profile);
    Xu(camera, kGetCur, kDeviceInfoUnitId, 1, {}, 4);
    Xu(camera, kGetCur, kDeviceInfoUnitId, 3, {}, 2);
    EXPECT_EQ(clock->Slept(), 14ms);
}

TEST_F(VirtualCameraTest, RecordsEveryRequestWithItsData)
{
    auto camera = Make();
    Xu(*camera, kSetCur, kTestDebugUnitId, 3, {0x21, 0x01});
    const auto requests = camera->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The recorded setup packet: class request to an interface from the host, SET_CUR, selector 3
    // in wValue's high byte, the unit in wIndex's high byte, and length 2.
    EXPECT_EQ(requests[0].setup, (SetupPacket{0x21, 0x01, 0x0300, 0x0400, 2}));
    EXPECT_EQ(requests[0].data, (Bytes{0x21, 0x01}));
}

TEST_F(VirtualCameraTest, ACameraNotKeepingRequestsStillAnswersThem)
{
    auto camera = Make();
    Xu(*camera, kSetCur, kTestDebugUnitId, 3, {0x21, 0x01});
    // Turning recording off also clears what was recorded; the request is still answered, since
    // the address reads back.
    camera->KeepRequests(false);
    EXPECT_TRUE(camera->Requests().empty());
    EXPECT_EQ(Xu(*camera, kGetCur, kTestDebugUnitId, 3, {}, 2).data, (Bytes{0x21, 0x01}));
    EXPECT_TRUE(camera->Requests().empty());
}

} // namespace
