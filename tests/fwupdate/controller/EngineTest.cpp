// Whole updates: the controller with the registered camera tasks, the real
// UVC layer and the emulated camera, on virtual time.
#include "fwupdate/ErrorCodes.h"
#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/backend/RegisterBackend.h"
#include "fwupdate/controller/UpdateController.h"
#include "platform/bundle/Bundle.h"
#include "product/UsbIds.h"
#include "support/CameraUnits.h"
#include "support/EmulatedCameras.h"
#include "support/ObservingClock.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace corvane::fwupdate;
using corvane::emulation::FirmwareVersion;
using corvane::fwupdate::backend::RegisterBackend;
using corvane::fwupdate::controller::ControllerServices;
using corvane::fwupdate::controller::UpdateController;
using corvane::test::CameraProfile;
using corvane::test::EmulatedCameras;
using corvane::test::Error;
using corvane::test::LogEntry;
using corvane::test::ObservingClock;
using corvane::test::RecordingLogSink;
using corvane::test::ShippedEepromBytes;
using corvane::util::LogLevel;

// These must match the names the backend registers, because the log helpers below build expected
// lines from them.
const std::string kVideo = "Update video device";
const std::string kEeprom = "Update video EEPROM";

// The helpers rebuild the exact controller messages, so a test can compare log entries for
// equality.
LogEntry Starting(const std::string& name)
{
    return {LogLevel::Info, "Starting task '" + name + "' ..."};
}

LogEntry Completed(const std::string& name)
{
    return {LogLevel::Info, "Successfully completed task '" + name + "'."};
}

LogEntry Failed(const std::string& name)
{
    return {LogLevel::Error, "Task '" + name + "' failed."};
}

// How many 32-byte pieces the shipped firmware image takes.
std::size_t ShippedVideoPieces()
{
    // This rounds up to whole 32-byte pieces. For example, a 100-byte file gives (100 + 31) / 32 =
    // 4 pieces, the last one partly filled.
    return (std::filesystem::file_size(corvane::platform::Bundle::Main().ResourceDir() / "VIDEO.bin") + 31) / 32;
}

// The front end's part: controller, log sink, registration, image providers,
// the records read before a run, and the poll until the run has ended.
class Engine {
public:
    // The services give no PnP provider and report that host power is fine. The backend then
    // registers "video" and "eeprom", and each task gets a resource image of its own name.
    Engine()
    {
        ControllerServices services;
        services.createPnpProvider = [] { return nullptr; };
        services.checkHostPower = [] { return corvane::util::Result(true); };
        controller = std::make_unique<UpdateController>(services);
        controller->GetLogger()->AddLogProvider(log);
        EXPECT_TRUE(RegisterBackend(*controller));
        EXPECT_TRUE(controller->SetTaskImageProvider("video", std::make_unique<ResourceImageProvider>("VIDEO")));
        EXPECT_TRUE(controller->SetTaskImageProvider("eeprom", std::make_unique<ResourceImageProvider>("EEPROM")));
    }

    // Index 0 is the video task and index 1 the EEPROM task, in the order `RegisterBackend`
    // registers them. `at` throws on any other index.
    IUpdateTask& Task(std::size_t index) { return *controller->GetMutableTasks().at(index); }

    // Each task reads its device record (with argument false) and its image record. `Run` does
    // this before asking `CanPerformUpdate`.
    void ReadRecords()
    {
        for (auto* task : controller->GetMutableTasks()) {
            task->GetDeviceInfo(false);
            task->GetImageInfo();
        }
    }

    // Starts a run and polls until it has ended; true when it succeeded.
    bool Run()
    {
        // The records are read first, as in `ReadRecords`, before the run is started.
        ReadRecords();
        EXPECT_TRUE(controller->CanPerformUpdate());
        EXPECT_TRUE(controller->StartUpdate());
        // The loop has no bound, so the test relies on each run reaching idle.
        while (!controller->IsIdle())
            std::this_thread::yield();
        // An ended run should show a total of 100 and no current operation (-1), whether it
        // succeeded or failed.
        EXPECT_EQ(controller->GetTotalProgress(), 100);
        EXPECT_EQ(controller->GetCurrentOperationProgress(), -1);
        bool success = false;
        EXPECT_TRUE(controller->GetUpdateResult(success));
        return success;
    }

