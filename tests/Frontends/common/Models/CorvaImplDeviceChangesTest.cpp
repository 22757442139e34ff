// Device arrivals and removals reaching the window's model, and the running
// applications that may hold the camera.
#include "Frontends/common/Models/FakeEngine.h"
#include "Frontends/common/Models/ModelFixture.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "platform/usb/UsbHost.h"
#include "util/MacPnpProvider.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>

namespace {

using corvane::frontend::BlackListEntry;
using corvane::frontend::RunLoopEventPump;
using corvane::test::Console;
using corvane::test::EmulatedCameras;
using corvane::test::FakeEngine;
using corvane::test::ModelFixture;
using corvane::util::MacPnpProvider;

// Device paths built from three numbers. kCamera is the path logged when the emulated camera is
// unplugged; kOtherProduct differs in the first and last number and is dropped by the model.
const std::string kCamera = MacPnpProvider::DevicePath(0x01200000, 0x5C0A, 0x0C01);
const std::string kOtherProduct = MacPnpProvider::DevicePath(0x01300000, 0x5C0A, 0x0999);

class CorvaImplDeviceChanges : public ModelFixture {
protected:
    // Counts whole Info-level log lines with exactly this text. The search restarts one character
    // after each hit, so every occurrence counts and a missing line gives 0.
    int Count(const std::string& line) const
    {
        const std::string log = LogFile();
        const std::string wanted = "Info:    " + line + "\n";
        int count = 0;
        for (auto at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1))
            ++count;
        return count;
    }
};

TEST_F(CorvaImplDeviceChanges, UnpluggingTheCameraReachesTheModelOnTheMainThreadAndRefreshesIt)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    // The pump lets the platform run loop deliver the USB host's notice to the main thread during
    // ProcessEvents.
    const RunLoopEventPump pump;
    auto model = InitializedModel();
    ASSERT_TRUE(model->HasConnectedDevices());

    cameras.Camera().Unplug();
    auto& host = dynamic_cast<corvane::emulation::EmulatedUsbHost&>(*corvane::platform::usb::Host());
    // The unplug is only seen when the emulated host is polled; processing events then forwards
    // the removal to the delegate on the main thread.
    host.Poll();
    ProcessEvents();

    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onDeviceRemoved"));
    EXPECT_TRUE(delegate.AllOnMainThread());
    EXPECT_EQ(Count("Device removal: " + kCamera), 1) << LogFile();

    // Captures the task lines the model prints while refreshing, video then eeprom.
    Console console;
    // Processing the queued change logs one detection line and asks the window to refresh. No
    // device is left connected, so video is disabled.
    model->ProcessDeviceChangeEvents();
    EXPECT_EQ(console.Text(), "video\neeprom\n");
    EXPECT_EQ(Count("Detected device changes. Updating device status ..."), 1);
    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onDeviceRemoved", "onRefreshCurrentView"));
    EXPECT_FALSE(model->HasConnectedDevices());
    EXPECT_FALSE(model->controller()->IsTaskEnabled("video"));
}

TEST_F(CorvaImplDeviceChanges, ABurstGivesOneRefresh)
{
    FakeEngine engine;
    auto model = InitializedModel(engine.Engine());

    // A removal and an arrival before processing form one burst. Each is logged and forwarded, but
    // the first ProcessDeviceChangeEvents handles both with one detection, one video.Reset and one
    // refresh. The second call finds nothing queued.
    model->OnDeviceRemoved(kCamera);
    model->OnDeviceAdded(kCamera);
    model->ProcessDeviceChangeEvents();
    model->ProcessDeviceChangeEvents();

    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onDeviceRemoved", "onDeviceAdded", "onRefreshCurrentView"));
    EXPECT_EQ(Count("Device removal: " + kCamera), 1);
    EXPECT_EQ(Count("Device arrival: " + kCamera), 1);
    EXPECT_EQ(Count("Detected device changes. Updating device status ..."), 1);
    const auto calls = engine.journal->Entries();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "video.Reset"), 1);
}

