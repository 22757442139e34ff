/*
 * Drives UpdateController through a harness whose fake tasks follow scripts and record each call
 * in a journal, whose clock records time slept, and whose recording log captures entries. Each
 * test registers tasks, starts a run, polls IsIdle until the worker thread ends, then compares the
 * result, error code, log entries, journal call order and total sleep with expectations.
 * Table-driven suites cover one pass over the task list, refused starts and device path parsing.
 * Single tests cover camera restarts, second passes, guards during a run, reset between runs, a
 * worker that fails to launch, destruction order, construction and forwarding to named tasks.
 */
#include "fwupdate/controller/UpdateController.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/controller/ControllerFactory.h"
#include "platform/log/Diagnostics.h"
#include "support/ControllerHarness.h"
#include "support/FakeTask.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::fwupdate::DeviceInfo;
using corvane::fwupdate::TaskPropertyId;
using corvane::fwupdate::controller::ControllerServices;
using corvane::fwupdate::controller::UpdateController;
using corvane::test::ControllerHarness;
using corvane::test::FakeTask;
using corvane::test::LogEntry;
using corvane::util::LogLevel;
using Script = FakeTask::Script;

// Each helper below rebuilds one exact log entry, level included, so tests compare whole entries
// and any wording change in the controller shows up as a mismatch.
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

LogEntry FailedToStart(const std::string& name)
{
    return {LogLevel::Error, "Task '" + name + "' failed to start."};
}

LogEntry Skipping(const std::string& name)
{
    return {LogLevel::Debug, "Skipping disabled task '" + name + "'."};
}

// The attempt number counts retries from 1, so the first retry after the initial failure logs 1.
// The run table expects audio and codec to reach 3 before giving up.
LogEntry WillRetry(const std::string& name, int attempt)
{
    return {LogLevel::Warning, "Will retry task '" + name + "' update.  Try times: " + std::to_string(attempt)};
}

// Fixed messages expected from the miracast retry, the audio task's switch to USB mode and the
// codec check. No task name is inserted into them.
const LogEntry kRetryingMiracast{LogLevel::Debug, "Retrying miracast update."};
const LogEntry kMiracastRetrySucceeded{LogLevel::Info, "Miracast firmware updated successfully after retry."};
const LogEntry kMiracastRetryNotStarted{LogLevel::Warning, "Failed to restart miracast update."};
const LogEntry kUsbMode{LogLevel::Debug, "Audio update is about to start, make sure Device mode is in usb mode."};
const LogEntry kNoCodecDevice{LogLevel::Debug, "Cant find codec device. Resetting.."};
const LogEntry kCodecUpdatability{LogLevel::Debug, "Set updatability of codec device."};

DeviceInfo Device(bool present, std::string version = "1.0")
{
    return {present, false, "Device", std::move(version), 0, {}, {}};
}

// PerformUpdate results are used in turn. The codec case expects four failures from
// Results({false}), so the last result is taken as repeating once the list runs out. An empty
// optional stands for a run that reports no result, which the table counts as success.
Script Results(std::vector<std::optional<bool>> results, int errorCode = -1)
{
    Script script;
    script.results = std::move(results);
    script.errorCode = errorCode;
    return script;
}

// A false entry in starts makes that attempt fail to start, which the tables expect to be logged
// as 'failed to start' rather than 'failed'.
Script Starts(std::vector<bool> starts, std::vector<std::optional<bool>> results, int errorCode = -1)
{
    Script script = Results(std::move(results), errorCode);
    script.starts = std::move(starts);
    return script;
}

// device is what the codec task reports before the run. afterReset is what it reports once the
// controller has reset it during the updater-relaunch check.
Script Codec(DeviceInfo device, std::optional<DeviceInfo> afterReset = std::nullopt)
{
    Script script;
    script.device = std::move(device);
    script.deviceAfterReset = std::move(afterReset);
    return script;
}

// Drops destructor entries so call order can be compared even after tasks were freed. For example,
// the journal video.PerformUpdate, video.destroyed yields only video.PerformUpdate.
std::vector<std::string> Runs(const std::shared_ptr<corvane::test::Journal>& journal)
{
    std::vector<std::string> calls;
    for (auto& entry : journal->Entries()) {
        if (!entry.ends_with(".destroyed"))
            calls.push_back(std::move(entry));
    }
    return calls;
}

// Fixture with one controller built from the harness services. Tests read and set the harness
// members journal, log, clock and hostPower directly.
class ControllerTest : public testing::Test, protected ControllerHarness {
protected:
    // Attaching the recording log here lets every test compare the complete list of entries
    // written after setup.
    ControllerTest() { controller.GetLogger()->AddLogProvider(log); }

    // Returns the registered fake so a test can change its script afterwards, for example from
    // another task's duringUpdate hook running on the worker.
    FakeTask& Add(std::string id, std::string name, Script script = {}, bool enabled = true)
    {
        return Register(controller, std::move(id), std::move(name), std::move(script), enabled);
    }

    // Polls like a front end until the worker has ended.
    void WaitForRun()
    {
        // The tests treat IsIdle turning true as the worker having finished, so the result, log
        // and journal are stable after this loop.
        while (!controller.IsIdle())
            std::this_thread::yield();
    }

    // Declared as a member, so it is built after the harness base and Services() is called on a
    // complete harness.
    UpdateController controller{Services()};
};

// ---- One run over the task list ----

struct TaskSpec {
    std::string id;
    std::string name;
    Script script = {};
    // Disabled tasks stay registered. The expected logs show them skipped with a debug entry.
    bool enabled = true;
};

