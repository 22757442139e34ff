#include "fwupdate/backend/VideoEepromUpdateTask.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/backend/TaskTestSupport.h"
#include "product/UsbIds.h"
#include "support/CameraTraffic.h"
#include "support/CameraUnits.h"
#include "support/EmulatedCameras.h"
#include "support/MemoryImageProvider.h"
#include "support/ObservingClock.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace corvane::fwupdate;
using namespace corvane::product;
using corvane::emulation::CameraFaults;
using corvane::emulation::kPeripheralControlUnitId;
using corvane::emulation::kTestDebugUnitId;
using corvane::emulation::MakeEeprom;
using corvane::fwupdate::backend::VideoEepromUpdateTask;
using corvane::test::Bytes;
using corvane::test::CameraProfile;
using corvane::test::EepromBytes;
using corvane::test::EepromImage;
using corvane::test::EmulatedCameras;
using corvane::test::Error;
using corvane::test::Errors;
using corvane::test::kReboot;
using corvane::test::kStalled;
using corvane::test::LogEntry;
using corvane::test::MemoryImageProvider;
using corvane::test::ObservingClock;
using corvane::test::RecordingLogger;
using corvane::test::ShownRecord;
using corvane::test::SRecord;
using corvane::util::LogLevel;

LogEntry Warning(std::string text)
{
    return {LogLevel::Warning, std::move(text)};
}

// The hooks, reachable for the cases that the task base never lets happen.
class EepromTask : public VideoEepromUpdateTask {
public:
    using VideoEepromUpdateTask::DoGetUpdateProgress;
    using VideoEepromUpdateTask::DoGetUpdateResult;
    using VideoEepromUpdateTask::DoOpenDevice;
    using VideoEepromUpdateTask::DoPerformUpdate;
};

class VideoEepromUpdateTaskTest : public testing::Test {
protected:
    VideoEepromUpdateTaskTest()
    {
        auto provider = std::make_unique<MemoryImageProvider>(EepromImage(imageBytes));
        image = provider.get();
        task.SetImageProvider(std::move(provider));
        task.SetLogger(&log);
    }

    static CameraProfile Profile(CameraFaults faults)
    {
        CameraProfile profile;
        profile.faults = std::move(faults);
        return profile;
    }

    // Reads the image record, as a front end does before a run, then runs.
    bool Run()
    {
        EXPECT_TRUE(task.GetImageInfo().present);
        log.Clear();
        EXPECT_TRUE(task.PerformUpdate());
        EXPECT_EQ(task.GetUpdateProgress(), 100);
        EXPECT_EQ(task.DoGetUpdateProgress(), 100);
        bool success = false;
        EXPECT_TRUE(task.GetUpdateResult(success));
        return success;
    }

    // The EEPROM that a complete run leaves: the image, then the brand byte.
    Bytes Expected(std::uint8_t brand) const
    {
        Bytes eeprom = MakeEeprom(0xAA55, 1, 5, 0xBB);
        std::copy(imageBytes.begin(), imageBytes.end(), eeprom.begin());
        eeprom[0x121] = brand;
        return eeprom;
    }

    // Covers the brand address, so that the run writes it twice.
    const Bytes imageBytes = EepromBytes(0x130);
    EmulatedCameras cameras;
    RecordingLogger log;
    EepromTask task;
    MemoryImageProvider* image;
};

