/*
 * Exercises the UpdateTask base through FakeTask, whose Do* hooks count their calls and return
 * values the tests switch through atomic fields, and through FakeImageProvider, which counts opens
 * and closes. PerformUpdate opens the device and the image, calls DoPerformUpdate, closes the
 * device and records the progress and result. A finished task then refuses another run, and
 * property changes, until Reset. Other tests hold the worker inside DoPerformUpdate to show that
 * queries from other threads answer without waiting. The rest cover the caching of device and
 * image records, properties, hook defaults and exceptions.
 */
#include "fwupdate/backend/UpdateTask.h"

#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::fwupdate::DeviceInfo;
using corvane::fwupdate::IImageProvider;
using corvane::fwupdate::ImageInfo;
using corvane::fwupdate::TaskPropertyId;
using corvane::fwupdate::TaskPropertyValue;
using corvane::fwupdate::VersionRelation;
using corvane::fwupdate::backend::UpdateTask;
using corvane::test::LogEntry;
using corvane::test::RecordingLogger;
using corvane::util::LogLevel;

// The fields are atomic because the worker thread and the test thread both read them.
class FakeImageProvider : public IImageProvider {
public:
    std::atomic<bool> openSucceeds{true};
    std::atomic<bool> open{false};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};

    bool Open() override
    {
        ++opens;
        // A failed open leaves IsOpen false, so the task sees no image.
        open = openSucceeds.load();
        return open;
    }
    void Close() override
    {
        ++closes;
        open = false;
    }
    // Tests set `open` directly to mimic a provider that is still open after Reset.
    bool IsOpen() override { return open; }
    std::string GetSourceType() const override { return "fake"; }
    // Becomes the image record's name when DoGetImageInfo gives an empty one.
    std::string GetSourceName() const override { return "FAKE.bin"; }
    // No FakeTask hook reads the contents, so both overloads return nothing.
    std::vector<unsigned char> GetContents() const override { return {}; }
    bool GetContents(std::vector<unsigned char>&) const override { return false; }
    bool WriteTo(std::string) const override { return false; }
};

// A concrete task whose device and update are switches of the test. Its
// update can be held inside DoPerformUpdate so that another thread can look
// at the task meanwhile.
class FakeTask : public UpdateTask {
public:
    // "Fake component" is the name that appears in the logged abort messages.
    FakeTask() : UpdateTask("fake", "Fake component") {}

    std::atomic<bool> devicePlugged{true};
    std::atomic<bool> multipleDevices{false};
    std::atomic<bool> imageVerifies{true};
    std::atomic<bool> reportsResult{true};
    std::atomic<bool> updateSucceeds{true};
    std::atomic<int> errorCode{-1};
    std::atomic<int> progress{0};
    // mutable because they are counted inside const hooks.
    mutable std::atomic<int> deviceOpens{0};
    mutable std::atomic<int> deviceCloses{0};
    mutable std::atomic<int> verifies{0};
    std::atomic<int> updates{0};
    // Read by DoGetImageInfo on each call; changing it shows whether the record was cached.
    std::string imageName = "Fake image";
    // Runs inside DoPerformUpdate when set.
    std::function<void()> duringUpdate;
    // Runs inside DoOpenDevice before it returns. A test uses it to throw before the update
    // starts.
    std::function<void()> onOpenDevice;

    using UpdateTask::GetBundlePath;
    using UpdateTask::PowerCycleMiracastEnabled;
    using UpdateTask::UndoPowerCycleMiracast;

protected:
    bool DoVerifyImage() const override
    {
        ++verifies;
        return imageVerifies;
    }
    // The image version, 2.5.4660, is newer than the device's 2.5.4000.
    ImageInfo DoGetImageInfo() const override { return {true, imageName, "2.5.4660", {}, {}}; }
    bool DoOpenDevice() const override
    {
        ++deviceOpens;
        if (onOpenDevice)
            onOpenDevice();
        return devicePlugged;
    }
    // multipleDevices is false here, but the device record takes that flag from
    // DoDetectMultipleDevices instead.
    DeviceInfo DoGetDeviceInfo(bool) const override { return {true, false, "Fake camera", "2.5.4000", 0, {}, {}}; }
    void DoCloseDevice() const override { ++deviceCloses; }
    bool DoDetectMultipleDevices() const override { return multipleDevices; }
    void DoPerformUpdate() override
    {
        ++updates;
        // Set before duringUpdate runs, so a query made while the worker is held sees 42.
        progress = 42;
        if (duringUpdate)
            duringUpdate();
    }
    int DoGetUpdateProgress() const override { return progress; }
    int DoGetErrorCode() const override { return errorCode; }
    bool DoGetUpdateResult(bool& success) const override
    {
        // success is always written, but when reportsResult is false the base returns false and
        // leaves the caller's flag untouched.
        success = updateSucceeds;
        return reportsResult;
    }
    bool DoTellIfDeviceIsInteresting(unsigned short vendorId, unsigned short productId) const override
    {
        // Only this vendor and product pair matches. Another product id with the same vendor is
        // tested as false.
        return vendorId == 0x5C0A && productId == 0x0C01;
    }
    // Only id 9 is accepted. The base handles known ids itself, so only unknown ids reach here.
    bool DoSetProperty(TaskPropertyId id, const TaskPropertyValue&) override { return static_cast<int>(id) == 9; }
};