// One row of the run table: the tasks to register, whether updater relaunch is on, and the
// expected success flag, log, journal calls and number of pauses.
struct RunCase {
    std::string label;
    std::vector<TaskSpec> tasks;
    bool updaterRelaunch;
    bool succeeded;
    std::vector<LogEntry> log;
    std::vector<std::string> calls;
    // Counted in 8-second pauses. The tables expect one per task started, plus one when updater
    // relaunch is on; retries of the same task add none. TasksRunInRegistrationOrder starts two
    // tasks and expects 2. CodecCheckEnablesANewerImageFoundAfterReset starts two tasks with
    // relaunch on and expects 3.
    int pauses;
};

// Lets gtest print the case label instead of a byte dump of the struct when an expectation fails.
void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.label;
}

class ControllerRun : public ControllerTest, public testing::WithParamInterface<RunCase> {};

// In these cases, a failed or unstarted ordinary task ends the run. Audio and codec get up to
// three retries, each preceded by Reset, and the run then goes on with an overall failure. A
// retried success of one task does not cancel an earlier task's failure. Miracast is retried once,
// and only for error 226. If that retry does not start, the run ends.
TEST_P(ControllerRun, WalksTheTasksWithTheirPausesAndRetries)
{
    const RunCase& c = GetParam();
    for (const auto& task : c.tasks)
        Add(task.id, task.name, task.script, task.enabled);
    // Set before StartUpdate. With the same script, the codec check resets and re-examines the
    // codec device only when relaunch is on, as NoCodecCheckWithoutUpdaterRelaunch shows.
    controller.SetUpdaterRelaunch(c.updaterRelaunch);

    ASSERT_TRUE(controller.StartUpdate());
    WaitForRun();

    // Seeded with the opposite of the expected value, so the next check fails if GetUpdateResult
    // leaves the flag unwritten.
    bool success = !c.succeeded;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_EQ(success, c.succeeded);
    EXPECT_EQ(log->Entries(), c.log);
    EXPECT_EQ(Runs(journal), c.calls);
    // Two tasks with no relaunch expect 2 * 8s = 16s here.
    EXPECT_EQ(clock->Slept(), c.pauses * 8s);
    // After any finished run, failed or not, total progress reads 100 and the current operation
    // -1.
    EXPECT_EQ(controller.GetTotalProgress(), 100);
    EXPECT_EQ(controller.GetCurrentOperationProgress(), -1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, ControllerRun,
    testing::Values(
        RunCase{"TasksRunInRegistrationOrder",
                {{"video", "Video"}, {"eeprom", "EEPROM"}},
                false, true,
                {Starting("Video"), Completed("Video"), Starting("EEPROM"), Completed("EEPROM")},
                {"video.PerformUpdate", "eeprom.PerformUpdate"}, 2},
        RunCase{"DisabledTaskIsSkipped",
                {{"video", "Video", {}, false}, {"eeprom", "EEPROM"}},
                false, true,
                {Skipping("Video"), Starting("EEPROM"), Completed("EEPROM")},
                {"eeprom.PerformUpdate"}, 1},
        RunCase{"FailureOfAnOrdinaryTaskEndsTheRun",
                {{"video", "Video", Results({false})}, {"eeprom", "EEPROM"}},
                false, false,
                {Starting("Video"), Failed("Video")},
                {"video.PerformUpdate"}, 1},
        RunCase{"OrdinaryTaskThatDoesNotStartEndsTheRun",
                {{"video", "Video", Starts({false}, {true})}, {"eeprom", "EEPROM"}},
                false, false,
                {Starting("Video"), FailedToStart("Video")},
                {"video.PerformUpdate"}, 1},
        RunCase{"TaskWithoutResultCountsAsSuccessful",
                {{"video", "Video", Results({std::nullopt})}},
                false, true,
                {Starting("Video"), Completed("Video")},
                {"video.PerformUpdate"}, 1},
        RunCase{"AudioIsRetriedUntilItSucceeds",
                {{"audio", "Audio", Results({false, false, true})}},
                false, true,
                {Starting("Audio"), Failed("Audio"), WillRetry("Audio", 1), Failed("Audio"), WillRetry("Audio", 2),
                 Completed("Audio")},
                {"audio.PerformUpdate", "audio.Reset", "audio.PerformUpdate", "audio.Reset", "audio.PerformUpdate"},
                1},
        RunCase{"CodecFailsThreeRetriesAndTheRunGoesOn",
                {{"codec", "Codec", Results({false})}, {"video", "Video"}},
                false, false,
                {Starting("Codec"), Failed("Codec"), WillRetry("Codec", 1), Failed("Codec"), WillRetry("Codec", 2),
                 Failed("Codec"), WillRetry("Codec", 3), Failed("Codec"), Starting("Video"), Completed("Video")},
                {"codec.PerformUpdate", "codec.Reset", "codec.PerformUpdate", "codec.Reset", "codec.PerformUpdate",
                 "codec.Reset", "codec.PerformUpdate", "video.PerformUpdate"},
                2},
        RunCase{"RetryThatDoesNotStartStopsRetrying",
                {{"audio", "Audio", Starts({true, false}, {false})}, {"video", "Video"}},
                false, false,
                {Starting("Audio"), Failed("Audio"), WillRetry("Audio", 1), FailedToStart("Audio"), Starting("Video"),
                 Completed("Video")},
                {"audio.PerformUpdate", "audio.Reset", "audio.PerformUpdate", "video.PerformUpdate"}, 2},
        RunCase{"RetriedSuccessDoesNotHideAnEarlierRetriedFailure",
                {{"audio", "Audio", Results({false})}, {"codec", "Codec", Results({false, true})}},
                false, false,
                {Starting("Audio"), Failed("Audio"), WillRetry("Audio", 1), Failed("Audio"), WillRetry("Audio", 2),
                 Failed("Audio"), WillRetry("Audio", 3), Failed("Audio"), Starting("Codec"), Failed("Codec"),
                 WillRetry("Codec", 1), Completed("Codec")},
                {"audio.PerformUpdate", "audio.Reset", "audio.PerformUpdate", "audio.Reset", "audio.PerformUpdate",
                 "audio.Reset", "audio.PerformUpdate", "codec.PerformUpdate", "codec.Reset", "codec.PerformUpdate"},
                2},
        RunCase{"MiracastIsRetriedOnceForItsRetryableError",
                {{"amiracast", "Miracast", Results({false, true}, 226)}},
                false, true,
                {Starting("Miracast"), Failed("Miracast"), kRetryingMiracast, kMiracastRetrySucceeded},
                {"amiracast.PerformUpdate", "amiracast.Reset", "amiracast.PerformUpdate"}, 1},
        RunCase{"MiracastRetryWithoutResultFails",
                {{"amiracast", "Miracast", Results({false, std::nullopt}, 226)}, {"video", "Video"}},
                false, false,
                {Starting("Miracast"), Failed("Miracast"), kRetryingMiracast, Starting("Video"), Completed("Video")},
                {"amiracast.PerformUpdate", "amiracast.Reset", "amiracast.PerformUpdate", "video.PerformUpdate"}, 2},
        RunCase{"MiracastRetryThatDoesNotStartEndsTheRun",
                {{"amiracast", "Miracast", Starts({true, false}, {false}, 226)}, {"video", "Video"}},
                false, false,
                {Starting("Miracast"), Failed("Miracast"), kRetryingMiracast, kMiracastRetryNotStarted},
                {"amiracast.PerformUpdate", "amiracast.Reset", "amiracast.PerformUpdate"}, 1},
        RunCase{"MiracastWithAnotherErrorIsNotRetried",
                {{"amiracast", "Miracast", Results({false}, 212)}, {"video", "Video"}},
                false, false,
                {Starting("Miracast"), Failed("Miracast"), Starting("Video"), Completed("Video")},
                {"amiracast.PerformUpdate", "video.PerformUpdate"}, 2},
        RunCase{"AudioAfterAMiracastTaskPutsTheDeviceBackInUsbMode",
                {{"amiracast", "Miracast", {}, false}, {"audio", "Audio"}},
                false, true,
                {Skipping("Miracast"), Starting("Audio"), kUsbMode, Completed("Audio")},
                {"amiracast.RevertToDefaultMode", "audio.PerformUpdate"}, 1},
        RunCase{"CodecCheckEnablesANewerImageFoundAfterReset",
                {{"codec", "Codec", Codec(Device(false), Device(true, "1.0")), false}, {"video", "Video"}},
                true, true,
                {kNoCodecDevice, kCodecUpdatability, Starting("Codec"), Completed("Codec"), Starting("Video"),
                 Completed("Video")},
                {"codec.Reset", "codec.PerformUpdate", "video.PerformUpdate"}, 3},
        RunCase{"CodecCheckDisablesAnImageThatIsNotNewer",
                {{"codec", "Codec", Codec(Device(false), Device(true, "2.0"))}, {"video", "Video"}},
                true, true,
                {kNoCodecDevice, kCodecUpdatability, Skipping("Codec"), Starting("Video"), Completed("Video")},
                {"codec.Reset", "video.PerformUpdate"}, 2},
        RunCase{"CodecCheckChangesNothingWhenTheDeviceStaysAway",
                {{"codec", "Codec", Codec(Device(false), Device(false))}, {"video", "Video"}},
                true, true,
                {kNoCodecDevice, Starting("Codec"), Completed("Codec"), Starting("Video"), Completed("Video")},
                {"codec.Reset", "codec.PerformUpdate", "video.PerformUpdate"}, 3},
        RunCase{"CodecCheckLeavesAPresentDeviceAlone",
                {{"codec", "Codec", Codec(Device(true)), false}, {"video", "Video"}},
                true, true,
                {Skipping("Codec"), Starting("Video"), Completed("Video")},
                {"video.PerformUpdate"}, 2},
        RunCase{"NoCodecCheckWithoutUpdaterRelaunch",
                {{"codec", "Codec", Codec(Device(false), Device(true, "1.0")), false}, {"video", "Video"}},
                false, true,
                {Skipping("Codec"), Starting("Video"), Completed("Video")},
                {"video.PerformUpdate"}, 1}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.label; });
// clang-format on

// ---- The camera's restarts ----

using corvane::fwupdate::UpdatePass;

// Between tasks the controller is expected to wait up to 90 seconds for the camera to come back.
// With away 30 the sleep is 16s of pauses plus 30s. With away 91 it stops at 16s plus 90s and
// fails with kErrorCameraNotBack and a closing log message.
TEST_F(ControllerTest, BetweenTasksOnlyACameraThatDoesNotComeBackFails)
{
    // away is how long the second task's camera stays absent, in seconds, matching the seconds
    // added to the expected sleep.
    struct Case {
        int away;
        bool succeeded;
        std::chrono::seconds slept;
    };
    // The 10000 case shows that the wait is capped at 90 seconds rather than growing with the
    // absence.
    for (const Case c : {Case{30, true, 2 * 8s + 30s}, Case{90, true, 2 * 8s + 90s}, Case{91, false, 2 * 8s + 90s},
                         Case{10000, false, 2 * 8s + 90s}}) {
        SCOPED_TRACE(c.away);
        // A fresh harness and controller per case keep the journal, clock and log of earlier cases
        // out of the comparison.
        ControllerHarness harness;
        UpdateController run{harness.Services()};
        run.GetLogger()->AddLogProvider(harness.log);
        auto& first = harness.Register(run, "video", "Video");
        auto& second = harness.Register(run, "eeprom", "EEPROM");
        // The video task restarts the camera; the EEPROM task looks for it.
        first.script.duringUpdate = [&second, away = c.away] { second.GoAway(away); };
        ASSERT_TRUE(run.StartUpdate());
        while (!run.IsIdle())
            std::this_thread::yield();
        bool success = !c.succeeded;
        EXPECT_TRUE(run.GetUpdateResult(success));
        EXPECT_EQ(success, c.succeeded);
        // -1 is the error code of a successful run throughout these tests.
        EXPECT_EQ(run.GetErrorCode(), c.succeeded ? -1 : corvane::fwupdate::kErrorCameraNotBack);
        EXPECT_EQ(harness.clock->Slept(), c.slept);
        if (!c.succeeded) {
            EXPECT_EQ(harness.log->Entries().back().text,
                      "The camera did not come back within 90 seconds of its restart. Unplug it, plug it in again "
                      "and check its versions.");
        }
    }
}

// After the run the camera is probed again. A run counts as verified only when the camera is back,
// out of recovery mode and reporting a version. Otherwise the run fails with 227, or with
// kErrorCameraNotBack if the camera never returns. The pass records the version read, or nothing
// when none was read or it was empty.
TEST_F(ControllerTest, TheRunIsVerifiedOnlyWhenTheCameraReportsTheImagesVersion)
{
    struct Case {
        const char* label;
        int away;
        std::optional<DeviceInfo> after;
        int errorCode;
        std::optional<std::string> versionAfter;
    };
    // Reports version 2.0 but is still in recovery mode. The case using it expects 227 while still
    // recording 2.0.
    DeviceInfo recovery = Device(true, "2.0");
    recovery.recoveryMode = true;
    for (const Case& c :
         {Case{"current", 0, std::nullopt, -1, "2.0"},
          Case{"never back", 100000, std::nullopt, corvane::fwupdate::kErrorCameraNotBack, {}},
          Case{"old version", 0, Device(true, "1.0"), 227, "1.0"}, Case{"no version", 0, Device(true, ""), 227, {}},
          Case{"still in recovery", 0, recovery, 227, "2.0"}}) {
        SCOPED_TRACE(c.label);
        ControllerHarness harness;
        UpdateController run{harness.Services()};
        Script video;
        // Keeps the camera absent for the probe after the run. The never-back case uses a value
        // far past the 90-second wait.
        video.probesAway = c.away;
        video.deviceAfterUpdate = c.after;
        harness.Register(run, "video", "Video", video);
        ASSERT_TRUE(run.StartUpdate());
        while (!run.IsIdle())
            std::this_thread::yield();
        // Success is expected exactly when errorCode is -1, so only the current case succeeds.
        bool success = false;
        EXPECT_TRUE(run.GetUpdateResult(success));
        EXPECT_EQ(success, c.errorCode == -1);
        EXPECT_EQ(run.GetErrorCode(), c.errorCode);
        // Each UpdatePass pairs the ids of the tasks run in it with the version read for each task
        // afterwards.
        EXPECT_EQ(run.GetUpdatePasses(), (std::vector<UpdatePass>{{{"video"}, {{"video", c.versionAfter}}}}));
    }
}

TEST_F(ControllerTest, ARecoveredCameraGetsTheTasksThatBecameDueInASecondPass)
{
    // In recovery the camera shows only to the EEPROM task; repaired, it
    // comes back in normal mode with old main firmware.
    Script video;
    // Video starts disabled because its device is absent while the camera is in recovery.
    video.device = Device(false);
    Script eeprom;
    eeprom.device = Device(true, "2.0");
    eeprom.device.recoveryMode = true;
    FakeTask& videoTask = Add("video", "Video", video, false);
    FakeTask& eepromTask = Add("eeprom", "EEPROM", eeprom);
    // Runs on the worker during the EEPROM update, so the check after the first pass finds video
    // present with version 1.0 and due for an update.
    eepromTask.script.duringUpdate = [&videoTask] { videoTask.script.device = Device(true, "1.0"); };

    ASSERT_TRUE(controller.StartUpdate());
    WaitForRun();
    bool success = false;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_TRUE(success);
    EXPECT_EQ(Runs(journal), (std::vector<std::string>{"eeprom.PerformUpdate", "video.PerformUpdate"}));
    // Two passes are expected: EEPROM alone with video still at 1.0, then video with both at 2.0.
    // The two tasks started give 2 pauses, 16s.
    EXPECT_EQ(controller.GetUpdatePasses(),
              (std::vector<UpdatePass>{{{"eeprom"}, {{"video", "1.0"}, {"eeprom", "2.0"}}},
                                       {{"video"}, {{"video", "2.0"}, {"eeprom", "2.0"}}}}));
    // The second pass leaves the task it brought in enabled after the run.
    EXPECT_TRUE(controller.IsTaskEnabled("video"));
    EXPECT_EQ(clock->Slept(), 2 * 8s);
}

// A task disabled before the run while its device is present is not brought in by a second pass.
// Only EEPROM runs, in a single pass.
TEST_F(ControllerTest, ATaskLeftOutWithItsDevicePresentIsNotTakenLater)
{
    Add("video", "Video", {}, false);
    Add("eeprom", "EEPROM");
    ASSERT_TRUE(controller.StartUpdate());
    WaitForRun();
    EXPECT_EQ(Runs(journal), (std::vector<std::string>{"eeprom.PerformUpdate"}));
    EXPECT_EQ(controller.GetUpdatePasses().size(), 1u);
}

// ---- Refused starts ----

struct RefusalCase {
    // One refused start: the tasks to register, and the error code and single log entry expected.
    std::string label;
    std::vector<TaskSpec> tasks;
    int errorCode;
    LogEntry log;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.label;
}

class ControllerRefusal : public ControllerTest, public testing::WithParamInterface<RefusalCase> {};

// A refusal must leave no trace of a run: StartUpdate returns false, the controller stays idle,
// there is no result, total progress is -1 and no task is called. Reset then clears the error code
// back to -1.
TEST_P(ControllerRefusal, LeavesTheControllerIdleWithAnErrorCode)
{
    const RefusalCase& c = GetParam();
    for (const auto& task : c.tasks)
        Add(task.id, task.name, task.script, task.enabled);

    EXPECT_FALSE(controller.StartUpdate());
    EXPECT_EQ(controller.GetErrorCode(), c.errorCode);
    EXPECT_EQ(log->Entries(), std::vector<LogEntry>{c.log});
    EXPECT_TRUE(controller.IsIdle());
    bool success = true;
    EXPECT_FALSE(controller.GetUpdateResult(success));
    EXPECT_EQ(controller.GetTotalProgress(), -1);
    EXPECT_TRUE(Runs(journal).empty());

    controller.Reset();
    EXPECT_EQ(controller.GetErrorCode(), -1);
}

// A device description flagged as several devices connected at once.
Script SeveralDevices()
{
    Script script;
    script.device.multipleDevices = true;
    return script;
}

const LogEntry kNothingToDo{LogLevel::Warning, "No enabled tasks. Nothing to do."};
const LogEntry kMultipleDevices{LogLevel::Warning, "Multiple devices detected"};

// Several devices reported by any task, enabled or disabled, refuse the start with 131 and warn.
// This check wins over the no-enabled-task refusal that gives 100.
INSTANTIATE_TEST_SUITE_P(
    Starts, ControllerRefusal,
    testing::Values(
        RefusalCase{"NoTaskRegistered", {}, 100, kNothingToDo},
        RefusalCase{
            "EveryTaskDisabled", {{"video", "Video", {}, false}, {"eeprom", "EEPROM", {}, false}}, 100, kNothingToDo},
        // Whichever camera the tasks found, also one that needs nothing.
        RefusalCase{"SeveralDevicesComeBeforeNoEnabledTask",
                    {{"video", "Video", SeveralDevices(), false}},
                    131,
                    kMultipleDevices},
        RefusalCase{"SeveralDevicesOnAnEnabledTask", {{"video", "Video", SeveralDevices()}}, 131, kMultipleDevices},
        RefusalCase{"SeveralDevicesOnADisabledTask",
                    {{"video", "Video"}, {"eeprom", "EEPROM", SeveralDevices(), false}},
                    131,
                    kMultipleDevices}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.label; });

// ---- While a run is in progress ----

TEST_F(ControllerTest, GuardsAndProgressWhileRunning)
{
    // The two promises hold the worker inside video's update until the test has checked every
    // guard, so each check sees a run in progress.
    std::promise<void> inside;
    std::promise<void> release;
    // Written on the worker during EEPROM's update and read here after the run, hence atomic.
    std::atomic<int> totalBeforeSecondTask{0};
    Script video;
    video.duringUpdate = [&] {
        inside.set_value();
        release.get_future().wait();
    };
    Script eeprom;
    // EEPROM reports -1 while updating, and the expected totals average that -1 in as it stands.
    eeprom.progressWhileUpdating = -1;
    eeprom.duringUpdate = [&] { totalBeforeSecondTask = controller.GetTotalProgress(); };
    Add("video", "Video", video);
    Add("eeprom", "EEPROM", eeprom);

    EXPECT_EQ(controller.GetCurrentOperationProgress(), -1);
    ASSERT_TRUE(controller.StartUpdate());
    inside.get_future().wait();

    EXPECT_FALSE(controller.IsIdle());
    EXPECT_EQ(controller.GetCurrentOperationProgress(), 50);
    // Averaged over the two tasks with integer division: 49 / 2 gives 24.
    EXPECT_EQ(controller.GetTotalProgress(), 24) << "(50 + -1) / 2";
    bool success = true;
    EXPECT_FALSE(controller.GetUpdateResult(success));
    EXPECT_FALSE(controller.StartUpdate());
    // While running, a second start, property changes, enabling without relaunch and registration
    // are all refused. The refused registration is also logged as an error.
    EXPECT_FALSE(controller.SetTaskProperty("video", TaskPropertyId::DryRunMode, {true, {}}));
    EXPECT_FALSE(controller.SetTaskEnabled("eeprom", true));
    EXPECT_FALSE(controller.RegisterTask(std::make_unique<FakeTask>("audio", "Audio", journal)));
    EXPECT_EQ(log->Entries().back(),
              (LogEntry{LogLevel::Error, "Unable to register task 'audio' while an update is running."}));
    EXPECT_EQ(controller.GetTasks().size(), 2u);
    // Neither call reaches a task mid-run, as the journal compared after the run shows.
    controller.Reset();
    controller.RevertToDefaultMode();
    hostPower = corvane::util::Result(223ul);
    EXPECT_TRUE(controller.CanPerformUpdate()) << "a running update is not asked again";
    controller.SetUpdaterRelaunch(true);
    // The same call was refused a few lines up. Turning relaunch on makes it accepted mid-run.
    EXPECT_TRUE(controller.SetTaskEnabled("eeprom", true)) << "updater relaunch may change the tasks";

    release.set_value();
    WaitForRun();
    // By the time EEPROM runs, video counts 100, so (100 + -1) / 2 = 49.
    EXPECT_EQ(totalBeforeSecondTask, 49) << "(100 + -1) / 2";
    EXPECT_EQ(Runs(journal), (std::vector<std::string>{"video.PerformUpdate", "eeprom.PerformUpdate"}));
    EXPECT_EQ(controller.GetErrorCode(), -1);
    EXPECT_TRUE(controller.RegisterTask(std::make_unique<FakeTask>("audio", "Audio", journal)))
        << "a finished run allows registration again";
}

TEST_F(ControllerTest, FrontEndPollsWhileTheWorkerRuns)
{
    // The codec check changes an enabled flag on the worker while the front
    // end reads them.
    controller.SetUpdaterRelaunch(true);
    // With relaunch on and a device found after reset, the worker enables codec while the polling
    // thread reads IsTaskEnabled.
    Add("codec", "Codec", Codec(Device(false), Device(true, "1.0")), false);
    // Audio fails once and succeeds on retry, so every run still ends successfully.
    Add("audio", "Audio", Results({false, true}));
    Add("video", "Video");
    Add("eeprom", "EEPROM");

    // Three runs, each closed by Reset, with another thread calling every public getter until the
    // controller is idle.
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(controller.StartUpdate());
        std::thread frontEnd([this] {
            while (!controller.IsIdle()) {
                const int current = controller.GetCurrentOperationProgress();
                const int total = controller.GetTotalProgress();
                EXPECT_GE(current, -1);
                EXPECT_LE(total, 100);
                controller.GetErrorCode();
                controller.IsTaskEnabled("codec");
                bool success = false;
                controller.GetUpdateResult(success);
                for (const auto* task : controller.GetTasks())
                    task->GetDeviceInfo(false);
                // One read round per second until the run ends.
                corvane::platform::SleepFor(1s);
            }
        });
        frontEnd.join();
        bool success = false;
        EXPECT_TRUE(controller.GetUpdateResult(success));
        EXPECT_TRUE(success);
        controller.Reset();
    }
}

