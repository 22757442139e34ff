/*
 * Exercises EmulatedUsbHost, which puts virtual cameras in place of a USB bus. Each test builds
 * cameras from a CameraProfile or from environment variables, matches them as services, opens
 * devices and interfaces, and sends control requests through them. Plug, unplug and reboot changes
 * reach the host only when Poll runs, and subscribers see them only once the current RunLoop runs
 * its pending work. A camera state file carries firmware and EEPROM changes from one host to the
 * next, guarded by a lock whose loss makes the host refuse its cameras. Profile parsing and the
 * shipped profiles are checked at the end.
 */
#include "support/CameraTraffic.h"
#include "support/TempDir.h"

#include "emulation/CameraDescriptors.h"
#include "emulation/EmulatedEnvironment.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/bundle/Bundle.h"
#include "platform/clock/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/usb/CameraLock.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/UsbStrings.h"
#include "product/CameraImages.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::platform::RunLoop;
using corvane::platform::ScopedClock;
using corvane::platform::VirtualClock;

namespace {

// Builds a camera with default profile fields except its serial number and its port path, which
// fixes where it sits on the emulated bus and so its location id.
std::shared_ptr<VirtualCamera> Camera(const std::string& serial, std::vector<std::uint8_t> ports)
{
    CameraProfile profile;
    profile.serialNumber = serial;
    profile.ports = std::move(ports);
    return std::make_shared<VirtualCamera>(profile);
}

// One subscriber callback, kept with the properties the device had when the event was made, so a
// removal can still be checked against the old product id.
struct Event {
    UsbEvent event;
    UsbDeviceProperties properties;
};

// Every test runs on a VirtualClock installed as the platform clock for the test's lifetime, so
// reboot delays and finalize times pass only when the test advances it.
class EmulatedUsbHostTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ScopedClock scope{clock};
};

TEST_F(EmulatedUsbHostTest, MatchesAttachedCamerasByIds)
{
    EmulatedUsbHost host({Camera("A", {2}), Camera("B", {3, 1})});
    // A null product id or class matches any value; a given class must be one the camera's
    // interfaces carry: video here, audio not at all.
    EXPECT_EQ(host.Match({kCorvaVendorId, kCameraProductId, {}}).size(), 2u);
    EXPECT_EQ(host.Match({kCorvaVendorId, std::nullopt, {}}).size(), 2u);
    EXPECT_EQ(host.Match({kCorvaVendorId, kCameraRecoveryProductId, {}}).size(), 0u);
    EXPECT_EQ(host.Match({0x1234, kCameraProductId, {}}).size(), 0u);
    EXPECT_EQ(host.Match({kCorvaVendorId, kCameraProductId, kClassVideo}).size(), 2u);
    EXPECT_EQ(host.Match({kCorvaVendorId, kCameraProductId, kClassAudio}).size(), 0u);

    const auto services = host.Match({kCorvaVendorId, kCameraProductId, {}});
    // The location id follows the port path: port 2 gives 0x01200000, ports 3 then 1 give
    // 0x01310000, each port a nibble after the top byte; services come back in this order.
    EXPECT_EQ(services[0]->Properties().locationId, 0x01200000u);
    EXPECT_EQ(services[1]->Properties().locationId, 0x01310000u);
    EXPECT_EQ(services[0]->Properties().releaseNumber, 0x0100);

    // An unplugged camera drops out of Match at once, with no Poll needed.
    host.Cameras()[0]->Unplug();
    EXPECT_EQ(host.Match({kCorvaVendorId, kCameraProductId, {}}).size(), 1u);
}