TEST_F(CorvaImplDeviceChanges, AnotherProductIsLoggedAndDropped)
{
    FakeEngine engine;
    auto model = InitializedModel(engine.Engine());

    // The other product's arrival is logged and forwarded to the window but not queued, so
    // processing logs no detection.
    model->OnDeviceAdded(kOtherProduct);
    model->ProcessDeviceChangeEvents();

    EXPECT_EQ(Count("Device arrival: " + kOtherProduct), 1);
    EXPECT_EQ(Count("Detected device changes. Updating device status ..."), 0);
    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onDeviceAdded"));
}

TEST_F(CorvaImplDeviceChanges, AChangeDuringAnUpdateIsDroppedWithoutAReset)
{
    FakeEngine engine;
    std::promise<void> updating, release;
    auto releaseFuture = release.get_future().share();
    engine.tasks = {{"video", "Video", FakeEngine::Versions("1.0", "2.0")}};
    // The update script signals that it has started and then blocks until release, so the device
    // change below lands while the update runs.
    engine.tasks[0].script.duringUpdate = [&updating, releaseFuture] {
        updating.set_value();
        releaseFuture.wait();
    };
    auto model = InitializedModel(engine.Engine());
    ASSERT_TRUE(model->PerformUpdate());
    updating.get_future().wait();

    // Processed mid-update, the removal is dropped rather than kept. After the controller goes
    // idle, a second ProcessDeviceChangeEvents finds nothing, and video.Reset occurs once, for the
    // update itself.
    model->OnDeviceRemoved(kCamera);
    model->ProcessDeviceChangeEvents();
    release.set_value();
    while (!model->controller()->IsIdle())
        std::this_thread::yield();
    model->ProcessDeviceChangeEvents();

    EXPECT_EQ(Count("Device removal: " + kCamera), 1);
    EXPECT_EQ(Count("Detected device changes. Updating device status ..."), 0);
    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onDeviceRemoved"));
    const auto calls = engine.journal->Entries();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "video.Reset"), 1) << "only the update's own";
}

TEST_F(CorvaImplDeviceChanges, NoDelegateStillQueuesAndProcesses)
{
    FakeEngine engine;
    auto model = InitializedModel(engine.Engine());
    // With the delegate cleared, the change is still queued and processed, as the logged detection
    // shows, but no window event is recorded.
    model->setDelegate(nullptr);

    model->OnDeviceAdded(kCamera);
    model->ProcessDeviceChangeEvents();
    EXPECT_EQ(Count("Detected device changes. Updating device status ..."), 1);
    EXPECT_TRUE(delegate.Events().empty());
}

TEST_F(CorvaImplDeviceChanges, BlockingApplicationsInTableOrder)
{
    struct Case {
        std::vector<std::string> running;
        std::vector<BlackListEntry> found;
    };
    // Found entries follow the table's order, not the running list's: Safari before Photo Booth,
    // and communicator.exe before lync.exe. Lower-case names find nothing, a duplicate running
    // name gives one entry, and an empty list gives none.
    const std::vector<Case> cases{
        {{"Photo Booth", "bash", "Safari", "Safari"}, {{"Safari", "Safari Browser"}, {"Photo Booth", "CPhoto Booth"}}},
        {{"safari", "photo booth", "firefox"}, {}},
        {{}, {}},
        {{"lync.exe", "communicator.exe"}, {{"communicator.exe", "Microsoft Lync"}, {"lync.exe", "Microsoft Lync"}}},
    };
    for (const Case& c : cases) {
        FakeEngine engine;
        engine.runningApplications = c.running;
        auto model = Model(engine.Engine());
        std::vector<BlackListEntry> found;
        // Returns true exactly when the found list is non-empty.
        EXPECT_EQ(model->AreBlacklistedProcessesRunning(found), !c.found.empty());
        EXPECT_EQ(found, c.found);
    }
}

TEST(CorvaImplProcesses, ProcessNameOfThisProgramAndOfNone)
{
    // The kernel keeps the first 15 characters of corva_frontends_common_models_tests.
    EXPECT_EQ(corvane::frontend::CorvaImpl::GetProcessName(getpid()), "corva_frontends");
    // An invalid pid gives an empty name rather than an error.
    EXPECT_EQ(corvane::frontend::CorvaImpl::GetProcessName(-1), "");
}

} // namespace