// ---- Finished runs ----

TEST_F(ControllerTest, AFinishedRunMustBeResetBeforeTheNext)
{
    // The first run fails and the second succeeds. The journal expects controller.Reset to reach
    // the task between the two updates.
    Add("video", "Video", Results({false, true}));
    ASSERT_TRUE(controller.StartUpdate());
    WaitForRun();
    bool success = true;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_FALSE(success);
    // A finished run keeps its result until Reset, so starting again before that is refused.
    EXPECT_FALSE(controller.StartUpdate());

    controller.Reset();
    EXPECT_EQ(controller.GetTotalProgress(), -1);
    EXPECT_FALSE(controller.GetUpdateResult(success));
    ASSERT_TRUE(controller.StartUpdate());
    WaitForRun();
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_TRUE(success);
    EXPECT_EQ(Runs(journal), (std::vector<std::string>{"video.PerformUpdate", "video.Reset", "video.PerformUpdate"}));
}

TEST_F(ControllerTest, AnExceptionFromATaskEndsTheRunAsAFailure)
{
    Script script;
    // The exception is expected to be caught on the worker, logged with its message and turned
    // into a failed result with no operation in progress.
    script.duringUpdate = [] { throw std::runtime_error("device vanished"); };
    Add("video", "Video", script);
    ASSERT_TRUE(controller.StartUpdate());
    WaitForRun();
    bool success = true;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(controller.GetCurrentOperationProgress(), -1);
    EXPECT_EQ(log->Entries().back(),
              (LogEntry{LogLevel::Error, "Update stopped by an unexpected error: device vanished"}));
    controller.Reset();
    EXPECT_TRUE(controller.IsIdle());
}

