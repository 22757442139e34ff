// A camera's locks under umockdev, whose device nodes are plain files of the
// testbed: flock on them behaves as on the kernel's nodes.
#include "platform/usb/CameraLocks.h"
#include "platform/usb/UsbStatus.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "usbfs/UsbfsFixture.h"
#include "uvc/UvcDeviceFactory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

using namespace corvane::platform::usb;
using namespace corvane::product;
using corvane::test::kCamera;
using corvane::test::UsbfsTest;
using corvane::uvc::UvcDeviceFactory;

namespace {

// This process first opens the camera through its video node. The second host keeps its place
// locks in a fresh folder, so the two never meet on a place lock; yet Open is refused, and the
// message names this process's pid.
TEST_F(UsbfsTest, AnUpdaterWithAnotherLockFolderOnTheOtherPathMeetsTheCamerasNode)
{
    auto& camera = Add();
    StartVideoDriver();
    const auto device = UvcDeviceFactory().CreateUvcDevice(kCamera);
    ASSERT_TRUE(device) << "through the video node, which claims nothing";

    // A second updater, as another process: libusb, and place locks of its own.
    camera.ClearIoctls();
    camera.Camera().ClearRequests();
    const corvane::test::TempDir elsewhere;
    libusb::LibusbHost other(libusb::LibusbTimeouts{}, std::make_shared<CameraLocks>(elsewhere.Path()));
    auto services = other.Match({kCorvaVendorId, kCameraProductId, {}});
    ASSERT_EQ(services.size(), 1u);
    testing::internal::CaptureStderr();
    std::unique_ptr<IUsbDevice> refused;
    // The refusal leaves the out pointer empty and, as the checks below confirm, sends no ioctl
    // and no request to the camera.
    EXPECT_EQ(services[0]->Open(refused), kUsbExclusiveAccess);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The camera on USB bus 1, port 1 is in use by another updater (process " +
                        std::to_string(getpid()) + ")."),
              std::string::npos)
        << said;
    EXPECT_FALSE(refused);
    EXPECT_TRUE(camera.Ioctls().empty());
    EXPECT_TRUE(camera.Camera().Requests().empty());
}

// Points the lock folder at a directory that is never created, so taking the place lock fails with
// ENOENT. Device creation then fails before any usbfs ioctl, and CameraLockFailure keeps the same
// text as the message.
TEST_F(UsbfsTest, ACameraWhoseLockCannotBeTakenIsNotTouched)
{
    auto& camera = Add();
    const auto folder = runtime / "missing";
    environment.Set("CORVA_LOCK_DIR", folder.string());
    StartLibusb();
    camera.ClearIoctls();
    camera.Camera().ClearRequests();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(UvcDeviceFactory().CreateUvcDevice(kCamera));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string failure = "its lock cannot be taken: " + (folder / "corva-fwupdate-usb-1-1.lock").string() +
                                ": No such file or directory";
    EXPECT_NE(said.find("The camera on USB bus 1, port 1 is not used: " + failure + "."), std::string::npos) << said;
    EXPECT_EQ(CameraLockFailure(), failure);
    EXPECT_TRUE(camera.Ioctls().empty());
    EXPECT_TRUE(camera.Camera().Requests().empty());
}

// Runs the program as a child process under both backends with a missing lock folder. Each run
// must exit with status 1 and end its output on the lock error, and neither may reach the camera.
TEST_F(UsbfsTest, TheProgramOnEitherPathEndsWithOneWhenTheCamerasLockCannotBeTaken)
{
    auto& camera = Add();
    // Waits for the video node so the uvcvideo run finds the camera there and fails on its lock.
    ASSERT_TRUE(Await([&] {
        testbed->Sync();
        return !testbed->VideoNode(camera).empty();
    }));
    camera.ClearIoctls();
    camera.Camera().ClearRequests();
    const auto folder = runtime / "missing";
    for (const char* backend : {"libusb", "uvcvideo"}) {
        SCOPED_TRACE(backend);
        const auto run = corvane::test::RunProgram({CORVA_PROGRAM, "--versioninfo"},
                                                   {{"CORVA_USB_BACKEND", backend},
                                                    {"CORVA_LOCK_DIR", folder.string()},
                                                    {"CORVA_LOG_DIR", (runtime / "log").string()}});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(run.output.ends_with("ERROR: Unable to use the camera: its lock cannot be taken: " +
                                         (folder / "corva-fwupdate-usb-1-1.lock").string() +
                                         ": No such file or directory.\n"))
            << run.output;
    }
    EXPECT_TRUE(camera.Ioctls().empty());
    EXPECT_TRUE(camera.Camera().Requests().empty());
}

} // namespace
