/*
 * Drives VideoDeviceUpdateTask against emulated cameras and an in-memory image provider. Each test
 * checks the records, the requests the camera sees, the time slept and the log. Image cases vary
 * the text to show how the 'AIT842' signature and the text after 'VERSIONMAGIC<' are read. Device
 * cases attach zero to three cameras. Run cases follow the update through 32-byte data pieces, the
 * initiate and finalize writes, status polls and the reboot, and show where each fault stops the
 * run and which error code it leaves. Table cases attach cameras and call Reset first, so cached
 * records from the previous case are not reused.
 */
#include "fwupdate/backend/VideoDeviceUpdateTask.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/backend/TaskTestSupport.h"
#include "product/UsbIds.h"
#include "support/CameraTraffic.h"
#include "support/CameraUnits.h"
#include "support/EmulatedCameras.h"
#include "support/MemoryImageProvider.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace corvane::fwupdate;
using namespace corvane::product;
using corvane::emulation::CameraFaults;
using corvane::emulation::FinalizeOutcome;
using corvane::emulation::FirmwareVersion;
using corvane::emulation::kAitCustomUnitId;
using corvane::emulation::kPeripheralControlUnitId;
using corvane::fwupdate::backend::VideoDeviceUpdateTask;
using corvane::test::Bytes;
using corvane::test::CameraProfile;
using corvane::test::EmulatedCameras;
using corvane::test::Error;
using corvane::test::Errors;
using corvane::test::FirmwareImage;
using corvane::test::kFinalize;
using corvane::test::kInitiate;
using corvane::test::kReboot;
using corvane::test::kStalled;
using corvane::test::LogEntry;
using corvane::test::MemoryImageProvider;
using corvane::test::RecordingLogger;
using corvane::test::ShownRecord;
using corvane::util::LogLevel;

// The hooks, reachable for the cases that the task base never lets happen.
class VideoTask : public VideoDeviceUpdateTask {
public:
    using VideoDeviceUpdateTask::DoGetUpdateProgress;
    using VideoDeviceUpdateTask::DoGetUpdateResult;
    using VideoDeviceUpdateTask::DoOpenDevice;
    using VideoDeviceUpdateTask::DoPerformUpdate;
};

class VideoDeviceUpdateTaskTest : public testing::Test {
protected:
    VideoDeviceUpdateTaskTest()
    {
        // The provider starts with a good image of version 2.6.5012. `image` is kept so tests can
        // change its contents later.
        auto provider = std::make_unique<MemoryImageProvider>(FirmwareImage("2.6.5012"));
        image = provider.get();
        task.SetImageProvider(std::move(provider));
        task.SetLogger(&log);
    }

    // With finalize at 0 ms, the camera reports done at the first status poll.
    static CameraProfile Profile(CameraFaults faults, std::chrono::milliseconds finalize = 6000ms)
    {
        CameraProfile profile;
        profile.faults = std::move(faults);
        profile.finalizeDuration = finalize;
        return profile;
    }

    // Runs the update; true when it ended with success.
    bool Run()
    {
        EXPECT_TRUE(task.PerformUpdate());
        EXPECT_EQ(task.GetUpdateProgress(), 100);
        // The hook's own progress must also read 100 after a run.
        EXPECT_EQ(task.DoGetUpdateProgress(), 100);
        bool success = false;
        EXPECT_TRUE(task.GetUpdateResult(success));
        return success;
    }

    // Status reads after the initiate's.
    std::size_t FinalizeStatusReads()
    {
        // Counts GET_CUR (bRequest 0x81) requests to the AIT unit, whose entity id is in wIndex's
        // high byte, with control selector 5 in wValue's high byte.
        std::size_t reads = 0;
        for (const auto& request : cameras.ClassRequests()) {
            if (request.setup.bRequest == 0x81 && request.setup.wIndex >> 8 == kAitCustomUnitId &&
                request.setup.wValue >> 8 == 5)
                ++reads;
        }
        // Subtracts the single status read made by the initiate step.
        return reads - 1;
    }

    EmulatedCameras cameras;
    RecordingLogger log;
    VideoTask task;
    MemoryImageProvider* image;
};