// The controller is destroyed right after StartUpdate. The journal expects both updates to finish
// first and then the tasks destroyed in reverse registration order.
TEST_F(ControllerTest, DestructionWaitsForTheWorkerThenDestroysTheTasksLastFirst)
{
    {
        UpdateController owner(Services());
        Register(owner, "video", "Video");
        Register(owner, "eeprom", "EEPROM");
        ASSERT_TRUE(owner.StartUpdate());
    }
    EXPECT_EQ(journal->Entries(), (std::vector<std::string>{"video.PerformUpdate", "eeprom.PerformUpdate",
                                                            "eeprom.destroyed", "video.destroyed"}));
}

// The first worker launch throws system_error. The controller must log one error, stay idle with
// no progress and accept a second start, which launches through std::async.
TEST(ControllerWorker, AWorkerThatCannotStartLeavesTheControllerIdle)
{
    ControllerHarness harness;
    ControllerServices services = harness.Services();
    std::atomic<int> launches{0};
    // launches counts attempts so that only the first one throws.
    services.startWorker = [&](std::function<void()> work) {
        if (launches++ == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::async(std::launch::async, std::move(work));
    };
    UpdateController controller(std::move(services));
    controller.GetLogger()->AddLogProvider(harness.log);
    harness.Register(controller, "video", "Video");

    EXPECT_FALSE(controller.StartUpdate());
    EXPECT_TRUE(controller.IsIdle());
    EXPECT_EQ(controller.GetTotalProgress(), -1);
    ASSERT_EQ(harness.log->Entries().size(), 1u);
    EXPECT_EQ(harness.log->Entries()[0].level, LogLevel::Error);
    EXPECT_TRUE(harness.log->Entries()[0].text.starts_with("Unable to start the update worker: "));

    ASSERT_TRUE(controller.StartUpdate());
    while (!controller.IsIdle())
        std::this_thread::yield();
    bool success = false;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_TRUE(success);
}

// ---- Preconditions and error codes ----

TEST_F(ControllerTest, CanPerformUpdateAsksTheHostThenTheEnabledTasks)
{
    // Host power is asked first, then each enabled task in order. The first refusal supplies the
    // error code.
    Script refusing = Results({true}, 124);
    refusing.canPerform = false;
    Add("video", "Video");
    Add("disabled", "Disabled", Results({true}, 122), false);
    Add("eeprom", "EEPROM", refusing);
    Add("other", "Other", Results({true}, 125));

    // A Result carrying the value 223 makes the host check fail with that code.
    hostPower = corvane::util::Result(223ul);
    EXPECT_FALSE(controller.CanPerformUpdate());
    EXPECT_EQ(controller.GetErrorCode(), 223);

    hostPower = true;
    EXPECT_FALSE(controller.CanPerformUpdate());
    EXPECT_EQ(controller.GetErrorCode(), 124) << "the first enabled task that refuses";

    controller.Reset();
    // With no code of its own, the controller's code follows the enabled tasks. It is 124 from
    // eeprom rather than anything from video, then other's 125 once eeprom is disabled, and -1
    // when no enabled task reports a code.
    EXPECT_EQ(controller.GetErrorCode(), 124) << "no own code: the first enabled task's code";
    controller.SetTaskEnabled("eeprom", false);
    EXPECT_TRUE(controller.CanPerformUpdate());
    EXPECT_EQ(controller.GetErrorCode(), 125) << "disabled tasks do not count";
    controller.SetTaskEnabled("other", false);
    EXPECT_EQ(controller.GetErrorCode(), -1);
}

// ---- Device paths ----

struct PathCase {
    // Expected answer for one device path, and whether each of the two tasks was queried.
    std::string label;
    std::string path;
    bool interesting;
    bool videoAsked;
    bool eepromAsked;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.label;
}

class ControllerDevicePath : public ControllerTest, public testing::WithParamInterface<PathCase> {};

// VID and PID are read from the path regardless of case, and tasks are asked in order until one is
// interested; disabled eeprom is asked too. A zero id, a three-digit id or a path without ids
// answers false without asking any task.
TEST_P(ControllerDevicePath, ReadsTheIdsOutOfThePathAndAsksEveryTask)
{
    Script other;
    // Only these ids interest eeprom, so in the UpperCase and LowerCase cases video is asked first
    // and eeprom gives the yes.
    other.vendorId = 0x1A2B;
    other.productId = 0x3C4D;
    const FakeTask& video = Add("video", "Video");
    const FakeTask& eeprom = Add("eeprom", "EEPROM", other, false);

    EXPECT_EQ(controller.IsDeviceInteresting(GetParam().path), GetParam().interesting);
    EXPECT_EQ(video.interestQueries > 0, GetParam().videoAsked);
    EXPECT_EQ(eeprom.interestQueries > 0, GetParam().eepromAsked);
}

// FirstTaskAnswers shows that asking stops at the first yes. NoTaskWantsIt shows every task is
// asked before the answer is false.
INSTANTIATE_TEST_SUITE_P(
    Paths, ControllerDevicePath,
    testing::Values(PathCase{"UpperCase", R"(\\?\LOC_14100000&VID_1A2B&PID_3C4D)", true, true, true},
                    PathCase{"LowerCase", R"(\\?\loc_14100000&vid_1a2b&pid_3c4d)", true, true, true},
                    PathCase{"FirstTaskAnswers", R"(\\?\LOC_14100000&VID_5C0A&PID_0C01)", true, true, false},
                    PathCase{"NoTaskWantsIt", R"(\\?\LOC_14100000&VID_5C0A&PID_0C02)", false, true, true},
                    PathCase{"VendorZero", R"(\\?\LOC_14100000&VID_0000&PID_0C01)", false, false, false},
                    PathCase{"ProductZero", R"(\\?\LOC_14100000&VID_5C0A&PID_0000)", false, false, false},
                    PathCase{"ShortId", R"(\\?\LOC_14100000&VID_5C0&PID_0C01)", false, false, false},
                    PathCase{"NoIds", "usb-0000:00:14.0-1", false, false, false}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.label; });

// ---- Registration and forwarding ----

TEST_F(ControllerTest, TaskIdsAreUniqueAndKeepTheirOrder)
{
    // A duplicate id is refused and the refused task destroyed at once. Order stays registration
    // order, and GetMutableTasks returns the same objects.
    Add("video", "Video");
    Add("eeprom", "EEPROM");
    EXPECT_FALSE(controller.RegisterTask(std::make_unique<FakeTask>("video", "Second video", journal)));
    const auto tasks = controller.GetTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]->GetName(), "Video");
    EXPECT_EQ(tasks[1]->GetName(), "EEPROM");
    EXPECT_EQ(controller.GetMutableTasks()[1], tasks[1]);
    EXPECT_EQ(journal->Entries(), std::vector<std::string>{"video.destroyed"}) << "the refused task is destroyed";

    EXPECT_TRUE(controller.IsTaskEnabled("video"));
    EXPECT_FALSE(controller.IsTaskEnabled("VIDEO")) << "ids compare exactly";
    EXPECT_FALSE(controller.SetTaskEnabled("audio", true));
}