// `log` is declared before `task`, so it is destroyed after the task that points to it.
class UpdateTaskTest : public testing::Test {
protected:
    UpdateTaskTest()
    {
        auto owned = std::make_unique<FakeImageProvider>();
        // A raw pointer is kept after ownership moves into the task, so tests can read the
        // counters later.
        provider = owned.get();
        task.SetImageProvider(std::move(owned));
        task.SetLogger(&log);
    }

    RecordingLogger log;
    FakeTask task;
    FakeImageProvider* provider;
};

TEST_F(UpdateTaskTest, ARunOpensDeviceAndImageAndRecordsTheResult)
{
    // Before any run, progress is -1 and there is no result.
    EXPECT_EQ(task.GetUpdateProgress(), -1);
    bool success = false;
    EXPECT_FALSE(task.GetUpdateResult(success));

    ASSERT_TRUE(task.PerformUpdate());
    EXPECT_EQ(task.updates, 1);
    EXPECT_EQ(task.deviceCloses, 1);
    EXPECT_EQ(task.deviceOpens, 1);
    // The image is opened once for the run.
    EXPECT_EQ(provider->opens, 1);
    EXPECT_TRUE(task.GetUpdateResult(success));
    EXPECT_TRUE(success);
    EXPECT_EQ(task.GetUpdateProgress(), 100);
    // The total stays -1 while this task's own progress reads 100.
    EXPECT_EQ(task.GetTotalUpdateProgress(), -1);
}

TEST_F(UpdateTaskTest, AFinishedTaskRefusesAnotherRunUntilReset)
{
    // A failed update still counts as a run. PerformUpdate returns true, and the failure shows
    // only in the result.
    task.updateSucceeds = false;
    task.errorCode = 126;
    ASSERT_TRUE(task.PerformUpdate());
    EXPECT_EQ(task.GetUpdateProgress(), 100) << "a failed run still ends at 100";
    EXPECT_EQ(task.GetErrorCode(), 126);

    EXPECT_FALSE(task.PerformUpdate());
    EXPECT_FALSE(task.SetProperty(TaskPropertyId::DryRunMode, {true, {}}));
    // The refused run did not reach DoOpenDevice, so deviceOpens is still 1.
    EXPECT_EQ(task.deviceOpens, 1) << "the refused run touched the device";

    task.Reset();
    bool success = true;
    EXPECT_FALSE(task.GetUpdateResult(success));
    EXPECT_EQ(task.GetUpdateProgress(), -1);
    // Reset closes the image provider that the run opened.
    EXPECT_EQ(provider->closes, 1);
    task.updateSucceeds = true;
    ASSERT_TRUE(task.PerformUpdate());
    EXPECT_EQ(task.updates, 2);
    EXPECT_TRUE(task.GetUpdateResult(success));
    EXPECT_TRUE(success);
}

TEST_F(UpdateTaskTest, ATaskThatReportsNoResultHasNone)
{
    task.reportsResult = false;
    ASSERT_TRUE(task.PerformUpdate());
    bool success = true;
    EXPECT_FALSE(task.GetUpdateResult(success));
    EXPECT_TRUE(success);
}

// Each case removes one thing a run needs: the device, the provider, or a provider that opens.
struct RefusedRun {
    const char* label;
    bool devicePlugged;
    bool hasProvider;
    bool imageOpens;
};