TEST_F(VideoDeviceUpdateTaskTest, ImageRecordCarriesTheVersionTextOrTheReasonItHasNone)
{
    const LogEntry verified{LogLevel::Debug, "Video device image verification succeeded."};
    const LogEntry noVersion{LogLevel::Warning, "Unable to read version information from image."};
    struct Case {
        const char* what;
        std::string image;
        bool present;
        std::string version;
        std::vector<LogEntry> log;
    };
    // 32 characters is the longest version text accepted; 33 is rejected.
    const std::string text32(32, '7');
    // clang-format off
    const std::vector<Case> cases{
        {"a version ended by '>'", FirmwareImage("2.6.5012"), true, "2.6.5012", {verified}},
        {"the tag alone", "AIT842", true, "",
         {verified, Error("Unable to find version information in firmware image data."), noVersion}},
        {"five bytes", "AIT84", false, "", {Error("Video device image verification failed: Image too short.")}},
        {"another tag", "AIT843VERSIONMAGIC<1.0>", false, "",
         {Error("Video device image verification failed: Signature invalid.")}},
        {"an empty version", "AIT842VERSIONMAGIC<>", true, "", {verified}},
        {"32 characters", "AIT842VERSIONMAGIC<" + text32 + ">", true, text32, {verified}},
        {"33 characters", "AIT842VERSIONMAGIC<" + text32 + "8>", true, "",
         {verified, Error("Invalid version information format in firmware image data."), noVersion}},
        {"33 characters and no '>'", "AIT842VERSIONMAGIC<" + text32 + "8", true, "",
         {verified, Error("Invalid version information format in firmware image data."), noVersion}},
        {"no '>' before the end", "AIT842..VERSIONMAGIC<3.1.4", true, "",
         {verified, Error("Invalid version information format in firmware image data: no '>' ends the version "
                          "text."), noVersion}},
        {"a control byte", "AIT842VERSIONMAGIC<3.1\x1b[2J>", true, "",
         {verified, Error("Invalid version information format in firmware image data: the version text holds a "
                          "control byte."), noVersion}},
        {"the first marker counts", "AIT842VERSIONMAGIC<1>VERSIONMAGIC<2>", true, "1", {verified}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Reset makes each case verify its image afresh.
        log.Clear();
        task.Reset();
        image->SetContents(c.image);
        const ImageInfo info = task.GetImageInfo();
        EXPECT_EQ(info.present, c.present) << c.what;
        EXPECT_EQ(info.version, c.version) << c.what;
        // A present record is named after the provider's source, "MEMORY".
        EXPECT_EQ(info.name, c.present ? "MEMORY" : "") << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }

    log.Clear();
    task.Reset();
    // A failed copy fails verification itself, not just the version read.
    image->copyFails = true;
    EXPECT_FALSE(task.GetImageInfo().present);
    EXPECT_EQ(log.Entries(), std::vector{Error("Video device image verification failed: Unable to copy data.")});
}

TEST_F(VideoDeviceUpdateTaskTest, DeviceRecordReadsNameAndRunningVersion)
{
    CameraFaults versionStalls;
    // Stalls the first class request, which is the firmware version read. The name still shows,
    // but the version is empty.
    versionStalls.stallAtRequest = 1;
    struct Case {
        const char* what;
        std::vector<CameraProfile> cameras;
        ShownRecord expected;
        std::vector<LogEntry> log;
    };
    const LogEntry opened{LogLevel::Info, "Successfully opened video device."};
    const ShownRecord one{true, false, "Corva Camera", "2.5.4660"};
    // clang-format off
    const std::vector<Case> cases{
        {"one camera", EmulatedCameras::Shipped("camera-outdated"), one, {opened}},
        {"version read stalls", {Profile(versionStalls)}, {true, false, "Corva Camera", ""},
         {opened, Error("Unable to read XU control 'IXU_FIRMWARE_VERSION': " + kStalled)}},
        {"two cameras", EmulatedCameras::Shipped("two-cameras"), {true, true, "Corva Camera", "2.5.4660"},
         {opened}},
        {"three cameras", EmulatedCameras::Shipped("three-cameras"), {true, true, "Corva Camera", "2.5.4660"},
         {opened}},
        {"no camera", {}, {}, {{LogLevel::Warning, "Unable to open video device."}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Replaces the attached cameras for each case.
        cameras.Attach(c.cameras);
        task.Reset();
        log.Clear();
        const DeviceInfo info = task.GetDeviceInfo(false);
        EXPECT_EQ(info.present, c.expected.present) << c.what;
        EXPECT_EQ(info.multipleDevices, c.expected.multipleDevices) << c.what;
        EXPECT_EQ(info.name, c.expected.name) << c.what;
        EXPECT_EQ(info.version, c.expected.version) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }
}

TEST_F(VideoDeviceUpdateTaskTest, InterestedInTheCameraProductWhateverTheVendor)
{
    using namespace corvane::platform::usb;
    EXPECT_TRUE(task.IsDeviceInteresting(kCorvaVendorId, kCameraProductId));
    EXPECT_TRUE(task.IsDeviceInteresting(0x1234, kCameraProductId));
    // Only the product id decides: a foreign vendor matches, but the recovery product id does not.
    EXPECT_FALSE(task.IsDeviceInteresting(kCorvaVendorId, kCameraRecoveryProductId));
}

TEST_F(VideoDeviceUpdateTaskTest, RunSendsPaddedPiecesFinalizesAndReboots)
{
    // Finalize set to 0 ms, so the run is done at the first poll.
    cameras.Attach({Profile({}, 0ms)});
    // 33 bytes: two pieces, the second the last byte and 31 zero bytes.
    const std::string text = "AIT842VERSIONMAGIC<2.6.5012>abcde";
    ASSERT_EQ(text.size(), 33u);
    image->SetContents(text);

    EXPECT_TRUE(Run());
    EXPECT_EQ(task.GetErrorCode(), kNoError);
    const auto pieces = cameras.Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], Bytes(text.begin(), text.begin() + 32));
    Bytes last(32, 0);
    last[0] = 'e';
    EXPECT_EQ(pieces[1], last);
    // Selector 4 of the AIT unit receives the initiate first and the finalize last.
    EXPECT_EQ(cameras.Writes(kAitCustomUnitId, 4), (std::vector{kInitiate, kFinalize}));
    // The reboot goes to selector 17 of the peripheral control unit.
    EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot});
    // Done at the first poll: two seconds, then eight more to settle.
    EXPECT_EQ(cameras.Slept(), 10s);
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{
                                 {LogLevel::Info, "Successfully opened video device."},
                                 {LogLevel::Debug, "Video device image verification succeeded."},
                                 {LogLevel::Debug, "Video device firmware image is 33 bytes."},
                                 {LogLevel::Info, "Sending firmware image data ..."},
                                 {LogLevel::Info, "Done sending firmware image data."},
                                 {LogLevel::Info, "Finalizing firmware update ..."},
                                 {LogLevel::Info, "Firmware update finalized."},
                             }));

    // After the reboot, moving the clock on by 3 s brings the camera back running the new
    // firmware.
    cameras.clock->Advance(3s);
    EXPECT_TRUE(cameras.Camera().Attached());
    EXPECT_EQ(cameras.Camera().RunningFirmware(), (FirmwareVersion{2, 6, 5012}));
}