TEST_F(ControllerTest, ImageProvidersAndPropertiesGoToTheNamedTask)
{
    // Setters address tasks by id and return false for an unknown id. RevertToDefaultMode reaches
    // the registered task.
    Add("video", "Video");
    EXPECT_TRUE(controller.SetTaskImageProvider("video", nullptr));
    EXPECT_FALSE(controller.SetTaskImageProvider("eeprom", nullptr));
    EXPECT_TRUE(controller.SetTaskProperty("video", TaskPropertyId::BundlePath, {false, "/bundle"}));
    EXPECT_FALSE(controller.SetTaskProperty("eeprom", TaskPropertyId::BundlePath, {false, "/bundle"}));
    controller.RevertToDefaultMode();
    EXPECT_EQ(Runs(journal), (std::vector<std::string>{"video.SetImageProvider(null)", "video.SetProperty(/bundle)",
                                                       "video.RevertToDefaultMode"}));
}

TEST_F(ControllerTest, BrandGoesThroughTheEepromTask)
{
    // Brand queries go through the task with id eeprom, so without it both calls return false.
    EXPECT_FALSE(controller.IsVelmora());
    EXPECT_FALSE(controller.SetVelmoraInfo(true));

    Script eeprom;
    eeprom.isVelmora = true;
    FakeTask& task = Add("eeprom", "EEPROM", eeprom);
    EXPECT_TRUE(controller.IsVelmora());
    EXPECT_TRUE(controller.SetVelmoraInfo(true));
    EXPECT_EQ(Runs(journal), std::vector<std::string>{"eeprom.SetVelmoraInfo(1)"});
    EXPECT_TRUE(log->Entries().empty());

    // When the task cannot detect the brand, IsVelmora returns false and logs one warning.
    task.script.velmoraDetected = false;
    EXPECT_FALSE(controller.IsVelmora());
    EXPECT_EQ(log->Entries(), (std::vector<LogEntry>{{LogLevel::Warning, "Unable to detect device brand"}}));
}

