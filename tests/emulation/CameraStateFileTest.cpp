/*
 * Checks how an emulated USB host keeps camera state in the JSON file given by CameraStateFile.
 * The tests cover which files it refuses and leaves untouched, when it writes, how it keeps
 * cameras from other profiles, and that two hosts on one file lose nothing. OpenedCamera drives a
 * camera the way the program does, through Match, Open and CreateInterface. The fixture's virtual
 * clock lets firmware timing pass without real waiting, and a final test checks that the state
 * format parses back to what was formatted.
 */
#include "support/CameraTraffic.h"
#include "support/TempDir.h"

#include "emulation/CameraDescriptors.h"
#include "emulation/CameraStateJson.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/clock/Clock.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::platform::ScopedClock;
using corvane::platform::VirtualClock;
using corvane::test::TempDir;
using corvane::test::Xu;
namespace fs = std::filesystem;

namespace {

// A camera from the default profile with only its serial number set; the serial keys its entry in
// the state file.
std::shared_ptr<VirtualCamera> Camera(const std::string& serial)
{
    CameraProfile profile;
    profile.serialNumber = serial;
    return std::make_shared<VirtualCamera>(profile);
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CameraStates Saved(const fs::path& path)
{
    return ParseCameraStates(Read(path));
}

// Gives kEepromSize bytes, all equal to fill, as two lowercase hex digits per byte, the form that
// the state file's "eeprom" text holds.
std::string EepromHex(std::uint8_t fill)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < kEepromSize; ++i)
        text += {digits[fill >> 4], digits[fill & 0x0F]};
    return text;
}

// The camera's control interface as the program opens it through the host.
class OpenedCamera {
public:
    explicit OpenedCamera(EmulatedUsbHost& host, std::size_t index = 0)
    {
        // Matches by vendor and product with no serial, so index chooses among all matching
        // cameras. Interface 0 is opened only if the device opened.
        auto services = host.Match({kCorvaVendorId, kCameraProductId, {}});
        EXPECT_EQ(services.at(index)->Open(device_), kUsbSuccess);
        if (device_) {
            EXPECT_EQ(device_->CreateInterface(0, interface_), kUsbSuccess);
        }
    }

    UsbStatus Set(std::uint8_t unit, std::uint8_t selector, std::vector<std::uint8_t> data)
    {
        auto request = corvane::test::SetCurRequest(unit, selector, data);
        return interface_->ControlRequest(request);
    }

    UsbStatus WriteEeprom(std::uint16_t address, std::uint8_t value)
    {
        // Sends the EEPROM address to selector 3 of the test debug unit as two bytes, low byte
        // first, then the value to selector 4. If the first request fails, its status is returned
        // and the second is not sent.
        const UsbStatus status =
            Set(kTestDebugUnitId, 3, {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)});
        return status != kUsbSuccess ? status : Set(kTestDebugUnitId, 4, {value});
    }

private:
    std::unique_ptr<IUsbDevice> device_;
    std::unique_ptr<IUsbInterface> interface_;
};

class CameraStateFileTest : public ::testing::Test {
protected:
    // The clock is declared before scope, so it exists when ScopedClock installs it for the test's
    // lifetime.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ScopedClock scope{clock};
    TempDir dir;
    const fs::path path = dir / "state.json";
};