TEST_F(EmulatedUsbHostTest, OpenedDeviceAnswersRequestsAndReadsItsStrings)
{
    EmulatedUsbHost host({Camera("CV42", {2})});
    auto services = host.Match({kCorvaVendorId, kCameraProductId, {}});
    ASSERT_EQ(services.size(), 1u);
    std::unique_ptr<IUsbDevice> device;
    ASSERT_EQ(services[0]->Open(device), kUsbSuccess);
    const auto strings = ReadDeviceStrings(*device);
    EXPECT_EQ(strings.serialNumber, "CV42");
    EXPECT_EQ(strings.productName, "Corva Camera");
    EXPECT_EQ(device->FindInterfaces(kClassVideo, kSubclassVideoControl), std::vector<std::uint8_t>{0});
    EXPECT_EQ(device->FindInterfaces(kClassVideo, kSubclassVideoStreaming), std::vector<std::uint8_t>{1});
    EXPECT_TRUE(device->FindInterfaces(kClassAudio, 1).empty());

    std::unique_ptr<IUsbInterface> interface;
    ASSERT_EQ(device->CreateInterface(0, interface), kUsbSuccess);
    std::uint8_t value[4] = {};
    // A class-specific interface read: selector 1 in the high byte of wValue, the unit in the high
    // byte of wIndex with interface 0 below it. The four bytes are the firmware version, with byte
    // 1 holding the major number, 2 for the default 2.5.4660.
    DeviceRequest request{0xA1, 0x81, 0x0100, static_cast<std::uint16_t>(kDeviceInfoUnitId << 8), 4, value, 0};
    EXPECT_EQ(interface->ControlRequest(request), kUsbSuccess);
    EXPECT_EQ(request.wLenDone, 4u);
    EXPECT_EQ(value[1], 2);

    // Selector 2 does not exist on this unit, so the camera stalls the pipe rather than failing
    // the whole device.
    DeviceRequest stalled{0xA1, 0x81, 0x0200, static_cast<std::uint16_t>(kDeviceInfoUnitId << 8), 4, value, 0};
    EXPECT_EQ(interface->ControlRequest(stalled), kUsbPipeStalled);

    // Unplug followed by Plug gives the camera a new connection, so both the interface on the old
    // one and the old service are refused with kUsbNoDevice.
    host.Cameras()[0]->Unplug();
    host.Cameras()[0]->Plug();
    EXPECT_EQ(interface->ControlRequest(request), kUsbNoDevice) << "a handle does not survive re-enumeration";
    EXPECT_EQ(services[0]->Open(device), kUsbNoDevice);
}