    // The log entries that are errors or among `wanted`, in order.
    std::vector<LogEntry> Lines(const std::vector<LogEntry>& wanted) const
    {
        std::vector<LogEntry> lines;
        for (const auto& entry : log->Entries()) {
            // `std::count` is nonzero exactly when the entry occurs in `wanted`.
            if (entry.level == LogLevel::Error || std::count(wanted.begin(), wanted.end(), entry))
                lines.push_back(entry);
        }
        return lines;
    }

    // The sink is shared with the controller's logger, which keeps it as a provider.
    const std::shared_ptr<RecordingLogSink> log = std::make_shared<RecordingLogSink>();
    std::unique_ptr<UpdateController> controller;
};

TEST(Engine, RegistersTheVideoTaskThenTheEepromTaskOnce)
{
    EmulatedCameras cameras;
    Engine engine;
    const auto tasks = engine.controller->GetTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]->GetId(), "video");
    EXPECT_EQ(tasks[0]->GetName(), kVideo);
    EXPECT_EQ(tasks[1]->GetId(), "eeprom");
    EXPECT_EQ(tasks[1]->GetName(), kEeprom);

    // A second registration is refused and leaves the task list unchanged.
    EXPECT_FALSE(RegisterBackend(*engine.controller));
    EXPECT_EQ(engine.controller->GetTasks(), tasks);

    // Both log through the controller's logger, and the brand query finds
    // the EEPROM task.
    engine.ReadRecords();
    EXPECT_FALSE(engine.controller->IsVelmora());
    const auto entries = engine.log->Entries();
    // Reading records through both tasks produces three "opened" lines in total, all through the
    // controller's logger.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), LogEntry{LogLevel::Info, "Successfully opened video device."}),
              3);
}

