// A whole update through the engine on the libusb backend: the controller,
// the registered camera tasks and the UVC layer talk usbfs to the virtual
// camera, which reboots twice on the way.
#include "emulation/EmulatedEnvironment.h"
#include "fwupdate/ErrorCodes.h"
#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/backend/RegisterBackend.h"
#include "fwupdate/backend/S19Image.h"
#include "fwupdate/controller/UpdateController.h"
#include "platform/bundle/Bundle.h"
#include "platform/usb/UsbStatus.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "support/ObservingClock.h"
#include "usbfs/UsbfsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace corvane::fwupdate;
using namespace corvane::emulation;
using corvane::fwupdate::backend::RegisterBackend;
using corvane::fwupdate::backend::S19Image;
using corvane::fwupdate::controller::ControllerServices;
using corvane::fwupdate::controller::UpdateController;
using corvane::test::ObservingClock;
using corvane::test::ShippedEepromBytes;
using corvane::test::UsbfsTest;

namespace {

// Updates the video firmware and the EEPROM of a camera from the camera-outdated profile, then
// checks what the camera holds, what the tasks read after a reset, and who holds interface 0
// before and after the controller is destroyed.
TEST_F(UsbfsTest, WholeUpdateOfFirmwareAndEepromThroughTheEngine)
{
    const auto profilePath = ResolveProfile("camera-outdated");
    ASSERT_TRUE(profilePath);
    auto& camera = Add(LoadProfile(*profilePath).at(0));
    StartLibusb();
    // At every wait of the run, sysfs and libusb catch up with the camera,
    // as they would in the time a real camera takes to come back.
    const auto observing = std::make_shared<ObservingClock>([this] { Settle(); });
    const corvane::platform::ScopedClock clockScope(observing);

    ControllerServices services;
    services.checkHostPower = [] { return corvane::util::Result(true); };
    // Held through a unique_ptr so the controller can be destroyed at the end while the camera is
    // still there to observe.
    auto owned = std::make_unique<UpdateController>(services);
    auto& controller = *owned;
    ASSERT_TRUE(RegisterBackend(controller));
    ASSERT_TRUE(controller.SetTaskImageProvider("video", std::make_unique<ResourceImageProvider>("VIDEO")));
    ASSERT_TRUE(controller.SetTaskImageProvider("eeprom", std::make_unique<ResourceImageProvider>("EEPROM")));
    auto tasks = controller.GetMutableTasks();
    // Index 0 is the video task and index 1 the EEPROM task, going by the versions: device info is
    // what the camera reports now, image info what the VIDEO and EEPROM resources carry.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]->GetDeviceInfo(false).version, "2.5.4660");
    EXPECT_EQ(tasks[0]->GetImageInfo().version, "2.6.5012");
    EXPECT_EQ(tasks[1]->GetDeviceInfo(false).version, "1.5");
    EXPECT_EQ(tasks[1]->GetImageInfo().version, "1.6");

    ASSERT_TRUE(controller.CanPerformUpdate());
    ASSERT_TRUE(controller.StartUpdate());
    // StartUpdate returns while the update runs, so the test spins until the controller reports
    // idle.
    while (!controller.IsIdle())
        std::this_thread::yield();
    bool success = false;
    ASSERT_TRUE(controller.GetUpdateResult(success));
    EXPECT_TRUE(success);
    EXPECT_EQ(controller.GetErrorCode(), kNoError);

    // Moves the observing clock on and settles again, so whatever the camera still does after the
    // engine went idle has ended before its firmware and EEPROM are read.
    observing->Advance(3s);
    Settle();
    EXPECT_EQ(camera.Camera().RunningFirmware(), (FirmwareVersion{2, 6, 5012}));
    auto expected = ShippedEepromBytes();
    ASSERT_GT(expected.size(), 0x121u);
    // The expected EEPROM is the shipped image with the byte at 0x121 set to 0xBB. The size check
    // keeps that index in range, and std::equal compares as many bytes as the expected image has.
    expected[0x121] = 0xBB;
    const auto eeprom = camera.Camera().Eeprom();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), eeprom.begin()));

    controller.Reset();
    // After Reset the tasks read the camera again and report the image versions as the device's.
    tasks = controller.GetMutableTasks();
    EXPECT_EQ(tasks[0]->GetDeviceInfo(false).version, "2.6.5012");
    EXPECT_EQ(tasks[1]->GetDeviceInfo(false).version, "1.6");
    EXPECT_EQ(camera.Driver(0), "usbfs") << "the tasks hold the camera open, its interface claimed";
    owned.reset();
    EXPECT_EQ(camera.Driver(0), "uvcvideo") << "closing the camera gives the interface back to its driver";
}