TEST_F(EmulatedUsbHostTest, ArrivalsAndRemovalsReachTheSubscribersRunLoop)
{
    EmulatedUsbHost host({Camera("A", {2})});
    auto& camera = *host.Cameras()[0];
    std::vector<Event> events;
    // Only events for this vendor id reach the callback, and only through the run loop of the
    // thread that subscribed.
    auto subscription = host.Subscribe(kCorvaVendorId, [&](UsbEvent event, const UsbDeviceProperties& properties) {
        events.push_back({event, properties});
    });
    // A subscription for another vendor must stay silent through every change below.
    auto other = host.Subscribe(0x1234, [&](UsbEvent, const UsbDeviceProperties&) { FAIL() << "other vendor"; });
    // The first Poll only records what is already attached; nothing is queued to announce it.
    host.Poll();
    RunLoop::Current()->RunPending();
    EXPECT_TRUE(events.empty()) << "a camera present before subscribing is not announced";

    camera.Unplug();
    host.Poll();
    EXPECT_TRUE(events.empty()) << "delivered only when the run loop runs";
    camera.Plug();
    host.Poll();
    RunLoop::Current()->RunPending();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, UsbEvent::Removed);
    EXPECT_EQ(events[1].event, UsbEvent::Arrived);
    EXPECT_EQ(events[1].properties.locationId, 0x01200000u);
    EXPECT_EQ(events[1].properties.productId, kCameraProductId);

    // A reboot into recovery: removal now, arrival under the recovery id later.
    events.clear();
    // Clears EEPROM byte 0 through the test-debug unit, address first then value, and then reboots
    // through the peripheral control unit. The changed EEPROM is read at the reboot, and the
    // camera comes back under the recovery product id.
    corvane::test::Xu(camera, corvane::test::kSetCur, kTestDebugUnitId, 3, {0, 0});
    corvane::test::Xu(camera, corvane::test::kSetCur, kTestDebugUnitId, 4, {0});
    corvane::test::Xu(camera, corvane::test::kSetCur, kPeripheralControlUnitId, 17, {1, 0, 0, 0});
    // This Poll sees the camera gone; the second one, after the 3 s reboot delay, sees it back.
    host.Poll();
    clock->Advance(3s);
    host.Poll();
    RunLoop::Current()->RunPending();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, UsbEvent::Removed);
    EXPECT_EQ(events[0].properties.productId, kCameraProductId);
    EXPECT_EQ(events[1].event, UsbEvent::Arrived);
    EXPECT_EQ(events[1].properties.productId, kCameraRecoveryProductId);

    // Events queued for a subscription that has gone are dropped.
    camera.Unplug();
    host.Poll();
    subscription.reset();
    events.clear();
    RunLoop::Current()->RunPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(EmulatedUsbHostTest, StateFileCarriesAnUpdateToTheNextRun)
{
    corvane::test::TempDir dir;
    const auto path = dir / "state.json";
    {
        // The host reads the state file at start and writes it when a camera reboots; camera B is
        // the one updated here.
        EmulatedUsbHost host({Camera("A", {2}), Camera("B", {3})}, CameraStateFile(path));
        auto services = host.Match({kCorvaVendorId, kCameraProductId, {}});
        std::unique_ptr<IUsbDevice> device;
        ASSERT_EQ(services[1]->Open(device), kUsbSuccess);
        std::unique_ptr<IUsbInterface> interface;
        ASSERT_EQ(device->CreateInterface(0, interface), kUsbSuccess);
        auto send = [&](std::uint8_t unit, std::uint8_t selector, std::vector<std::uint8_t> data) {
            auto request = corvane::test::SetCurRequest(unit, selector, data);
            return interface->ControlRequest(request);
        };
        // Writes 9 to EEPROM address 16, which the next host must still see.
        ASSERT_EQ(send(kTestDebugUnitId, 3, {16, 0}), kUsbSuccess);
        ASSERT_EQ(send(kTestDebugUnitId, 4, {9}), kUsbSuccess);
        // Starts a firmware transfer, sends one 32-byte piece holding only the image header with
        // its version, then finalizes; the expectations below show that this is enough for the
        // version to be taken.
        ASSERT_EQ(send(kAitCustomUnitId, 4, {1, 0, 0, 1, 0, 0, 0, 0}), kUsbSuccess);
        const std::string image = "AIT842VERSIONMAGIC<2.6.5012>";
        std::vector<std::uint8_t> piece(32, 0);
        std::copy(image.begin(), image.end(), piece.begin());
        ASSERT_EQ(send(kAitCustomUnitId, 3, piece), kUsbSuccess);
        ASSERT_EQ(send(kAitCustomUnitId, 4, {1, 1, 0, 0, 0, 0, 0, 0}), kUsbSuccess);
        // Finalize is busy for 6 s of virtual time, so 10 s leaves it done before the reboot.
        clock->Advance(10s);
        ASSERT_EQ(send(kPeripheralControlUnitId, 17, {1, 0, 0, 0}), kUsbSuccess);
        // Saved at the reboot, before the camera is back.
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    // A fresh host on the same file restores each camera: A unchanged at the default firmware, B
    // with the sent version and the EEPROM write.
    EmulatedUsbHost next({Camera("A", {2}), Camera("B", {3})}, CameraStateFile(path));
    EXPECT_EQ(next.Cameras()[0]->RunningFirmware().ToString(), "2.5.4660");
    EXPECT_EQ(next.Cameras()[1]->RunningFirmware().ToString(), "2.6.5012");
    EXPECT_EQ(next.Cameras()[1]->Eeprom()[16], 9);
}

TEST_F(EmulatedUsbHostTest, ASecondHostOnTheStateFileOpensNothingAndWritesNothing)
{
    corvane::test::TempDir dir;
    const auto path = dir / "state.json";
    // The first host holds the state file's lock for its lifetime; the second one, in the same
    // process, finds it taken.
    auto first = std::make_unique<EmulatedUsbHost>(std::vector{Camera("A", {2})}, CameraStateFile(path));
    auto second = std::make_unique<EmulatedUsbHost>(std::vector{Camera("A", {2})}, CameraStateFile(path));
    ASSERT_EQ(second->Match({kCorvaVendorId, kCameraProductId, {}}).size(), 1u) << "the camera is seen";
    std::unique_ptr<IUsbDevice> device;
    testing::internal::CaptureStderr();
    // Refusal comes at Open, not at Match, and prints the holder's process id before any request
    // reaches the camera.
    EXPECT_EQ(second->Match({kCorvaVendorId, kCameraProductId, {}})[0]->Open(device), kUsbExclusiveAccess);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The camera with serial number A (emulated) is in use by another updater (process " +
                  std::to_string(getpid()) +
                  "). Only one updater may work on a camera at a time: nothing was sent to it. Run again once the "
                  "other one has ended.\n");
    EXPECT_FALSE(device);
    EXPECT_TRUE(second->Cameras()[0]->Requests().empty());
    // The refusal is also recorded in CameraHeldElsewhere.
    EXPECT_TRUE(CameraHeldElsewhere());

    // Releasing the first host's lock does not let the second retry: the refusal it met at its
    // start holds.
    first.reset();
    EXPECT_EQ(second->Match({kCorvaVendorId, kCameraProductId, {}})[0]->Open(device), kUsbExclusiveAccess)
        << "a host that started refused stays so";
    // Changes the camera's EEPROM directly so the host has something it could save; the check
    // below shows it still writes no file.
    corvane::test::Xu(*second->Cameras()[0], corvane::test::kSetCur, kTestDebugUnitId, 4, {0x42});
    second.reset();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the refused host wrote no state";
}

TEST_F(EmulatedUsbHostTest, AStateLockThatCannotBeTakenRefusesTheCamerasAndWritesNothing)
{
    corvane::test::TempDir dir;
    const auto path = dir / "state.json";
    // A directory where the lock file belongs cannot be opened as a regular file, so the lock
    // cannot be taken.
    std::filesystem::create_directory(dir / "state.json.lock");
    auto host = std::make_unique<EmulatedUsbHost>(std::vector{Camera("L", {2})}, CameraStateFile(path));
    std::unique_ptr<IUsbDevice> device;
    testing::internal::CaptureStderr();
    // at(0) makes a host that saw no camera fail the test instead of reading past the end.
    EXPECT_EQ(host->Match({kCorvaVendorId, kCameraProductId, {}}).at(0)->Open(device), kUsbExclusiveAccess);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The camera with serial number L (emulated) is not used: its lock cannot be taken: " +
                  (dir / "state.json.lock").string() +
                  ": not a regular file. Without its lock a second updater could work on the camera at the same "
                  "time: nothing was sent to it.\n");
    EXPECT_FALSE(device);
    // CameraLockFailure records this case, apart from CameraHeldElsewhere.
    EXPECT_TRUE(CameraLockFailure());
    corvane::test::Xu(*host->Cameras()[0], corvane::test::kSetCur, kTestDebugUnitId, 4, {0x42});
    host.reset();
    EXPECT_FALSE(std::filesystem::exists(path)) << "no state written without the lock";
}