// Lets gtest print the label rather than the struct's bytes.
void PrintTo(const RefusedRun& c, std::ostream* out)
{
    *out << c.label;
}

class UpdateTaskRefusal : public testing::TestWithParam<RefusedRun> {};

TEST_P(UpdateTaskRefusal, ReleasesTheLocksAndStaysIdle)
{
    const auto& c = GetParam();
    // A fresh task with no logger, so the refusal must not need one.
    FakeTask task;
    task.devicePlugged = c.devicePlugged;
    if (c.hasProvider) {
        auto provider = std::make_unique<FakeImageProvider>();
        provider->openSucceeds = c.imageOpens;
        task.SetImageProvider(std::move(provider));
    }
    EXPECT_FALSE(task.PerformUpdate());
    EXPECT_EQ(task.updates, 0);
    EXPECT_EQ(task.GetUpdateProgress(), -1);
    bool success = false;
    EXPECT_FALSE(task.GetUpdateResult(success));

    // Both locks are free again: the queries reach the hooks.
    task.devicePlugged = true;
    EXPECT_TRUE(task.GetDeviceInfo(false).present);
    // The image record is only present when a provider exists and opens.
    if (c.hasProvider && c.imageOpens) {
        EXPECT_TRUE(task.GetImageInfo().present);
    }
    // Accepted because a refused run leaves the task idle, not finished.
    EXPECT_TRUE(task.SetProperty(TaskPropertyId::StressMode, {true, {}}));
}