TEST_F(VideoEepromUpdateTaskTest, ImageRecordCarriesTheVersionOrTheReason)
{
    const LogEntry verified{LogLevel::Debug, "Video EEPROM image verification succeeded."};
    const LogEntry unparsable = Error("Video EEPROM image verification failed: Unable to parse image.");
    struct Case {
        const char* what;
        std::string image;
        bool present;
        std::string version;
        std::vector<LogEntry> log;
    };
    const std::string signature = SRecord('1', 0, {0xAA, 0x55}) + "\r\n";
    // clang-format off
    const std::vector<Case> cases{
        {"version 1.6", EepromImage(EepromBytes(64)), true, "1.6", {verified}},
        {"bytes 01 at 16 and 05 at 15", EepromImage(EepromBytes(17, 1, 5)), true, "1.5", {verified}},
        {"no version bytes", signature + SRecord('9', 0, {}) + "\r\n", true, "",
         {verified, Warning("Unable to read version information from image.")}},
        {"a trailing blank", EepromImage(EepromBytes(17)) + " ", false, "", {unparsable}},
        {"end record without line end", signature + SRecord('9', 0, {}), false, "",
         {Error("Video EEPROM image verification failed: Unable to read signature.")}},
        {"another signature", EepromImage({0xAA, 0x56}), false, "",
         {Error("Video EEPROM image verification failed: Invalid signature.")}},
        {"empty", "", false, "", {Error("Unable to read firmware image data."), unparsable}},
    };
    // clang-format on
    for (const auto& c : cases) {
        task.Reset();
        log.Clear();
        image->SetContents(c.image);
        const ImageInfo info = task.GetImageInfo();
        EXPECT_EQ(info.present, c.present) << c.what;
        EXPECT_EQ(info.version, c.version) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }
}

TEST_F(VideoEepromUpdateTaskTest, DeviceRecordShowsTheEepromVersionAndARecoveryCamera)
{
    CameraProfile version23;
    version23.eeprom = MakeEeprom(0xAA55, 2, 3, 0xBB);
    CameraFaults versionStalls;
    versionStalls.stallAtRequest = 3;
    const LogEntry opened{LogLevel::Info, "Successfully opened video device."};
    struct Case {
        const char* what;
        std::vector<CameraProfile> cameras;
        ShownRecord expected;
        std::vector<LogEntry> log;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"answer 03 02", {version23}, {true, false, "Corva Camera", "2.3"}, {opened}},
        {"the second reading fails", {Profile(versionStalls)}, {true, false, "Corva Camera", ""},
         {opened, Error("Unable to read XU control 'IXU_EEPROM_VERSION': " + kStalled)}},
        {"recovery", EmulatedCameras::Shipped("recovery"), {true, false, "Corrupted device", "0.0"},
         {Warning("Detected video device with invalid EEPROM. You may try to update the video EEPROM to recover."),
          opened}},
        {"no camera", {}, {}, {Warning("Unable to open video device.")}},
    };
    // clang-format on
    for (const auto& c : cases) {
        cameras.Attach(c.cameras);
        task.Reset();
        log.Clear();
        const DeviceInfo info = task.GetDeviceInfo(false);
        EXPECT_EQ(info.present, c.expected.present) << c.what;
        EXPECT_FALSE(info.multipleDevices) << c.what;
        EXPECT_EQ(info.name, c.expected.name) << c.what;
        EXPECT_EQ(info.version, c.expected.version) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }
}

TEST_F(VideoEepromUpdateTaskTest, InterestedInTheMakersCameraOnly)
{
    using namespace corvane::platform::usb;
    EXPECT_TRUE(task.IsDeviceInteresting(kCorvaVendorId, kCameraProductId));
    EXPECT_FALSE(task.IsDeviceInteresting(0x1234, kCameraProductId));
    EXPECT_FALSE(task.IsDeviceInteresting(kCorvaVendorId, kCameraRecoveryProductId));
}

TEST_F(VideoEepromUpdateTaskTest, RunWritesEveryByteThenTheBrandAndReboots)
{
    EXPECT_TRUE(Run());
    EXPECT_EQ(task.GetErrorCode(), kNoError);
    EXPECT_EQ(cameras.Camera().Eeprom(), Expected(0xBB));
    EXPECT_EQ(cameras.Writes(kTestDebugUnitId, 4).size(), imageBytes.size() + 1);
    EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot});
    EXPECT_EQ(cameras.Slept(), 20ms * imageBytes.size());
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{
                                 {LogLevel::Info, "Successfully opened video device."},
                                 {LogLevel::Debug, "Video EEPROM image verification succeeded."},
                                 {LogLevel::Debug, "Video device EEPROM image is 304 bytes."},
                                 {LogLevel::Info, "Sending EEPROM image data ..."},
                                 {LogLevel::Info, "Done sending EEPROM image data."},
                             }));
}