TEST_F(EmulatedUsbHostTest, EnvironmentSelectsAShippedProfileAndTheStateFile)
{
    corvane::test::TempDir dir;
    ::setenv("CORVA_EMULATED_CAMERA", "two-cameras", 1);
    ::setenv("CORVA_EMULATED_STATE", (dir / "state.json").c_str(), 1);
    // A bare profile name resolves to a shipped profile; creating the host and matching change
    // nothing, so no state file appears.
    EXPECT_EQ(CreateHostFromEnvironment()->Match({kCorvaVendorId, kCameraProductId, {}}).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir / "state.json")) << "nothing changed";

    ::setenv("CORVA_EMULATED_CAMERA", (dir / "missing.json").c_str(), 1);
    // A profile path that does not exist yields a host with no cameras rather than an error;
    // nullopt for the product matches any.
    EXPECT_TRUE(CreateHostFromEnvironment()->Match({kCorvaVendorId, std::nullopt, {}}).empty());
    ::unsetenv("CORVA_EMULATED_CAMERA");
    ::unsetenv("CORVA_EMULATED_STATE");
}

TEST_F(EmulatedUsbHostTest, CamerasFromTheEnvironmentKeepNoRequests)
{
    ::setenv("CORVA_EMULATED_CAMERA", "camera-outdated", 1);
    // Cameras made from the environment have request recording switched off, yet they still
    // answer, as the four-byte firmware read shows.
    const auto host = CreateHostFromEnvironment();
    ::unsetenv("CORVA_EMULATED_CAMERA");
    ASSERT_EQ(host->Cameras().size(), 1u);
    auto& camera = *host->Cameras()[0];
    EXPECT_EQ(corvane::test::Xu(camera, corvane::test::kGetCur, kDeviceInfoUnitId, 1, {}, 4).data.size(), 4u);
    EXPECT_TRUE(camera.Requests().empty());
}