TEST(Engine, WholeUpdateLeavesTheCameraWithBothImagesAndShowsProgressOnTheWay)
{
    CameraProfile profile = EmulatedCameras::Shipped("camera-outdated").at(0);
    // Every request takes a moment, so that the observer looks after each piece.
    profile.latency = 1ms;
    EmulatedCameras cameras({profile});
    Engine engine;

    std::mutex seenMutex;
    std::vector<int> video;
    std::vector<int> eeprom;
    std::vector<int> total;
    // Only changes are recorded, so each vector lists the distinct values in the order they
    // appeared.
    const auto note = [](std::vector<int>& seen, int value) {
        if (seen.empty() || seen.back() != value)
            seen.push_back(value);
    };
    // Each of the clock's calls samples both task progresses and the total. The lock guards the
    // vectors, because they are read again after the run.
    const auto clock = std::make_shared<ObservingClock>([&] {
        const int videoProgress = engine.Task(0).GetUpdateProgress();
        const int eepromProgress = engine.Task(1).GetUpdateProgress();
        const int totalProgress = engine.controller->GetTotalProgress();
        std::lock_guard lock(seenMutex);
        note(video, videoProgress);
        note(eeprom, eepromProgress);
        note(total, totalProgress);
    });
    // The observing clock is in effect for the rest of the test, including the emulated camera's
    // latency waits.
    corvane::platform::ScopedClock scope(clock);

    engine.ReadRecords();
    // Before the run, the camera reports older versions than both images, for video and for
    // EEPROM.
    EXPECT_EQ(engine.Task(0).GetDeviceInfo(false).version, "2.5.4660");
    EXPECT_EQ(engine.Task(0).GetImageInfo().version, "2.6.5012");
    EXPECT_EQ(engine.Task(1).GetDeviceInfo(false).version, "1.5");
    EXPECT_EQ(engine.Task(1).GetImageInfo().version, "1.6");

    EXPECT_TRUE(engine.Run());
    EXPECT_EQ(engine.controller->GetErrorCode(), kNoError);
    EXPECT_EQ(engine.Lines({Starting(kVideo), Completed(kVideo), Starting(kEeprom), Completed(kEeprom)}),
              (std::vector{Starting(kVideo), Completed(kVideo), Starting(kEeprom), Completed(kEeprom)}));

    {
        std::lock_guard lock(seenMutex);
        // The video task: 1 once the image is read, 2 once initiated, the
        // transfer up to 57, finalization up to 92, then 100.
        ASSERT_GE(video.size(), 6u);
        // The first sample comes before the video task has started.
        EXPECT_EQ(video[0], -1);
        EXPECT_EQ(video[1], 1);
        EXPECT_EQ(video[2], 2);
        EXPECT_TRUE(std::is_sorted(video.begin() + 1, video.end()));
        const auto at57 = std::find(video.begin(), video.end(), 57);
        ASSERT_NE(at57, video.end());
        // More than ten distinct values before 57 shows that progress advanced piece by piece
        // rather than jumping.
        EXPECT_GT(at57 - video.begin(), 10) << "progress moves piece by piece";
        EXPECT_GT(*(at57 + 1), 57) << "finalization waits move it on";
        EXPECT_EQ(video[video.size() - 2], 92);
        EXPECT_EQ(video.back(), 100);
        // The EEPROM task: record by record up to 90, which it holds for
        // the brand byte and the reboot; 100 while the camera restarts and
        // is read again.
        EXPECT_EQ(eeprom.front(), -1);
        EXPECT_EQ(eeprom[1], 0);
        EXPECT_TRUE(std::is_sorted(eeprom.begin() + 1, eeprom.end()));
        EXPECT_GT(eeprom.size(), 10u);
        EXPECT_EQ(eeprom[eeprom.size() - 2], 90);
        EXPECT_EQ(eeprom.back(), 100);
        // The total is the mean of both, a task not yet started counting -1.
        EXPECT_EQ(total[0], -1);
        // With video at 100 and EEPROM not yet started at -1, the mean is (100 - 1) / 2 = 49 in
        // integer division. This value appears between the two tasks.
        EXPECT_NE(std::find(total.begin(), total.end(), 49), total.end());
        EXPECT_TRUE(std::is_sorted(total.begin() + 1, total.end()));
    }
    EXPECT_EQ(engine.Task(1).GetUpdateProgress(), 100);

    // Rebooted into the new firmware, with the image's bytes in the EEPROM
    // and the brand byte written after them.
    clock->Advance(3s);
    auto& camera = cameras.Camera();
    ASSERT_TRUE(camera.Attached());
    EXPECT_EQ(camera.RunningFirmware(), (FirmwareVersion{2, 6, 5012}));
    const auto image = ShippedEepromBytes();
    // The image must extend past 0x121 so that the brand byte position lies inside it.
    ASSERT_GT(image.size(), 0x121u);
    auto expected = image;
    expected[0x121] = 0xBB;
    const auto eepromBytes = camera.Eeprom();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), eepromBytes.begin()));
    // Every EEPROM byte past the image must still read 0xFF.
    EXPECT_TRUE(std::all_of(eepromBytes.begin() + static_cast<long>(image.size()), eepromBytes.end(),
                            [](std::uint8_t byte) { return byte == 0xFF; }));

    // After `Reset`, both tasks read the new versions back from the rebooted camera.
    engine.controller->Reset();
    EXPECT_EQ(engine.Task(0).GetDeviceInfo(false).version, "2.6.5012");
    EXPECT_EQ(engine.Task(1).GetDeviceInfo(false).version, "1.6");
}

// `cameras` is empty when no camera is attached. `pieces` is how many image pieces the camera
// received, and `waited` is the camera's total virtual sleep time.
struct FaultCase {
    const char* what;
    std::vector<CameraProfile> cameras;
    int code;
    // The error lines of the run, in order.
    std::vector<LogEntry> errors;
    std::size_t pieces;
    std::chrono::seconds waited;
};