TEST_F(VideoEepromUpdateTaskTest, ByteFailingOnceIsRetriedAndTheRunSucceeds)
{
    cameras.Attach(EmulatedCameras::Shipped("eeprom-byte-fails-once"));
    EXPECT_TRUE(Run());
    EXPECT_EQ(task.GetErrorCode(), kNoError);
    EXPECT_EQ(cameras.Camera().Eeprom(), Expected(0xBB));
    const auto failure = [](const std::string& address) {
        return std::vector<LogEntry>{
            Error("Unable to write XU control 'TXU_EEPROM_ACCESS': " + kStalled),
            Warning("Failure to write EEPROM byte at address 0x" + address + ". Retrying (2 attempts left) ..."),
        };
    };
    auto expected = failure("0020");
    for (const auto& entry : failure("0121"))
        expected.push_back(entry);
    std::vector<LogEntry> problems;
    for (const auto& entry : log.Entries()) {
        if (entry.level <= LogLevel::Warning)
            problems.push_back(entry);
    }
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(cameras.Slept(), 20ms * (imageBytes.size() + 2));
}

TEST_F(VideoEepromUpdateTaskTest, ByteFailingAlwaysIsSkippedButTheRunFails)
{
    cameras.Attach(EmulatedCameras::Shipped("eeprom-byte-fails-always"));
    EXPECT_FALSE(Run());
    EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceSendDataFail);

    // Everything else is written, the brand too, and the camera rebooted.
    Bytes expected = Expected(0xBB);
    expected[0x20] = 0xFF;
    EXPECT_EQ(cameras.Camera().Eeprom(), expected);
    EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot});

    const LogEntry stalled = Error("Unable to write XU control 'TXU_EEPROM_ACCESS': " + kStalled);
    const std::string failure = "Failure to write EEPROM byte at address 0x0020.";
    std::vector<LogEntry> problems;
    for (const auto& entry : log.Entries()) {
        if (entry.level <= LogLevel::Warning)
            problems.push_back(entry);
    }
    EXPECT_EQ(problems, (std::vector<LogEntry>{
                            stalled,
                            Warning(failure + " Retrying (2 attempts left) ..."),
                            stalled,
                            Warning(failure + " Retrying (1 attempts left) ..."),
                            stalled,
                            Error(failure),
                            Error("Unable to update video EEPROM: Failed to write 1 of 304 bytes."),
                        }));
}

TEST_F(VideoEepromUpdateTaskTest, FailedBrandWriteFailsTheRun)
{
    // An image below the brand address, so that only the brand write fails.
    const Bytes below = EepromBytes(0x100);
    image->SetContents(EepromImage(below));
    CameraFaults faults;
    faults.eepromFailAlways = {0x121};
    cameras.Attach({Profile(faults)});
    EXPECT_FALSE(Run());
    EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceSendDataFail);
    EXPECT_EQ(Errors(log), (std::vector<LogEntry>{
                               Error("Unable to write XU control 'TXU_EEPROM_ACCESS': " + kStalled),
                               Error("Unable to update video EEPROM: Failed to write the brand byte at address "
                                     "0x0121."),
                           }));
    // The image is all there and the camera still rebooted.
    const Bytes eeprom = cameras.Camera().Eeprom();
    EXPECT_TRUE(std::equal(below.begin(), below.end(), eeprom.begin()));
    EXPECT_EQ(cameras.Writes(kPeripheralControlUnitId, 17), std::vector<Bytes>{kReboot});
}