TEST_F(CameraStateFileTest, UnusableFilesAreReportedAndLeftAsTheyAre)
{
    const std::string valid =
        R"({"cameras": {"A": {"firmwareVersion": "2.6.5012", "eeprom": ")" + EepromHex(0x11) + R"("}}})";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const auto text = [](std::string contents) {
        return [contents](const fs::path& at) { std::ofstream(at, std::ios::binary) << contents; };
    };
    // Each case spoils the path in one way and names the reason the host must report.
    const Case cases[] = {
        {"truncated", text(valid.substr(0, valid.size() / 2)), "not JSON, or cut short"},
        {"empty", text(""), "empty"},
        {"garbage", text("\x89PNG\r\n\x1a\n"), "not JSON, or cut short"},
        {"array", text("[1, 2]"), "no \"cameras\" object"},
        {"cameras list", text(R"({"cameras": []})"), "no \"cameras\" object"},
        {"entry without eeprom", text(R"({"cameras": {"A": {"firmwareVersion": "2.6.5012"}}})"),
         "camera \"A\": no text \"eeprom\""},
        {"short eeprom", text(R"({"cameras": {"A": {"firmwareVersion": "2.6.5012", "eeprom": "aa55"}}})"),
         "camera \"A\": \"eeprom\" holds 4 hex digits instead of 131072"},
        {"bad version", text(R"({"cameras": {"B": {"firmwareVersion": "2.6", "eeprom": ""}}})"),
         "camera \"B\": \"firmwareVersion\" is not major.minor.build"},
        {"directory", [](const fs::path& at) { fs::create_directory(at); }, "is a directory, not a regular file"},
        {"named pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "is a named pipe, not a regular file"},
        {"device node",
         [](const fs::path& at) {
             // Without the right to make device nodes the case is left out.
             static_cast<void>(mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)));
         },
         "is a character device, not a regular file"},
        {"symbolic link", [&](const fs::path& at) { fs::create_symlink(dir / "elsewhere.json", at); },
         "is a symbolic link, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        c.make(path);
        // A case that could not create anything at the path, such as a device node made without
        // the right to make one, is skipped.
        if (!fs::exists(fs::symlink_status(path)))
            continue;
        const auto kind = fs::symlink_status(path).type();
        // Contents are saved only for a regular file, to compare after the host is gone.
        const std::string before = fs::is_regular_file(fs::symlink_status(path)) ? Read(path) : "";

        testing::internal::CaptureStderr();
        {
            // The host and camera live in this block, so the host is destroyed before the captured
            // stderr is checked.
            EmulatedUsbHost host({Camera("A")}, CameraStateFile(path));
            EXPECT_EQ(host.Cameras()[0]->RunningFirmware().ToString(), "2.5.4660") << "the profile's camera";
            OpenedCamera camera(host);
            // Writing to the EEPROM still succeeds; the change is simply not kept.
            EXPECT_EQ(camera.WriteEeprom(0x40, 0x5A), kUsbSuccess);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Emulated camera: cannot use the state file " + path.string() + ": " + c.reason +
                      ". It is left as it is; the cameras start from their profile and their changes are not "
                      "kept.\n");
        // The path keeps its type and, when it is a regular file, its contents. The symbolic
        // link's target is never created.
        EXPECT_EQ(fs::symlink_status(path).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(Read(path), before);
        }
        EXPECT_FALSE(fs::exists(dir / "elsewhere.json"));
    }
}

TEST_F(CameraStateFileTest, WrittenOnlyWhenACameraChangesAndKeepsTheOtherProfilesCameras)
{
    {
        EmulatedUsbHost host({Camera("A"), Camera("B")}, CameraStateFile(path));
        OpenedCamera camera(host);
    }
    // Opening a camera alone changes nothing, so no file appears.
    EXPECT_FALSE(fs::exists(path)) << "nothing changed, nothing written";

    {
        EmulatedUsbHost host({Camera("A"), Camera("B")}, CameraStateFile(path));
        // Only camera B, at index 1, is written, so the file holds B alone.
        EXPECT_EQ(OpenedCamera(host, 1).WriteEeprom(0x40, 0x5A), kUsbSuccess);
    }
    auto saved = Saved(path);
    ASSERT_EQ(saved.size(), 1u) << "only the camera that changed";
    EXPECT_EQ(saved.at("B").eeprom[0x40], 0x5A);
    struct stat first {};
    ASSERT_EQ(stat(path.c_str(), &first), 0);
    {
        EmulatedUsbHost host({Camera("B")}, CameraStateFile(path));
        EXPECT_EQ(host.Cameras()[0]->Eeprom()[0x40], 0x5A);
    }
    struct stat second {};
    ASSERT_EQ(stat(path.c_str(), &second), 0);
    // The same inode shows that the run which changed nothing did not replace the file.
    EXPECT_EQ(second.st_ino, first.st_ino) << "a run that changes nothing leaves the file alone";

    {
        // This host has no camera B, yet B's entry stays beside C's new one.
        EmulatedUsbHost host({Camera("C")}, CameraStateFile(path));
        EXPECT_EQ(OpenedCamera(host).WriteEeprom(0x41, 0x33), kUsbSuccess);
    }
    saved = Saved(path);
    ASSERT_EQ(saved.size(), 2u) << "B of the other profile is kept";
    EXPECT_EQ(saved.at("B").eeprom[0x40], 0x5A);
    EXPECT_EQ(saved.at("C").eeprom[0x41], 0x33);
    // The file is made readable and writable by its owner only.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Only the state file and lock files may remain in the folder, with no temporary copies.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.path() == path || entry.path().extension() == ".lock") << "left behind: " << entry.path();
}