TEST(Engine, EveryFaultEndsTheRunWithItsCodeAndWithoutHanging)
{
    // This suffix is shared by the two profiles whose device request fails with the same code.
    const std::string stalled = " (Error: 0xE000404F)";
    const LogEntry initiation = Error("Unable to update video device: Initiation failed.");
    const LogEntry sending = Error("Unable to update video device: Failed to send image data.");
    const LogEntry finalization = Error("Unable to update video device: Finalization failed.");
    // `all` is the piece count for cases that fail only after the whole image was sent.
    const std::size_t all = ShippedVideoPieces();
    // clang-format off
    const std::vector<FaultCase> cases{
        {"initiate rejected", EmulatedCameras::Shipped("initiate-rejected"), kErrorVideoDeviceInitFail,
         {Error("Device rejected firmware update initialization."), initiation, Failed(kVideo)}, 0, 8s},
        {"stall at piece 10", EmulatedCameras::Shipped("stall-at-piece"), kErrorVideoDeviceSendDataFail,
         {Error("Unable to set XU control 'AITXU_SET_FW_DATA': " + stalled), sending, Failed(kVideo)}, 10, 8s},
        {"unplug at piece 10", EmulatedCameras::Shipped("unplug-at-piece"), kErrorVideoDeviceSendDataFail,
         {Error("Unable to set XU control 'AITXU_SET_FW_DATA':  (Error: 0xE00002C0)"), sending, Failed(kVideo)}, 10,
         8s},
        {"finalize fails", EmulatedCameras::Shipped("finalize-failed"), kErrorVideoDeviceFinalizeFail,
         {Error("Device returned firmware update failure during finalization."), finalization, Failed(kVideo)},
         all, 8s + 6s},
        {"finalize never done", EmulatedCameras::Shipped("finalize-never-done"), kErrorVideoDeviceFinalizeFail,
         {Error("Timeout waiting for device to finalize firmware update."), finalization, Failed(kVideo)}, all,
         8s + 122s},
        {"status read fails three times", EmulatedCameras::Shipped("status-read-fails"),
         kErrorVideoDeviceFinalizeFail,
         {Error("Unable to get XU control 'AITXU_GET_MMP_RESULT': " + stalled), finalization, Failed(kVideo)}, all,
         8s + 6s},
        // The task base refuses a run without a device before the task could
        // name the reason.
        {"no camera", {}, kNoError, {Error("Task '" + kVideo + "' failed to start.")}, 0, 8s},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each case gets fresh cameras and a fresh engine, so no state carries over between cases.
        EmulatedCameras cameras(c.cameras);
        Engine engine;
        EXPECT_FALSE(engine.Run()) << c.what;
        EXPECT_EQ(engine.controller->GetErrorCode(), c.code) << c.what;
        EXPECT_EQ(engine.Lines({}), c.errors) << c.what;
        EXPECT_EQ(cameras.Slept(), c.waited) << c.what;
        // In every case the run ends inside the video task, so the EEPROM task stays at -1.
        EXPECT_EQ(engine.Task(1).GetUpdateProgress(), -1) << c.what << ": the EEPROM task never starts";
        // The camera checks run only when a camera is attached. With one attached, video progress
        // reaches 100 even on failure, and the old firmware keeps running.
        if (!c.cameras.empty()) {
            EXPECT_EQ(engine.Task(0).GetUpdateProgress(), 100) << c.what;
            EXPECT_EQ(cameras.Pieces().size(), c.pieces) << c.what << ": no piece after the fault";
            EXPECT_EQ(cameras.Camera().RunningFirmware(), (FirmwareVersion{2, 5, 4660})) << c.what;
        }
    }
}

TEST(Engine, EepromByteThatNeverTakesAWriteFailsTheRunAfterTheRestIsWritten)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("eeprom-byte-fails-always"));
    Engine engine;
    EXPECT_FALSE(engine.Run());
    EXPECT_EQ(engine.controller->GetErrorCode(), kErrorVideoEepromDeviceSendDataFail);
    // `Completed(kVideo)` is requested as well, so the first line shows the video task finished
    // before the EEPROM errors.
    const auto errors = engine.Lines({Completed(kVideo)});
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ(errors.front(), Completed(kVideo));
    EXPECT_EQ(errors[errors.size() - 2], Error("Unable to update video EEPROM: Failed to write 1 of " +
                                               std::to_string(ShippedEepromBytes().size()) + " bytes."));
    EXPECT_EQ(errors.back(), Failed(kEeprom));
    // The EEPROM task reaches 100 even though it reports the run as failed.
    EXPECT_EQ(engine.Task(1).GetUpdateProgress(), 100);
    const auto eeprom = cameras.Camera().Eeprom();
    const auto image = ShippedEepromBytes();
    // Only 0x20 keeps its blank value. Its neighbour 0x21 and the brand byte at 0x121 were
    // written, which shows the write went on past the failing byte.
    EXPECT_EQ(eeprom[0x20], 0xFF);
    EXPECT_EQ(eeprom[0x21], image[0x21]);
    EXPECT_EQ(eeprom[0x121], 0xBB);
}