TEST_F(ControllerTest, BleNameGoesThroughTheAudioTask)
{
    std::string name = "untouched";
    // Without an audio task both calls fail; name is not expected to be checked afterwards.
    EXPECT_FALSE(controller.GetBleDeviceName(name));
    EXPECT_FALSE(controller.SetBleDeviceName("Room 4"));

    Script audio;
    audio.bleName = "Room 3";
    Add("video", "Video");
    FakeTask& task = Add("audio", "Audio", audio);
    EXPECT_TRUE(controller.GetBleDeviceName(name));
    EXPECT_EQ(name, "Room 3");
    // A successful read is stored. GetStoredBleName keeps that value after a later read fails.
    EXPECT_EQ(controller.GetStoredBleName(), "Room 3");
    task.script.bleName.reset();
    EXPECT_FALSE(controller.GetBleDeviceName(name));
    EXPECT_EQ(controller.GetStoredBleName(), "Room 3");
    EXPECT_TRUE(controller.SetBleDeviceName("Room 4"));
    EXPECT_EQ(Runs(journal), std::vector<std::string>{"audio.WriteBleDeviceName(Room 4)"});
}

// ---- Construction ----

class FakePnpProvider : public corvane::util::IPnpProvider {
public:
    // Accepts any handler registration and does nothing else, so the test can identify the
    // provider by its pointer alone.
    bool RegisterDeviceEventHandler(corvane::util::IPnpEventHandler*) override { return true; }
    bool UnregisterDeviceEventHandler(corvane::util::IPnpEventHandler*) override { return true; }
};