TEST_F(VideoEepromUpdateTaskTest, RunRefusesAnImageItCannotWrite)
{
    struct Case {
        const char* what;
        std::string image;
        std::vector<LogEntry> errors;
    };
    const LogEntry invalid = Error("Unable to update video EEPROM: Image data is invalid.");
    const std::vector<Case> cases{
        {"not parsed", EepromImage(imageBytes) + "\t", {invalid}},
        {"another signature",
         EepromImage({0x55, 0xAA, 0, 0}),
         {Error("Video EEPROM image verification failed: Invalid signature."), invalid}},
    };
    for (const auto& c : cases) {
        cameras.Attach({CameraProfile()});
        task.Reset();
        image->SetContents(c.image);
        EXPECT_FALSE(task.GetImageInfo().present) << c.what;
        log.Clear();
        EXPECT_TRUE(task.PerformUpdate()) << c.what;
        bool success = true;
        EXPECT_TRUE(task.GetUpdateResult(success));
        EXPECT_FALSE(success) << c.what;
        EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceInvalidData) << c.what;
        EXPECT_EQ(Errors(log), c.errors) << c.what;
        EXPECT_TRUE(cameras.ClassRequests().empty()) << c.what;
    }

    // A run only uses what the image record parsed; it does not parse itself.
    EepromTask unread;
    unread.SetImageProvider(std::make_unique<MemoryImageProvider>(EepromImage(imageBytes)));
    unread.SetLogger(&log);
    log.Clear();
    EXPECT_TRUE(unread.PerformUpdate());
    EXPECT_EQ(unread.GetErrorCode(), kErrorVideoEepromDeviceInvalidData);
    EXPECT_EQ(Errors(log), std::vector{invalid});
}