TEST(Engine, SeveralCamerasAreRefusedBeforeAnyRun)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("two-cameras"));
    Engine engine;
    engine.ReadRecords();
    // With two cameras, the start is refused with the multiple-device code even after the records
    // were read.
    EXPECT_FALSE(engine.controller->StartUpdate());
    EXPECT_EQ(engine.controller->GetErrorCode(), kErrorMultipleDeviceFail);
}

TEST(Engine, RecoveryCameraIsShownAsCorruptedAndRepairedByTheEepromTask)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("recovery"));
    Engine engine;
    engine.ReadRecords();
    // In recovery mode the video task sees no device, while the EEPROM task reports a corrupted
    // device at version 0.0.
    EXPECT_FALSE(engine.Task(0).GetDeviceInfo(false).present);
    const DeviceInfo broken = engine.Task(1).GetDeviceInfo(false);
    EXPECT_TRUE(broken.present);
    EXPECT_EQ(broken.name, "Corrupted device");
    EXPECT_EQ(broken.version, "0.0");
    // Only the EEPROM image is newer than what the camera shows.
    const auto newer = [&](std::size_t index) {
        IUpdateTask& task = engine.Task(index);
        return task.GetDeviceInfo(false).present &&
               task.GetVersionComparator()(task.GetDeviceInfo(false).version, task.GetImageInfo().version) ==
                   VersionRelation::TargetNewer;
    };
    EXPECT_TRUE(engine.controller->SetTaskEnabled("video", newer(0)));
    EXPECT_TRUE(engine.controller->SetTaskEnabled("eeprom", newer(1)));
    EXPECT_FALSE(engine.controller->IsTaskEnabled("video"));
    EXPECT_TRUE(engine.controller->IsTaskEnabled("eeprom"));

    // Repaired, the camera comes back in normal mode with its old main
    // firmware, which the same run updates in a second pass.
    EXPECT_TRUE(engine.Run());
    EXPECT_EQ(cameras.Camera().Properties().productId, corvane::product::kCameraProductId);
    // The passes list the first pass (EEPROM only, with the versions seen after it) and then a
    // video pass that brings video to 2.6.5012.
    EXPECT_EQ(engine.controller->GetUpdatePasses(),
              (std::vector<corvane::fwupdate::UpdatePass>{{{"eeprom"}, {{"video", "2.5.4660"}, {"eeprom", "1.6"}}},
                                                          {{"video"}, {{"video", "2.6.5012"}, {"eeprom", "1.6"}}}}));
    engine.controller->Reset();
    EXPECT_EQ(engine.Task(0).GetDeviceInfo(false).version, "2.6.5012");
    const DeviceInfo repaired = engine.Task(1).GetDeviceInfo(false);
    EXPECT_EQ(repaired.name, "Corva Camera");
    EXPECT_EQ(repaired.version, "1.6");
}

TEST(Engine, DryRunTakesTenSecondsATaskWithoutDeviceTraffic)
{
    EmulatedCameras cameras;
    Engine engine;
    for (const char* id : {"video", "eeprom"})
        EXPECT_TRUE(engine.controller->SetTaskProperty(id, TaskPropertyId::DryRunMode, {true, {}}));
    engine.ReadRecords();
    // Requests are cleared after the records are read, so the empty check below covers only the
    // run itself.
    cameras.Camera().ClearRequests();
    EXPECT_TRUE(engine.Run());
    // Each of the two tasks accounts for 8s plus 10s of virtual sleep.
    EXPECT_EQ(cameras.Slept(), 2 * (8s + 10s));
    EXPECT_TRUE(cameras.ClassRequests().empty());
    EXPECT_EQ(cameras.Camera().RunningFirmware(), (FirmwareVersion{2, 5, 4660}));
}

} // namespace