TEST_F(EmulatedUsbHostTest, TimeScaleInstallsAScaledClockWithinItsRange)
{
    ::setenv("CORVA_EMULATED_CAMERA", "no-camera", 1);
    // Accepted factors span 0.001 to 1000000 inclusive, fractions included; each becomes a
    // ScaledClock with exactly that factor.
    for (const char* text : {"40", "0.001", "1000000", "2.5"}) {
        ::setenv("CORVA_TIME_SCALE", text, 1);
        // Restores the test's VirtualClock at the end of each pass, since creating the host
        // replaces the platform clock.
        ScopedClock restore(clock);
        CreateHostFromEnvironment();
        auto scaled = std::dynamic_pointer_cast<corvane::platform::ScaledClock>(corvane::platform::Clock());
        ASSERT_TRUE(scaled) << text;
        EXPECT_EQ(scaled->Factor(), std::stod(text));
    }
    // Rejected: non-finite values, values outside the range, trailing or leading characters and
    // hex notation; each prints one warning and leaves the clock as it was.
    for (const char* text : {"inf", "1e300", "nan", "0", "-1", "0.0009", "1000001", "40x", " 40", "0x10"}) {
        ::setenv("CORVA_TIME_SCALE", text, 1);
        ScopedClock restore(clock);
        testing::internal::CaptureStderr();
        CreateHostFromEnvironment();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Ignoring CORVA_TIME_SCALE \"" + std::string(text) +
                      "\": not a number from 0.001 to 1000000; the emulation runs in real time.\n");
        EXPECT_EQ(corvane::platform::Clock(), clock) << text;
    }
    ::unsetenv("CORVA_TIME_SCALE");
    ::unsetenv("CORVA_EMULATED_CAMERA");
}

TEST_F(EmulatedUsbHostTest, AProfileThatIsNotARegularFileIsRefused)
{
    corvane::test::TempDir dir;
    const auto pipe = dir / "pipe.json";
    // Reading a named pipe with no writer would block, so it has to be refused by its file type;
    // the host then has no cameras.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ::setenv("CORVA_EMULATED_CAMERA", pipe.c_str(), 1);
    testing::internal::CaptureStderr();
    const auto host = CreateHostFromEnvironment();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Emulated camera: profile " + pipe.string() + ": is a named pipe, not a regular file\n");
    EXPECT_TRUE(host->Cameras().empty());
    ::unsetenv("CORVA_EMULATED_CAMERA");
}