TEST_F(VideoDeviceUpdateTaskTest, FinalizationIsPolledUntilDoneFailedOrTimedOut)
{
    // The camera fails this many status reads.
    const auto statusFails = [](std::uint32_t reads) {
        CameraFaults faults;
        faults.failingStatusReads = reads;
        return faults;
    };
    const auto finalize = [](FinalizeOutcome outcome) {
        CameraFaults faults;
        faults.finalize = outcome;
        return faults;
    };
    // Logged after every finalization failure, following the specific error.
    const LogEntry finalizeFailed = Error("Unable to update video device: Finalization failed.");
    struct Case {
        const char* what;
        CameraProfile camera;
        bool success;
        std::chrono::seconds waited;
        std::size_t statusReads;
        std::vector<LogEntry> errors;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"done at the first poll", Profile({}, 0ms), true, 10s, 1, {}},
        {"done at the third poll", Profile({}), true, 6s, 3, {}},
        {"two failed reads, then done in the same round", Profile(statusFails(2)), true, 14s, 3, {}},
        {"three failed reads in a round", Profile(statusFails(3)), false, 6s, 3,
         {Error("Unable to get XU control 'AITXU_GET_MMP_RESULT': " + kStalled), finalizeFailed}},
        {"status 82", Profile(finalize(FinalizeOutcome::Failed)), false, 6s, 3,
         {Error("Device returned firmware update failure during finalization."), finalizeFailed}},
        // The first round that ends at 120001 ms of waiting or more.
        {"never done", Profile(finalize(FinalizeOutcome::NeverDone)), false, 122s, 61,
         {Error("Timeout waiting for device to finalize firmware update."), finalizeFailed}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each case attaches a fresh camera, so the counts start again.
        cameras.Attach({c.camera});
        task.Reset();
        log.Clear();
        const auto before = cameras.Slept();
        EXPECT_EQ(Run(), c.success) << c.what;
        // Measured from `before` because Slept() accumulates across cases.
        EXPECT_EQ(cameras.Slept() - before, c.waited) << c.what;
        // In the never-done case, each round costs 2 s. After 60 rounds the wait is 120000 ms,
        // still below 120001, so a 61st poll runs: 61 reads and 122 s.
        EXPECT_EQ(FinalizeStatusReads(), c.statusReads) << c.what;
        EXPECT_EQ(Errors(log), c.errors) << c.what;
        EXPECT_EQ(task.GetErrorCode(), c.success ? kNoError : kErrorVideoDeviceFinalizeFail) << c.what;
        // The reboot is sent only after a successful finalization.
        EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17).size(), c.success ? 1u : 0u) << c.what;
    }
}