// Updates a camera whose profile unplugs it mid-update, once with the hub slow to notice and once
// with it noticing at once; both runs must log the matching UsbStatus and end with the video
// send-data error.
TEST_F(UsbfsTest, ACameraUnpluggedMidTransferEndsTheVideoTaskWithItsCodeWhateverTheKernelSaysFirst)
{
    // The piece that meets the camera gone ends with a protocol error while
    // the hub has not noticed, or as a device gone once it has.
    struct Case {
        const char* what;
        std::optional<std::chrono::milliseconds> hubNotice;
        corvane::platform::usb::UsbStatus status;
    };
    const auto profilePath = ResolveProfile("unplug-at-piece");
    ASSERT_TRUE(profilePath);
    std::uint8_t bus = 1;
    StartLibusb();
    for (const auto& c : {Case{"protocol error first", std::nullopt, corvane::platform::usb::kUsbIoError},
                          Case{"noticed at once", 0ms, corvane::platform::usb::kUsbNoDevice}}) {
        SCOPED_TRACE(c.what);
        // nullopt keeps the hub from noticing, so the failing transfer gets a protocol error; 0ms
        // lets it notice at once, giving a device gone.
        testbed->SetHubNotice(c.hubNotice);
        auto profile = LoadProfile(*profilePath).at(0);
        profile.bus = bus++;
        auto& camera = Add(profile);
        // Matching on the vendor alone, this waits until the host lists exactly one camera.
        ASSERT_TRUE(Await([&] {
            return host->Match({corvane::product::kCorvaVendorId, std::nullopt, std::nullopt}).size() == 1;
        }));

        ControllerServices services;
        services.checkHostPower = [] { return corvane::util::Result(true); };
        UpdateController controller(services);
        ASSERT_TRUE(RegisterBackend(controller));
        ASSERT_TRUE(controller.SetTaskImageProvider("video", std::make_unique<ResourceImageProvider>("VIDEO")));
        ASSERT_TRUE(controller.SetTaskImageProvider("eeprom", std::make_unique<ResourceImageProvider>("EEPROM")));
        // The controller logs the failing request's status to stdout as its numeric UsbStatus
        // value.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(controller.StartUpdate());
        while (!controller.IsIdle())
            std::this_thread::yield();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("ControlRequest Failed with Error=" +
                                                              std::to_string(static_cast<std::int32_t>(c.status))),
                  std::string::npos);
        bool success = true;
        ASSERT_TRUE(controller.GetUpdateResult(success));
        EXPECT_FALSE(success);
        EXPECT_EQ(controller.GetErrorCode(), kErrorVideoDeviceSendDataFail);
        EXPECT_FALSE(camera.Camera().Attached());

        // Restores the testbed's usual hub notice, so the unplug is noticed and the host drops the
        // camera before the next case adds one.
        testbed->SetHubNotice(corvane::test::UsbfsTestbed::kHubNotice);
        ASSERT_TRUE(Await([&] {
            return host->Match({corvane::product::kCorvaVendorId, std::nullopt, std::nullopt}).empty();
        }));
    }
}

} // namespace
