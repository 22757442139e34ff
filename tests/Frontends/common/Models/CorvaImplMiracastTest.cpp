// The version query of a wireless display adapter task ("amiracast"), which
// this product's backend never registers: shown with a fake task.
#include "Frontends/common/Models/FakeEngine.h"
#include "Frontends/common/Models/ModelFixture.h"

#include <gmock/gmock.h>

namespace {

using corvane::test::FakeEngine;
using corvane::test::ModelFixture;

class CorvaImplMiracast : public ModelFixture {
protected:
    CorvaImplMiracast()
    {
        // The single fake task's device reports 00000-0000 and its image 1.0. The extra texts are
        // 1.0 on the device and 1.2 on the image.
        engine.tasks = {{"amiracast", "Miracast", FakeEngine::Versions("00000-0000", "1.0")}};
        engine.tasks[0].script.device.extraText1 = "1.0";
        engine.tasks[0].script.image.extraText1 = "1.2";
    }

    std::unique_ptr<corvane::frontend::CorvaImpl> Prepared()
    {
        auto model = InitializedModel(engine.Engine());
        // Runs the first task-info pass so each test starts from a built table.
        model->GetTaskInfos();
        return model;
    }

    // The first task the model registered with the fake engine; its reverts counter shows what the
    // model did to it.
    corvane::test::ModelTask& Task() { return *engine.registered.at(0); }

    FakeEngine engine;
};

TEST_F(CorvaImplMiracast, ADeviceThatCannotBePreparedIsLeftDisabledAndQueriedAgain)
{
    engine.tasks[0].script.device.version = "1.0";
    engine.tasks[0].script.image.version = "2.0";
    auto model = Model(engine.Engine());
    model->InitializeController();
    // The registered task now fails preparation, so InitializeTasks prints no task line and leaves
    // amiracast disabled. The version query stays on and posts one retry request.
    engine.registered[0]->prepares = false;
    corvane::test::Console console;
    model->InitializeTasks();

    EXPECT_EQ(console.Text(), "");
    EXPECT_FALSE(model->controller()->IsTaskEnabled("amiracast"));
    EXPECT_TRUE(model->getMiracastGetDeviceVersion());
    ProcessEvents();
    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onRetryGetDeviceVersion"));
}

TEST_F(CorvaImplMiracast, AnUnansweredVersionKeepsTheQueryAndTheEighthAttemptRevertsOnce)
{
    auto model = Prepared();
    // Each unanswered query keeps the query on and requests another retry. The eighth attempt
    // reverts the task once and the ninth does not again, so reverts reads 0 for attempts 1 to 7
    // and 1 from attempt 8.
    for (int attempt = 1; attempt <= 9; ++attempt) {
        model->ResetMiracastTask();
        EXPECT_TRUE(model->getMiracastGetDeviceVersion());
        EXPECT_EQ(Task().reverts, attempt >= 8 ? 1 : 0) << "attempt " << attempt;
    }
    ProcessEvents();
    const auto events = delegate.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "onRetryGetDeviceVersion"), 9);
    EXPECT_EQ(std::count(events.begin(), events.end(), "onShouldStopMiracastTimer"), 0);
}

TEST_F(CorvaImplMiracast, AGoodVersionStopsTheQuery)
{
    auto model = Prepared();
    model->ResetMiracastTask();
    ProcessEvents();
    // A device version of 1.0.7 counts as an answer. The stop is posted to the main queue, so the
    // flag stays true until events are processed.
    Task().script.device.version = "1.0.7";
    const std::size_t before = delegate.Events().size();
    model->ResetMiracastTask();
    EXPECT_TRUE(model->getMiracastGetDeviceVersion()) << "stopped on the main queue, not at once";
    ProcessEvents();

    EXPECT_FALSE(model->getMiracastGetDeviceVersion());
    const auto events = delegate.Events();
    // Only events after the saved count are checked: refresh, stop timer, hide wait dialog, update
    // UI, in that order.
    EXPECT_THAT(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(before), events.end()),
                testing::ElementsAre("onRefreshCurrentView", "onShouldStopMiracastTimer",
                                     "onWaitDialogShouldDisplay(NO)", "onUiShouldUpdate"));
    // The counter starts again after a stop.
    Task().script.device.version = "00000-0000";
    // Seven more unanswered queries after the stop give no revert, because the count restarted
    // from zero.
    for (int attempt = 1; attempt <= 7; ++attempt)
        model->ResetMiracastTask();
    EXPECT_EQ(Task().reverts, 0);
}

TEST_F(CorvaImplMiracast, TheEntryComparesTheExtraTextsWithFixedStatusTexts)
{
    auto model = Prepared();
    engine.log->Clear();
    model->ResetMiracastTask();

    // The entry holds the device, image and extra parts. With extra texts 1.0 and 1.2, the entry
    // can update, carries the fixed status text, enables the task and logs the decision at Info.
    const auto& [device, image, extra] = model->taskInfoDetails().TaskInfo_.at("amiracast");
    EXPECT_EQ(device.version, "00000-0000");
    EXPECT_TRUE(extra.canUpdate);
    EXPECT_EQ(extra.versionStatus, "Target is newer than Device version");
    EXPECT_TRUE(model->controller()->IsTaskEnabled("amiracast"));
    EXPECT_THAT(engine.log->Entries(),
                testing::Contains(corvane::test::LogEntry{
                    corvane::util::LogLevel::Info, "[ResetTaskInfo] - canUpdate: 1 Task: amiracast CanUpdate: 1"}));

    // With the image script cleared the image is absent, so the entry cannot update and its status
    // is empty.
    Task().script.image = {};
    model->ResetMiracastTask();
    const auto& [noDevice, noImage, noExtra] = model->taskInfoDetails().TaskInfo_.at("amiracast");
    EXPECT_FALSE(noImage.present);
    EXPECT_FALSE(noExtra.canUpdate);
    EXPECT_EQ(noExtra.versionStatus, "");
}

TEST_F(CorvaImplMiracast, NothingHappensDuringAnUpdateOrWithoutTheTask)
{
    engine.tasks.push_back({"video", "Video", FakeEngine::Versions("1.0", "2.0")});
    std::promise<void> updating, release;
    auto releaseFuture = release.get_future().share();
    // The second task blocks mid-update, so ResetMiracastTask is called while the update runs and
    // must leave the query off.
    engine.tasks[1].script.duringUpdate = [&updating, releaseFuture] {
        updating.set_value();
        releaseFuture.wait();
    };
    auto model = Prepared();
    ASSERT_TRUE(model->PerformUpdate());
    updating.get_future().wait();
    model->ResetMiracastTask();
    release.set_value();
    while (!model->controller()->IsIdle())
        std::this_thread::yield();
    EXPECT_FALSE(model->getMiracastGetDeviceVersion());

    // The default fake engine registers no amiracast task, so a reset there sends no window event.
    FakeEngine without;
    auto plain = InitializedModel(without.Engine());
    plain->ResetMiracastTask();
    ProcessEvents();
    EXPECT_TRUE(delegate.Events().empty());
}

} // namespace