TEST_F(VideoDeviceUpdateTaskTest, TransferFaultsEndTheRunWhereTheyHappen)
{
    // Takes a setter so each row can build its faults in one expression.
    const auto faults = [](auto set) {
        CameraFaults faults;
        set(faults);
        return faults;
    };
    const LogEntry initiationFailed = Error("Unable to update video device: Initiation failed.");
    const LogEntry sendFailed = Error("Unable to update video device: Failed to send image data.");
    struct Case {
        const char* what;
        CameraFaults faults;
        int code;
        std::size_t pieces;
        std::vector<LogEntry> errors;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"initiate write stalls", faults([](CameraFaults& f) { f.stallAtRequest = 1; }), kErrorVideoDeviceInitFail, 0,
         {Error("Unable to set XU control 'AITXU_SET_MMP': " + kStalled), initiationFailed}},
        {"initiate status stalls", faults([](CameraFaults& f) { f.stallAtRequest = 3; }), kErrorVideoDeviceInitFail, 0,
         {Error("Unable to get XU control 'AITXU_GET_MMP_RESULT': " + kStalled), initiationFailed}},
        {"initiate rejected", faults([](CameraFaults& f) { f.rejectInitiate = true; }), kErrorVideoDeviceInitFail, 0,
         {Error("Device rejected firmware update initialization."), initiationFailed}},
        {"stall at piece 10", faults([](CameraFaults& f) { f.stallAtPiece = 10; }), kErrorVideoDeviceSendDataFail, 10,
         {Error("Unable to set XU control 'AITXU_SET_FW_DATA': " + kStalled), sendFailed}},
        {"unplug at piece 10", faults([](CameraFaults& f) { f.unplugAtPiece = 10; }), kErrorVideoDeviceSendDataFail,
         10, {Error("Unable to set XU control 'AITXU_SET_FW_DATA':  (Error: 0xE00002C0)"), sendFailed}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh camera carrying only this case's fault.
        cameras.Attach({Profile(c.faults)});
        task.Reset();
        log.Clear();
        EXPECT_FALSE(Run()) << c.what;
        EXPECT_EQ(task.GetErrorCode(), c.code) << c.what;
        EXPECT_EQ(cameras.Pieces().size(), c.pieces) << c.what;
        // Only the initiate was written; no finalize followed.
        EXPECT_EQ(cameras.Writes(kAitCustomUnitId, 4).size(), 1u) << c.what << ": no finalize";
        EXPECT_TRUE(cameras.Writes(kPeripheralControlUnitId, 17).empty()) << c.what;
        EXPECT_EQ(Errors(log), c.errors) << c.what;
    }
}