// The label becomes the test name's suffix, for example NoDevice.
INSTANTIATE_TEST_SUITE_P(Runs, UpdateTaskRefusal,
                         testing::Values(RefusedRun{"NoDevice", false, true, true},
                                         RefusedRun{"NoImageProvider", true, false, true},
                                         RefusedRun{"ImageDoesNotOpen", true, true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// `inside` tells the test that the worker has reached the hook; `release` lets the worker finish.
TEST_F(UpdateTaskTest, QueriesDuringARunAnswerAtOnce)
{
    std::promise<void> inside;
    std::promise<void> release;
    task.errorCode = 130;
    task.duringUpdate = [&] {
        inside.set_value();
        release.get_future().wait();
    };
    // Runs the update on its own thread so that this thread can make queries while it is held.
    std::future<bool> run = std::async(std::launch::async, [&] { return task.PerformUpdate(); });
    // Waiting here ensures every query below happens while the worker is inside DoPerformUpdate.
    inside.get_future().wait();

    // The worker holds both locks: nothing here may wait for it.
    EXPECT_FALSE(task.GetImageInfo().present);
    EXPECT_FALSE(task.GetDeviceInfo(false).present);
    EXPECT_EQ(task.GetUpdateProgress(), 42);
    // The hook would return 130; while updating, the base reports -1 instead.
    EXPECT_EQ(task.GetErrorCode(), -1) << "no error code while updating";
    EXPECT_FALSE(task.SetProperty(TaskPropertyId::DryRunMode, {true, {}}));
    auto replacement = std::make_unique<FakeImageProvider>();
    // The replacement is dropped, as the later opens count of 1 and the present image show.
    task.SetImageProvider(std::move(replacement));
    bool success = false;
    EXPECT_FALSE(task.GetUpdateResult(success));
    // IsDeviceInteresting still reaches the hook during a run.
    EXPECT_TRUE(task.IsDeviceInteresting(0x5C0A, 0x0C01));

    release.set_value();
    EXPECT_TRUE(run.get());
    EXPECT_EQ(task.GetErrorCode(), 130);
    EXPECT_EQ(task.GetUpdateProgress(), 100);
    // The offered provider was dropped: the original one serves the image.
    EXPECT_TRUE(task.GetImageInfo().present);
    EXPECT_EQ(provider->opens, 1);
}

// Repeats runs while two other threads poll, like the front end does. Progress must stay within -1
// to 100 even as the hook moves.
TEST_F(UpdateTaskTest, FrontEndPollingWhileTheWorkerRuns)
{
    std::atomic<bool> done{false};
    task.duringUpdate = [&] {
        for (int i = 0; i < 200; ++i) {
            // The hook cycles progress through 0 to 99.
            task.progress = i % 100;
            std::this_thread::yield();
        }
    };
    // Progress is polled from one thread (the window's background queue),
    // records are read from another (the main thread).
    std::thread progressPoller([&] {
        while (!done) {
            const int progress = task.GetUpdateProgress();
            EXPECT_GE(progress, -1);
            EXPECT_LE(progress, 100);
            task.GetErrorCode();
            std::this_thread::yield();
        }
    });
    std::thread recordReader([&] {
        while (!done) {
            task.GetImageInfo();
            task.GetDeviceInfo(false);
            bool success = false;
            task.GetUpdateResult(success);
            std::this_thread::yield();
        }
    });
    for (int run = 0; run < 20; ++run) {
        EXPECT_TRUE(task.PerformUpdate());
        // Reset after each run, or the next PerformUpdate would be refused as finished.
        task.Reset();
    }
    // Stops both loops before join. The loops may still make a query against an idle task.
    done = true;
    progressPoller.join();
    recordReader.join();
    EXPECT_EQ(task.updates, 20);
}

// The absent record from the failed open is cached, so even GetDeviceInfo(true) does not open the
// device again.
TEST_F(UpdateTaskTest, DeviceRecordIsCachedEvenWhenTheOpenFailed)
{
    task.devicePlugged = false;
    EXPECT_FALSE(task.GetDeviceInfo(false).present);
    task.devicePlugged = true;
    EXPECT_FALSE(task.GetDeviceInfo(true).present) << "plugging in is not seen before Reset";
    EXPECT_EQ(task.deviceOpens, 1);

    task.multipleDevices = true;
    // Reset drops the cache, so the next query opens the device again (2 opens) and takes
    // multipleDevices from the hook.
    task.Reset();
    const DeviceInfo device = task.GetDeviceInfo(false);
    EXPECT_TRUE(device.present);
    EXPECT_TRUE(device.multipleDevices);
    EXPECT_EQ(device.version, "2.5.4000");
    EXPECT_EQ(task.deviceOpens, 2);
}

// The cached absent record is dropped by the run, so the query afterwards finds the device.
TEST_F(UpdateTaskTest, ARunEmptiesTheDeviceCache)
{
    task.devicePlugged = false;
    EXPECT_FALSE(task.GetDeviceInfo(false).present);
    task.devicePlugged = true;
    ASSERT_TRUE(task.PerformUpdate());
    EXPECT_TRUE(task.GetDeviceInfo(false).present);
}

TEST_F(UpdateTaskTest, ImageRecordIsVerifiedOnceAndNamedAfterTheSourceWhenUnnamed)
{
    task.imageName.clear();
    const ImageInfo image = task.GetImageInfo();
    EXPECT_TRUE(image.present);
    EXPECT_EQ(image.name, "FAKE.bin");
    EXPECT_EQ(image.version, "2.5.4660");
    task.GetImageInfo();
    // The second query uses the cached record without verifying or opening again.
    EXPECT_EQ(task.verifies, 1);
    EXPECT_EQ(provider->opens, 1);

    // An open provider is not verified again when the cache was emptied.
    task.Reset();
    // An open provider is taken as already verified, so verifies stays at 1.
    provider->open = true;
    task.GetImageInfo();
    EXPECT_EQ(task.verifies, 1);
}

// A failed verification closes the provider and caches nothing, so the next query verifies again
// (2 verifies).
TEST_F(UpdateTaskTest, AnImageThatFailsVerificationIsClosedAndNotCached)
{
    task.imageVerifies = false;
    EXPECT_FALSE(task.GetImageInfo().present);
    EXPECT_FALSE(provider->open);
    EXPECT_EQ(provider->closes, 1);

    task.imageVerifies = true;
    EXPECT_TRUE(task.GetImageInfo().present);
    EXPECT_EQ(task.verifies, 2);
}

TEST_F(UpdateTaskTest, ANewImageProviderEmptiesTheImageCache)
{
    EXPECT_EQ(task.GetImageInfo().name, "Fake image");
    task.imageName = "Other image";
    // Replacing the provider empties the image cache, so the new name is read.
    task.SetImageProvider(std::make_unique<FakeImageProvider>());
    EXPECT_EQ(task.GetImageInfo().name, "Other image");
    // With no provider there is no image record.
    task.SetImageProvider(nullptr);
    EXPECT_FALSE(task.GetImageInfo().present);
}

TEST_F(UpdateTaskTest, PropertiesSetTheSwitchesAndUnknownOnesGoToTheHook)
{
    // The switch logs a Debug line with its value as 1 or 0.
    EXPECT_TRUE(task.SetProperty(TaskPropertyId::PowerCycleMiracast, {true, {}}));
    EXPECT_TRUE(task.PowerCycleMiracastEnabled());
    EXPECT_TRUE(task.SetProperty(TaskPropertyId::PowerCycleMiracast, {false, {}}));
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{LogLevel::Debug, "SetProperty: PowerCycleMiracast: 1"},
                                                    {LogLevel::Debug, "SetProperty: PowerCycleMiracast: 0"}}));

    // BundlePath takes the string part and ignores the bool; an empty string clears it.
    EXPECT_TRUE(task.SetProperty(TaskPropertyId::BundlePath, {false, "/opt/bundle"}));
    EXPECT_EQ(task.GetBundlePath(), "/opt/bundle");
    EXPECT_TRUE(task.SetProperty(TaskPropertyId::BundlePath, {true, ""}));
    EXPECT_EQ(task.GetBundlePath(), "");

    // Ids 9 and 10 are unknown to the base and go to DoSetProperty, which accepts only 9.
    EXPECT_TRUE(task.SetProperty(static_cast<TaskPropertyId>(9), {}));
    EXPECT_FALSE(task.SetProperty(static_cast<TaskPropertyId>(10), {}));
}