TEST_F(VideoEepromUpdateTaskTest, RunWithoutDeviceFailsWithItsCode)
{
    cameras.Attach({});
    EXPECT_FALSE(task.DoOpenDevice());
    task.DoPerformUpdate();
    bool success = true;
    EXPECT_TRUE(task.DoGetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(task.DoGetUpdateProgress(), 100);
    EXPECT_EQ(task.GetErrorCode(), kErrorVideoEepromDeviceNotAvailable);
    EXPECT_EQ(Errors(log), std::vector{Error("Unable to update video EEPROM: Device is unavailable.")});
}

TEST_F(VideoEepromUpdateTaskTest, BrandIsDetectedFromTheBrandByte)
{
    const LogEntry opened{LogLevel::Info, "Successfully opened video device."};
    struct Case {
        const char* what;
        CameraProfile camera;
        bool detected;
        bool velmora;
        std::vector<LogEntry> log;
    };
    const auto brand = [](std::uint8_t byte) {
        CameraProfile profile;
        profile.eeprom = MakeEeprom(0xAA55, 1, 5, byte);
        return profile;
    };
    CameraFaults emptyReads;
    emptyReads.eepromReadsEmpty = true;
    // clang-format off
    const std::vector<Case> cases{
        {"AA", brand(0xAA), true, true, {opened}},
        {"BB", brand(0xBB), true, false, {opened}},
        {"another value", brand(0x42), true, false, {opened}},
        {"none recorded", brand(0x00), false, false,
         {opened, {LogLevel::Info, "Unable to find device brand in EEPROM. Assume Corvane!"}}},
        // The length query answers 0, so the read has nowhere to go.
        {"an answer of no bytes", Profile(emptyReads), false, false,
         {opened, Error("Unable to read XU control 'TXU_EEPROM_ACCESS':  (Error: 0x8)")}},
    };
    // clang-format on
    for (const auto& c : cases) {
        cameras.Attach({c.camera});
        log.Clear();
        bool velmora = !c.velmora;
        EXPECT_EQ(task.DetectIsVelmora(velmora), c.detected) << c.what;
        EXPECT_EQ(velmora, c.velmora) << c.what;
        EXPECT_EQ(log.Entries(), c.log) << c.what;
    }

    cameras.Attach({});
    bool velmora = true;
    EXPECT_FALSE(task.DetectIsVelmora(velmora));
    EXPECT_FALSE(velmora);
}

TEST_F(VideoEepromUpdateTaskTest, BrandDetectedOrSetIsWhatTheRunWrites)
{
    CameraProfile regional;
    regional.eeprom = MakeEeprom(0xAA55, 1, 5, 0xAA);
    cameras.Attach({regional});
    bool velmora = false;
    ASSERT_TRUE(task.DetectIsVelmora(velmora));
    ASSERT_TRUE(velmora);
    EXPECT_TRUE(Run());
    EXPECT_EQ(cameras.Camera().Eeprom()[0x121], 0xAA);

    // Written at once, and again after the image by the next run.
    cameras.Attach({CameraProfile()});
    task.Reset();
    EXPECT_TRUE(task.SetVelmoraInfo(true));
    EXPECT_EQ(cameras.Camera().Eeprom()[0x121], 0xAA);
    EXPECT_TRUE(task.SetVelmoraInfo(false));
    EXPECT_EQ(cameras.Camera().Eeprom()[0x121], 0xBB);
    EXPECT_TRUE(task.SetVelmoraInfo(true));
    cameras.Camera().ClearRequests();
    EXPECT_TRUE(Run());
    EXPECT_EQ(cameras.Writes(kTestDebugUnitId, 4).back(), Bytes{0xAA});
    EXPECT_EQ(cameras.Camera().Eeprom(), Expected(0xAA));

    cameras.Attach({});
    EXPECT_FALSE(task.SetVelmoraInfo(false));
}

TEST_F(VideoEepromUpdateTaskTest, RecoveryCameraIsRepaired)
{
    cameras.Attach(EmulatedCameras::Shipped("recovery"));
    EXPECT_EQ(task.GetDeviceInfo(false).name, "Corrupted device");
    EXPECT_TRUE(Run());
    cameras.clock->Advance(3s);
    EXPECT_EQ(cameras.Camera().Properties().productId, corvane::product::kCameraProductId);
    task.Reset();
    const DeviceInfo info = task.GetDeviceInfo(false);
    EXPECT_EQ(info.name, "Corva Camera");
    EXPECT_EQ(info.version, "1.6");
}

TEST_F(VideoEepromUpdateTaskTest, ProgressMovesRecordByRecordAsSeenFromAnotherThread)
{
    // 33 bytes: records of 16, 16 and 1 byte.
    image->SetContents(EepromImage(EepromBytes(33)));
    CameraProfile slow;
    slow.latency = 1ms;
    cameras.Attach({slow});
    std::mutex seenMutex;
    std::vector<int> seen;
    auto observer = std::make_shared<ObservingClock>([&] {
        const int progress = task.GetUpdateProgress();
        std::lock_guard lock(seenMutex);
        if (seen.empty() || seen.back() != progress)
            seen.push_back(progress);
    });
    corvane::platform::ScopedClock scope(observer);
    EXPECT_TRUE(Run());
    std::lock_guard lock(seenMutex);
    // Idle while the device opens, then 16 of 33 and 32 of 33 of 90 points,
    // 90 for the brand and the reboot.
    EXPECT_EQ(seen, (std::vector<int>{-1, 0, 43, 86, 90}));
    EXPECT_EQ(task.GetUpdateProgress(), 100);
}

TEST_F(VideoEepromUpdateTaskTest, DryRunWaitsTenSecondsWithoutDeviceTraffic)
{
    ASSERT_TRUE(task.SetProperty(TaskPropertyId::DryRunMode, {true, {}}));
    EXPECT_TRUE(Run());
    EXPECT_EQ(cameras.Slept(), 10s);
    EXPECT_TRUE(cameras.ClassRequests().empty());
}

} // namespace