TEST(ShippedProfiles, AllParseAndNameResolvesToTheBundle)
{
    // Each file in the bundle's profiles directory must parse, and at least 14 must be found, so
    // an empty or wrong directory fails.
    const auto dir = corvane::platform::Bundle::Main().ResourceDir() / "profiles";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_NO_THROW(LoadProfile(entry.path())) << entry.path();
        ++count;
    }
    EXPECT_GE(count, 14);
    // The recovery profile's first EEPROM byte is 0xFF and the default profile runs 2.5.4660; an
    // unknown name resolves to nothing.
    EXPECT_EQ(LoadProfile(*ResolveProfile("two-cameras")).size(), 2u);
    EXPECT_EQ(LoadProfile(*ResolveProfile("recovery"))[0].eeprom[0], 0xFF);
    EXPECT_EQ(LoadProfile(*ResolveProfile(kDefaultProfile))[0].firmware.ToString(), "2.5.4660");
    EXPECT_FALSE(ResolveProfile("no-such-profile"));

    // One minor revision behind the shipped EEPROM image, whose pattern and
    // fields it shares: 16 of the image's bytes differ, the brand matches.
    const auto minor = LoadProfile(*ResolveProfile("camera-minor-revision"))[0].eeprom;
    // Builds the reference EEPROM image from its signature and the listed fields, then counts
    // differing bytes with the brand byte left out of the count.
    const auto image = corvane::product::EepromBytes({corvane::product::kEepromSignature, 1, 6, 384, std::nullopt});
    std::size_t differing = 0;
    for (std::size_t address = 0; address < image.size(); ++address)
        differing += address != corvane::product::kEepromBrandAddress && minor[address] != image[address] ? 1 : 0;
    EXPECT_EQ(differing, 16u);
    EXPECT_EQ(minor[corvane::product::kEepromBrandAddress], 0xBB);
    // A name that looks like a path is returned as given, without lookup.
    EXPECT_EQ(ResolveProfile("./mine.json"), std::filesystem::path("./mine.json"));
}