// The controller takes the provider returned by the services factory and exposes the same object
// through GetPnpProvider.
TEST(ControllerConstruction, OwnsTheProviderItsFactoryMade)
{
    ControllerHarness harness;
    ControllerServices services = harness.Services();
    auto provider = std::make_unique<FakePnpProvider>();
    auto* expected = provider.get();
    // Moves the prepared provider out so the pointer saved before can identify it.
    services.createPnpProvider = [&] { return std::move(provider); };
    UpdateController controller(std::move(services));
    EXPECT_EQ(controller.GetPnpProvider(), expected);
    EXPECT_NE(controller.GetLogger(), nullptr);
}

// A throwing provider factory leaves the controller without a provider, yet it still runs an
// update to success.
TEST(ControllerConstruction, IsUsableWhenTheProviderCannotBeCreated)
{
    ControllerHarness harness;
    ControllerServices services = harness.Services();
    services.createPnpProvider = []() -> std::unique_ptr<corvane::util::IPnpProvider> {
        throw std::runtime_error("no notification port");
    };
    UpdateController controller(std::move(services));
    controller.GetLogger()->AddLogProvider(harness.log);
    EXPECT_EQ(controller.GetPnpProvider(), nullptr);
    harness.Register(controller, "video", "Video");
    ASSERT_TRUE(controller.StartUpdate());
    while (!controller.IsIdle())
        std::this_thread::yield();
    bool success = false;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_TRUE(success);
}