TEST_F(VideoDeviceUpdateTaskTest, FailedRebootStillEndsTheRunWithSuccess)
{
    cameras.Attach({Profile({}, 0ms)});
    ASSERT_TRUE(Run());
    // The reboot is the last request of the run: stall it on a fresh camera.
    CameraFaults faults;
    // The first run's request count is the position of its reboot. A fresh camera repeating the
    // same traffic stalls exactly there.
    faults.stallAtRequest = static_cast<std::uint32_t>(cameras.ClassRequests().size());
    cameras.Attach({Profile(faults, 0ms)});
    task.Reset();
    log.Clear();
    // A failed reboot is logged, but the run still succeeds with no error code.
    EXPECT_TRUE(Run());
    EXPECT_EQ(task.GetErrorCode(), kNoError);
    EXPECT_EQ(Errors(log), std::vector{Error("Unable to reboot device: " + kStalled)});
}

TEST_F(VideoDeviceUpdateTaskTest, ImageIsCheckedBeforeAnyDeviceTraffic)
{
    struct Case {
        const char* what;
        std::optional<std::string> image;
        LogEntry error;
    };
    // The record was read from a good image; the provider holds another by the run.
    const std::vector<Case> cases{
        {"another tag", "AIT843" + FirmwareImage("2.6.5012").substr(6),
         Error("Video device image verification failed: Signature invalid.")},
        {"five bytes", "AIT84", Error("Video device image verification failed: Image too short.")},
        {"empty", "", Error("Unable to read firmware image data.")},
        {"copy fails", std::nullopt, Error("Unable to copy firmware image data.")},
    };
    for (const auto& c : cases) {
        // Resets copyFails and the contents left by the previous case, so the cached record comes
        // from a good image.
        cameras.Attach({CameraProfile()});
        task.Reset();
        image->copyFails = false;
        image->SetContents(FirmwareImage("2.6.5012"));
        ASSERT_TRUE(task.GetImageInfo().present);
        // After caching, the contents are swapped so that only the run's own check can catch them.
        if (c.image)
            image->SetContents(*c.image);
        else
            image->copyFails = true;
        log.Clear();
        EXPECT_FALSE(Run()) << c.what;
        EXPECT_EQ(task.GetErrorCode(), kErrorImageReadFail) << c.what;
        EXPECT_EQ(Errors(log), std::vector{c.error}) << c.what;
        // The image is rejected before any class request reaches the camera.
        EXPECT_TRUE(cameras.ClassRequests().empty()) << c.what;
    }
}

// Calls the hooks directly, because the task base refuses a run without a device or image.
TEST_F(VideoDeviceUpdateTaskTest, RunWithoutDeviceOrImageProviderFailsWithItsCode)
{
    cameras.Attach({});
    EXPECT_FALSE(task.DoOpenDevice());
    // Even with no device, the update records a failed result, progress 100 and
    // kErrorVideoDeviceNotAvailable.
    task.DoPerformUpdate();
    bool success = true;
    EXPECT_TRUE(task.DoGetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(task.DoGetUpdateProgress(), 100);
    EXPECT_EQ(task.GetErrorCode(), kErrorVideoDeviceNotAvailable);
    EXPECT_EQ(Errors(log), std::vector{Error("Unable to update video device: Device is unavailable.")});

    cameras.Attach({CameraProfile()});
    // A task with no image provider; the device opens, but the run stops before any device
    // traffic.
    VideoTask bare;
    bare.SetLogger(&log);
    log.Clear();
    ASSERT_TRUE(bare.DoOpenDevice());
    bare.DoPerformUpdate();
    EXPECT_TRUE(bare.DoGetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(bare.GetErrorCode(), kErrorImageNotAvailable);
    EXPECT_EQ(Errors(log), std::vector{Error("Unable to obtain firmware image.")});
    EXPECT_TRUE(cameras.ClassRequests().empty());
}

TEST_F(VideoDeviceUpdateTaskTest, DryRunWaitsTenSecondsWithoutDeviceTraffic)
{
    // Dry run mode waits 10 s, sends no requests, and leaves the camera on 2.5.4660.
    ASSERT_TRUE(task.SetProperty(TaskPropertyId::DryRunMode, {true, {}}));
    EXPECT_TRUE(Run());
    EXPECT_EQ(cameras.Slept(), 10s);
    EXPECT_TRUE(cameras.ClassRequests().empty());
    EXPECT_EQ(cameras.Camera().RunningFirmware(), (FirmwareVersion{2, 5, 4660}));
}

} // namespace