TEST(CameraProfileParsing, ReadsEveryKeyAndRejectsMistakes)
{
    // A profile setting every key: ids may be decimal numbers or hex strings, and EEPROM addresses
    // in fault sets may be either form.
    const auto cameras = ParseProfile(R"({"cameras": [{
        "vendorId": "0x1234", "productId": 4660, "releaseNumber": "0200", "productName": "X",
        "serialNumber": "S", "bus": 3, "ports": [1, 2], "firmwareVersion": "1.2.3",
        "eeprom": {"version": "4.5", "signature": "0000", "brand": "AA"},
        "latencyMs": 2, "rebootDelayMs": 100, "finalizeMs": 50,
        "faults": {"rejectInitiate": true, "stallAtPiece": 4, "unplugAtRequest": 9, "finalize": "neverDone",
                   "failingStatusReads": 2, "eepromFailOnce": [16], "eepromFailAlways": ["0x121"],
                   "eepromLostOnce": [17], "eepromLostAlways": ["0x20"], "eepromReadsEmpty": true,
                   "eepromUnreadableOnce": [0], "staysGoneAfterReboot": true, "bootsOldFirmware": true}}]})");
    ASSERT_EQ(cameras.size(), 1u);
    const auto& c = cameras[0];
    EXPECT_EQ(c.vendorId, 0x1234);
    EXPECT_EQ(c.productId, 4660);
    EXPECT_EQ(c.releaseNumber, 0x0200);
    EXPECT_EQ(c.ports, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(c.firmware, (FirmwareVersion{1, 2, 3}));
    // The eeprom block sets bytes: signature "0000" puts 0 at address 0, version "4.5" puts the
    // major 4 at 16 and the minor 5 at 15, and brand "AA" puts 0xAA at 0x121.
    EXPECT_EQ(c.eeprom[0], 0);
    EXPECT_EQ(c.eeprom[16], 4);
    EXPECT_EQ(c.eeprom[15], 5);
    EXPECT_EQ(c.eeprom[0x121], 0xAA);
    EXPECT_EQ(c.latency, 2ms);
    EXPECT_TRUE(c.faults.rejectInitiate);
    EXPECT_EQ(c.faults.stallAtPiece, 4u);
    EXPECT_EQ(c.faults.unplugAtRequest, 9u);
    EXPECT_EQ(c.faults.finalize, FinalizeOutcome::NeverDone);
    EXPECT_EQ(c.faults.eepromFailAlways, (std::set<std::uint16_t>{0x121}));
    EXPECT_EQ(c.faults.eepromLostOnce, (std::set<std::uint16_t>{17}));
    EXPECT_EQ(c.faults.eepromLostAlways, (std::set<std::uint16_t>{0x20}));
    EXPECT_TRUE(c.faults.eepromReadsEmpty);
    EXPECT_EQ(c.faults.eepromUnreadableOnce, (std::set<std::uint16_t>{0}));
    EXPECT_TRUE(c.faults.staysGoneAfterReboot);
    EXPECT_TRUE(c.faults.bootsOldFirmware);

    // Each is refused with runtime_error: wrong top level, misspelled key, unparsable or
    // out-of-range id, two-part version, zero piece index, unknown finalize, a number where a bool
    // belongs, two default cameras, port 16, non-finite latency, unknown fill and an address past
    // 0xFFFF.
    for (const char* bad : {"[]", "{\"cameras\": [{\"productid\": 1}]}", "{\"cameras\": [{\"vendorId\": \"xyz\"}]}",
                            "{\"cameras\": [{\"vendorId\": 70000}]}", "{\"cameras\": [{\"firmwareVersion\": \"2.5\"}]}",
                            "{\"cameras\": [{\"faults\": {\"stallAtPiece\": 0}}]}",
                            "{\"cameras\": [{\"faults\": {\"finalize\": \"maybe\"}}]}",
                            "{\"cameras\": [{\"faults\": {\"eepromReadsEmpty\": 1}}]}", "{\"cameras\": [{}, {}]}",
                            "{\"cameras\": [{\"ports\": [16]}]}", "not json", "{\"cameras\": [{\"latencyMs\": 1e999}]}",
                            "{\"cameras\": [{\"eeprom\": {\"fill\": \"patterned\"}}]}",
                            "{\"cameras\": [{\"eeprom\": {\"changed\": [65536]}}]}"})
        EXPECT_THROW(ParseProfile(bad), std::runtime_error) << bad;
}

TEST(CameraProfileParsing, DeclaresAHandfulOfCamerasAtMost)
{
    // Builds a profile of count cameras, each with its own serial, so only the count can cause a
    // refusal.
    const auto profile = [](std::size_t count) {
        std::string text = "{\"cameras\": [";
        for (std::size_t i = 0; i < count; ++i)
            text += (i ? ", " : "") + std::string("{\"serialNumber\": \"S") + std::to_string(i) + "\"}";
        return text + "]}";
    };
    // Exactly the limit is accepted.
    EXPECT_EQ(ParseProfile(profile(corvane::emulation::kMaxProfileCameras)).size(),
              corvane::emulation::kMaxProfileCameras);
    // Refused before any of them is made: within the file's size limit a
    // profile could otherwise declare thousands, each with its own EEPROM.
    try {
        ParseProfile(profile(15'000));
        ADD_FAILURE() << "a profile of 15000 cameras is taken";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "a profile declares at most 8 cameras, not 15000");
    }
}

} // namespace