// What the base answers for hooks that FakeTask does not override.
TEST_F(UpdateTaskTest, DefaultsOfTheOptionalHooks)
{
    EXPECT_TRUE(task.CanPerformUpdate());
    EXPECT_TRUE(task.PrepareDevice());
    bool velmora = true;
    // Succeeds and sets the flag to false.
    EXPECT_TRUE(task.DetectIsVelmora(velmora));
    EXPECT_FALSE(velmora);
    EXPECT_TRUE(task.SetVelmoraInfo(true));
    std::string name = "unchanged";
    // Succeeds without changing the name.
    EXPECT_TRUE(task.ReadBleDeviceName(name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(task.WriteBleDeviceName("name"));
    // The default comparator finds 2.5.4660 newer than 2.5.4000.
    EXPECT_EQ(task.GetVersionComparator()("2.5.4000", "2.5.4660"), VersionRelation::TargetNewer);
    EXPECT_FALSE(task.IsDeviceInteresting(0x5C0A, 0x0C02));
}

TEST_F(UpdateTaskTest, AnExceptionInTheUpdateEndsTheRunAsAFailure)
{
    // The exception comes from inside the update, so the run counts as started.
    task.duringUpdate = [] { throw std::runtime_error("pipe stalled"); };
    EXPECT_TRUE(task.PerformUpdate()) << "the update had started";
    // std::exception's what() text is logged with the task's display name.
    EXPECT_EQ(log.Entries(),
              (std::vector<LogEntry>{{LogLevel::Error, "Task 'Fake component' update aborted: pipe stalled"}}));
    bool success = true;
    EXPECT_TRUE(task.GetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(task.GetUpdateProgress(), 100);
    // Both locks were released.
    EXPECT_TRUE(task.GetDeviceInfo(false).present);
    EXPECT_TRUE(task.GetImageInfo().present);

    // After Reset, the same task runs normally again.
    task.Reset();
    task.duringUpdate = nullptr;
    EXPECT_TRUE(task.PerformUpdate());
    EXPECT_TRUE(task.GetUpdateResult(success));
    EXPECT_TRUE(success);
}

TEST_F(UpdateTaskTest, AnExceptionBeforeTheUpdateStartedRefusesTheRun)
{
    // An int, not a std::exception, so the log has no message text to quote.
    task.onOpenDevice = [] { throw 5; };
    // The throw comes before the update starts, so PerformUpdate returns false. A failed result is
    // still recorded, and the task counts as finished.
    EXPECT_FALSE(task.PerformUpdate());
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{
                                 {LogLevel::Error, "Task 'Fake component' update aborted by an unknown exception"}}));
    bool success = true;
    EXPECT_TRUE(task.GetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(task.updates, 0);
    EXPECT_FALSE(task.PerformUpdate()) << "finished until reset";
}

// Property logging and undoing the switch must work when no logger is set.
TEST(UpdateTaskLogging, WorksWithoutALogger)
{
    FakeTask task;
    EXPECT_TRUE(task.SetProperty(TaskPropertyId::PowerCycleMiracast, {true, {}}));
    task.UndoPowerCycleMiracast();
    EXPECT_FALSE(task.PowerCycleMiracastEnabled());
}

} // namespace