// Platform diagnostics always reach stderr. While a controller lives they are also forwarded to
// its logger at the matching level, and after it is destroyed only stderr receives them.
TEST(ControllerConstruction, PlatformDiagnosticsReachTheLogWhileTheControllerLives)
{
    ControllerHarness harness;
    testing::internal::CaptureStderr();
    {
        UpdateController controller(harness.Services());
        controller.GetLogger()->AddLogProvider(harness.log);
        corvane::platform::ReportDiagnostic(corvane::platform::DiagnosticLevel::Error, "USB: cannot open");
        corvane::platform::ReportDiagnostic(corvane::platform::DiagnosticLevel::Warning, "USB: no notifications");
    }
    corvane::platform::ReportDiagnostic(corvane::platform::DiagnosticLevel::Error, "after the run");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "USB: cannot open\nUSB: no notifications\nafter the run\n");
    EXPECT_EQ(harness.log->Entries(), (std::vector<LogEntry>{{LogLevel::Error, "USB: cannot open"},
                                                             {LogLevel::Warning, "USB: no notifications"}}));
}

// The public factory returns an UpdateController that starts idle, with a logger and error code
// -1.
TEST(ControllerFactory, CreatesAnIdleControllerWithALogger)
{
    const auto controller = corvane::fwupdate::controller::CreateUpdateController();
    ASSERT_NE(dynamic_cast<UpdateController*>(controller.get()), nullptr);
    EXPECT_NE(controller->GetLogger(), nullptr);
    EXPECT_TRUE(controller->IsIdle());
    EXPECT_EQ(controller->GetErrorCode(), -1);
}

} // namespace