TEST_F(CameraStateFileTest, WhatTheCameraKeepsIsInTheFileAsSoonAsItIsWritten)
{
    EmulatedUsbHost host({Camera("A")}, CameraStateFile(path));
    OpenedCamera camera(host);
    ASSERT_EQ(camera.WriteEeprom(0x20, 0x01), kUsbSuccess);
    // The state file is read while the host still lives, which shows that each EEPROM write is
    // saved at once.
    EXPECT_EQ(Saved(path).at("A").eeprom[0x20], 0x01) << "before the host goes";
    ASSERT_EQ(camera.WriteEeprom(0x21, 0x02), kUsbSuccess);
    EXPECT_EQ(Saved(path).at("A").eeprom[0x21], 0x02);

    // A finished finalize is the camera's next firmware, before any reboot.
    const std::string image = "AIT842VERSIONMAGIC<2.6.5012>";
    std::vector<std::uint8_t> piece(32, 0);
    std::copy(image.begin(), image.end(), piece.begin());
    // The control-4 requests before and after the single piece sent on selector 3 bracket the
    // image, whose version marker names 2.6.5012.
    ASSERT_EQ(camera.Set(kAitCustomUnitId, 4, {1, 0, 0, 1, 0, 0, 0, 0}), kUsbSuccess);
    ASSERT_EQ(camera.Set(kAitCustomUnitId, 3, piece), kUsbSuccess);
    ASSERT_EQ(camera.Set(kAitCustomUnitId, 4, {1, 1, 0, 0, 0, 0, 0, 0}), kUsbSuccess);
    EXPECT_EQ(Saved(path).at("A").firmware.ToString(), "2.5.4660") << "still finalizing";
    // Advancing the virtual clock lets finalizing finish without real waiting.
    clock->Advance(10s);
    std::uint8_t status[8] = {};
    // A class GET_CUR request (0xA1, 0x81) on selector 5 of the custom unit reads the 8-byte
    // status through the device. After that read, the saved firmware is the new version.
    DeviceRequest read{0xA1, 0x81, 5 << 8, kAitCustomUnitId << 8, 8, status, 0};
    auto services = host.Match({kCorvaVendorId, kCameraProductId, {}});
    std::unique_ptr<IUsbDevice> device;
    ASSERT_EQ(services[0]->Open(device), kUsbSuccess);
    ASSERT_EQ(device->DeviceRequest(read), kUsbSuccess);
    EXPECT_EQ(Saved(path).at("A").firmware.ToString(), "2.6.5012");
}

TEST_F(CameraStateFileTest, TwoRunsAtOnceLoseNothing)
{
    auto first = std::make_unique<EmulatedUsbHost>(std::vector{Camera("A")}, CameraStateFile(path));
    auto second = std::make_unique<EmulatedUsbHost>(std::vector{Camera("A")}, CameraStateFile(path));
    OpenedCamera camera(*first);
    ASSERT_EQ(camera.WriteEeprom(0x30, 0x77), kUsbSuccess);
    // The second run is refused the camera; what its own copy does is not kept.
    Xu(*second->Cameras()[0], corvane::test::kSetCur, kTestDebugUnitId, 3, {0x30, 0});
    Xu(*second->Cameras()[0], corvane::test::kSetCur, kTestDebugUnitId, 4, {0x99});
    // Destroying the second host must not replace the first host's 0x77 at address 0x30 with 0x99.
    second.reset();
    EXPECT_EQ(Saved(path).at("A").eeprom[0x30], 0x77);
    first.reset();
    EXPECT_EQ(Saved(path).at("A").eeprom[0x30], 0x77);

    EmulatedUsbHost next({Camera("A")}, CameraStateFile(path));
    // A later host starts from the kept value.
    EXPECT_EQ(next.Cameras()[0]->Eeprom()[0x30], 0x77);
}

TEST(CameraStateJson, FormattedStatesParseBack)
{
    CameraStates states;
    states["A"] = CameraState{FirmwareVersion{2, 6, 5012}, std::vector<std::uint8_t>(kEepromSize, 0xA5)};
    // A serial containing quotes checks that names are escaped when formatted and read back
    // correctly.
    states["B \"quoted\""] = CameraState{FirmwareVersion{1, 0, 0}, MakeEeprom(0xAA55, 1, 5, 0x01)};
    // Formatting and then parsing must give back each firmware version and every EEPROM byte
    // unchanged.
    const auto parsed = ParseCameraStates(FormatCameraStates(states));
    ASSERT_EQ(parsed.size(), 2u);
    for (const auto& [serial, state] : states) {
        EXPECT_EQ(parsed.at(serial).firmware, state.firmware);
        EXPECT_EQ(parsed.at(serial).eeprom, state.eeprom);
    }
}

} // namespace
