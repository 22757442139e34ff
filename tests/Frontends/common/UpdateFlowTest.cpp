// From the agreement through the update to its result page.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowText.h"
#include "app/RunHistory.h"
#include "product/UsbIds.h"
#include "support/LogText.h"
#include "util/MacPnpProvider.h"

#include <QPropertyAnimation>
#include <QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using frontend::CorvaWindowController;

using UpdateFlow = WindowTest;

// The camera in recovery shows only to the EEPROM task; repaired, it comes
// back in normal mode and the same update takes its main firmware too.
TEST_F(UpdateFlow, OneUpdateNowTakesACameraInRecoveryToCurrent)
{
    Open("recovery");
    auto& ui = Ui();
    ASSERT_TRUE(ui.nowButton->isEnabled());
    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(Click(ui.alertOkButton));
    FinishUpdate();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    EXPECT_EQ(Shown(ui.updateNote), T("UpdateCompleted") + " " + T("Info"));
    EXPECT_EQ(cameras->Camera().RunningFirmware().ToString(), "2.6.5012");
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
}

TEST_F(UpdateFlow, AgreementComesFirstAndDisagreeingReturnsToTheChoices)
{
    const TestBundle bundle(Resources{{"en.lproj/License.txt", "You may use this firmware.\n"}});
    Open("camera-outdated");
    auto& ui = Ui();

    ASSERT_TRUE(Click(ui.nowButton));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    EXPECT_TRUE(ui.alertPanel->isVisible());
    EXPECT_TRUE(Window().isWindowViewDisabled());
    EXPECT_FALSE(ui.pageButtons->isVisible());
    EXPECT_EQ(ui.alertCancelButton->text().toStdString(), T("Disagree"));
    EXPECT_EQ(ui.alertCancelButton->property("tag").toInt(), 11);
    EXPECT_EQ(ui.alertOkButton->text().toStdString(), T("Agree"));
    EXPECT_EQ(ui.alertOkButton->property("tag").toInt(), 12);
    EXPECT_EQ(ui.alertText->toPlainText().toStdString(),
              "\n" + T("ToContinueUpdating") + "You may use this firmware.\n");

    // Escape is the panel's cancel.
    QTest::keyClick(ui.alertOkButton, Qt::Key_Escape);
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_FALSE(Window().isWindowViewDisabled());
    EXPECT_TRUE(ui.pageButtons->isVisible());
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    EXPECT_TRUE(Controller().implementation()->controller()->IsIdle());
    EXPECT_EQ(cameras->Pieces().size(), 0u);
}

TEST_F(UpdateFlow, AgreeingUpdatesTheCameraAndCloseEndsWithSuccess)
{
    Open("camera-outdated");
    auto& ui = Ui();

    gate->Shut();
    ASSERT_TRUE(Click(ui.nowButton));
    // Enter is the panel's default button.
    QTest::keyClick(ui.alertText, Qt::Key_Return);
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateInProgress);
    EXPECT_FALSE(ui.pageButtons->isVisible());
    EXPECT_EQ(ui.statusPanels->currentWidget(), ui.progressPanel);
    EXPECT_EQ(Shown(ui.updateNote), T("UpdateInProgress"));
    EXPECT_TRUE(Shown(ui.targetVersionField).ends_with(" " + T("Updating")));
    EXPECT_TRUE(Controller().timers().IsActive("TID_UPDATE_PROGRESS"));
    EXPECT_EQ(Controller().timers().Interval("TID_UPDATE_PROGRESS"), 16ms);

    // The bars follow the controller's percentages.
    ASSERT_TRUE(WaitFor([this] { return gate->Holding(); }));
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return ui.totalProgressBar->value() > 0 || Controller().currentView() != 4; }));
    ASSERT_TRUE(WaitFor([this] {
        return Controller().currentView() != CorvaWindowController::UpdateInProgress &&
               !Controller().timers().IsActive("TID_UPDATE_PROGRESS");
    }));

    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    EXPECT_FALSE(Controller().timers().IsActive("TID_UPDATE_PROGRESS"));
    EXPECT_EQ(ui.totalProgressBar->value(), 100);
    EXPECT_EQ(ui.currentProgressBar->value(), 100);
    EXPECT_EQ(Controller().exitCode(), 0);
    EXPECT_EQ(Shown(ui.updateNote), T("UpdateCompleted") + " " + T("Info"));
    EXPECT_FALSE(ui.neverButton->isVisible());
    EXPECT_FALSE(ui.laterButton->isVisible());
    EXPECT_EQ(ui.nowButton->text().toStdString(), T("Close"));
    EXPECT_EQ(ui.nowButton->property("tag").toInt(), 8);
    // The buttons come back half a second later.
    EXPECT_FALSE(ui.pageButtons->isVisible());
    EXPECT_THAT(Controller().delayedCalls().Pending(), testing::Contains(500ms));

    // The camera boots its new firmware; its return redraws the page.
    cameras->clock->Advance(10s);
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return Shown(ui.deviceNameField) == "Corva Camera" && Controller().delayedCalls().Pending().empty();
    }));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    EXPECT_TRUE(Shown(ui.targetVersionField).ends_with(" " + T("UpToDate"))) << Shown(ui.targetVersionField);
    EXPECT_EQ(Shown(ui.targetVersionField).find(T("Updating")), std::string::npos);
    EXPECT_TRUE(ui.pageButtons->isVisible());
    EXPECT_TRUE(ui.nowButton->isEnabled());

    const std::string log = MaskTimestamps(ReadFile(Controller().logFile().toStdString()));
    for (const char* line : {"Running Corvane FwUpdate.", ">>Update Started.",
                             "[UpdateProgress] - Successfully completed update process. Please power cycle the device "
                             "for changes to take effect. The device may report inconsistent version numbers until it "
                             "is reset.",
                             "Device brand after update: corvane"})
        EXPECT_NE(log.find(std::string("Info:    ") + line + "\n"), std::string::npos) << line;

    EXPECT_FALSE(terminated);
    ASSERT_TRUE(Click(ui.nowButton));
    EXPECT_TRUE(terminated);
    EXPECT_EQ(Controller().exitCode(), 0);
}

TEST_F(UpdateFlow, FailedUpdateShowsItsErrorAndRetryStartsAgain)
{
    Open("finalize-failed");
    auto& ui = Ui();

    StartUpdate();
    ASSERT_TRUE(WaitFor([this] { return Controller().currentView() != CorvaWindowController::UpdateInProgress; }));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    EXPECT_EQ(Controller().exitCode(), 1);
    std::string description;
    ASSERT_TRUE(frontend::GetErrorCodeDescription(127, description));
    EXPECT_EQ(Controller().implementation()->controller()->GetErrorCode(), 127);
    EXPECT_EQ(Shown(ui.updateNote), description + "\n");
    EXPECT_FALSE(ui.neverButton->isVisible());
    EXPECT_EQ(ui.laterButton->text().toStdString(), T("Close"));
    EXPECT_EQ(ui.laterButton->property("tag").toInt(), 9);
    EXPECT_EQ(ui.nowButton->text().toStdString(), T("Retry"));
    EXPECT_EQ(ui.nowButton->property("tag").toInt(), 10);
    EXPECT_TRUE(ui.nowButton->isEnabled());
    const std::string log = MaskTimestamps(ReadFile(Controller().logFile().toStdString()));
    EXPECT_NE(log.find("ERROR:   [UpdateProgress] - Errors occurred during the update process."), std::string::npos);

    RunDelayedCalls();
    EXPECT_TRUE(ui.pageButtons->isVisible());

    // Retry starts at once, without the agreement.
    gate->Shut();
    ASSERT_TRUE(Click(ui.nowButton));
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateInProgress);
    EXPECT_TRUE(Controller().timers().IsActive("TID_UPDATE_PROGRESS"));
    FinishUpdate();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    RunDelayedCalls();

    // Power-cycling the camera, as the log advises, keeps the failure's own
    // text on the page.
    cameras->Camera().Unplug();
    ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
    RunDelayedCalls();
    EXPECT_FALSE(ui.nowButton->isEnabled());
    cameras->Camera().Plug();
    ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
    RunDelayedCalls();
    EXPECT_EQ(Controller().implementation()->controller()->GetErrorCode(), -1);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    EXPECT_EQ(Shown(ui.updateNote), description + "\n");
    EXPECT_EQ(Controller().exitCode(), 1);

    ASSERT_TRUE(Click(ui.laterButton));
    EXPECT_TRUE(terminated);
    EXPECT_EQ(Controller().exitCode(), 1);
}

// A camera that is not seen again as written, after its restart, fails the
// update with its own text.
struct UnverifiedCase {
    const char* name;
    const char* profile;
    int errorCode;
};

class UnverifiedUpdate : public WindowTest, public testing::WithParamInterface<UnverifiedCase> {};

TEST_P(UnverifiedUpdate, EndsOnTheFailurePageWithItsText)
{
    Open(GetParam().profile);
    auto& ui = Ui();

    StartUpdate();
    ASSERT_TRUE(WaitFor([this] { return Controller().currentView() != CorvaWindowController::UpdateInProgress; }));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    // The engine forgets its code once it looks at the camera again; the
    // page keeps the text.
    std::string description;
    ASSERT_TRUE(frontend::GetErrorCodeDescription(GetParam().errorCode, description));
    EXPECT_EQ(Shown(ui.updateNote), description + "\n");
    EXPECT_EQ(Controller().exitCode(), 1);
}

INSTANTIATE_TEST_SUITE_P(Restarts, UnverifiedUpdate,
                         testing::Values(UnverifiedCase{"NeverBack", "stays-gone-after-reboot", 229},
                                         UnverifiedCase{"BackWithTheOldFirmware", "boots-old-firmware", 227}),
                         [](const testing::TestParamInfo<UnverifiedCase>& info) { return info.param.name; });

// An update from the window is kept in the machine's history as one from
// the console is.
TEST_F(UpdateFlow, AnUpdateFromTheWindowIsKeptInTheHistory)
{
    Open("camera-outdated");
    StartUpdate();
    FinishUpdate();
    ASSERT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    const auto records = app::ReadHistory(dir.Path() / "history");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].startedFrom, "window");
    EXPECT_EQ(records[0].outcome, "updated");
    EXPECT_EQ(records[0].exitStatus, 0);
    ASSERT_EQ(records[0].tasks.size(), 2u);
    EXPECT_EQ(records[0].tasks[0].before, "2.5.4660");
    EXPECT_EQ(records[0].tasks[0].after, "2.6.5012");
    EXPECT_TRUE(records[0].cameraPlace.starts_with("usb-"));
}

// The camera's return is heard while the run verifies it. Looking at it
// resets the engine; done before the poll has taken the run's result, it
// would leave the page verifying for ever.
TEST_F(UpdateFlow, TheCameraHeardBackBeforeTheResultIsTakenLeavesTheResult)
{
    Open("camera-outdated");
    StartUpdate();
    auto* engine = Controller().implementation()->controller();
    // The event loop stands still until the worker has ended.
    bool success = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!engine->GetUpdateResult(success) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(success);
    Controller().implementation()->OnDeviceAdded(
        util::MacPnpProvider::DevicePath(0x01200000, product::kCorvaVendorId, product::kCameraProductId));
    Controller().delayedCalls().RunPending();

    FinishUpdate();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    EXPECT_EQ(Shown(Ui().updateNote), T("UpdateCompleted") + " " + T("Info"));
    EXPECT_EQ(Controller().exitCode(), 0);
}

// The contents shake inside the window, which stays where it is: a Wayland
// compositor would not let it move.
TEST_F(UpdateFlow, ClosingDuringTheUpdateIsRefusedWithAShake)
{
    Open("camera-outdated");
    StartUpdate(true);
    const QPoint windowOrigin = Window().pos();
    const QPoint origin = Window().centralWidget()->pos();

    EXPECT_FALSE(Controller().shouldCloseWindow());
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().isVisible());
    auto* shake = Window().findChild<QPropertyAnimation*>("shakeAnimation");
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->duration(), 500);
    EXPECT_EQ(shake->propertyName(), "pos");
    const int offset = static_cast<int>(0.015 * Window().width());
    ASSERT_GT(offset, 0);
    const auto frames = shake->keyValues();
    ASSERT_EQ(frames.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const int side = i == 0 || i == 7 ? 0 : (i % 2 == 1 ? -1 : 1);
        EXPECT_EQ(frames[i].second.toPoint(), origin + QPoint(side * offset, 0)) << i;
    }
    EXPECT_EQ(shake->targetObject(), Window().centralWidget());
    // The contents end where they were.
    ASSERT_TRUE(WaitFor([this] { return !Window().findChild<QPropertyAnimation*>("shakeAnimation"); }));
    EXPECT_EQ(Window().centralWidget()->pos(), origin);
    EXPECT_EQ(Window().pos(), windowOrigin);

    FinishUpdate();
    EXPECT_TRUE(Controller().shouldCloseWindow());
    EXPECT_TRUE(Window().close());
}

// A refusal before the update begins is a failure like any other: its cause
// on page 6, exit code 1, Retry and Close, and no poll left running.
struct RefusalCase {
    const char* name;
    const char* profile;
    bool lowBattery;
    int errorCode;
    // The second camera of the profile arrives while the licence is open,
    // after the page offered the first alone: none was chosen.
    bool secondArrivesDuringLicence = false;
};

class RefusedStart : public WindowTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedStart, ShowsItsCauseOnTheFailurePage)
{
    if (GetParam().lowBattery)
        UseLowBattery();
    Open(GetParam().profile);
    auto& ui = Ui();
    const auto settle = [this] {
        ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
        RunDelayedCalls();
    };
    if (GetParam().secondArrivesDuringLicence) {
        cameras->Camera(1).Unplug();
        settle();
    }

    ASSERT_TRUE(Click(ui.nowButton));
    if (GetParam().secondArrivesDuringLicence) {
        cameras->Camera(1).Plug();
        settle();
        ASSERT_TRUE(ui.alertPanel->isVisible());
    }
    ASSERT_TRUE(Click(ui.alertOkButton));
    ProcessEvents();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    EXPECT_FALSE(Controller().timers().IsActive("TID_UPDATE_PROGRESS"));
    EXPECT_EQ(Controller().exitCode(), 1);
    std::string description;
    ASSERT_TRUE(frontend::GetErrorCodeDescription(GetParam().errorCode, description));
    EXPECT_EQ(Shown(ui.updateNote), description + "\n");
    EXPECT_EQ(cameras->Pieces().size(), 0u);
    EXPECT_EQ(ui.statusPanels->currentWidget(), ui.noticePanel);
    EXPECT_TRUE(Controller().shouldCloseWindow());

    RunDelayedCalls();
    EXPECT_EQ(ui.nowButton->text().toStdString(), T("Retry"));
    EXPECT_TRUE(ui.nowButton->isEnabled());
    EXPECT_EQ(ui.laterButton->text().toStdString(), T("Close"));
    ASSERT_TRUE(Click(ui.laterButton));
    EXPECT_TRUE(terminated);
    EXPECT_EQ(Controller().exitCode(), 1);
}

INSTANTIATE_TEST_SUITE_P(Causes, RefusedStart,
                         testing::Values(RefusalCase{"TwoCameras", "two-cameras", false, 131, true},
                                         RefusalCase{"LowBattery", "camera-outdated", true, 223}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(UpdateFlow, TheCurrentStepIsBusyUntilTheTaskMoves)
{
    Open("camera-outdated");
    auto& bar = *Ui().currentProgressBar;
    StartUpdate(true);

    // The controller's pause before the task: the bar is busy, and the
    // poll keeps it so.
    EXPECT_EQ(bar.maximum(), 0);
    bar.setRange(0, 100);
    ASSERT_TRUE(WaitFor([&] { return bar.maximum() == 0; }));

    // Wait by wait, past the pause, until the task reports a percentage.
    const auto* controller = Controller().implementation()->controller();
    for (int steps = 0; controller->GetCurrentOperationProgress() <= 0; ++steps) {
        ASSERT_LT(steps, 50);
        const int waits = gate->Waits();
        gate->Step();
        ASSERT_TRUE(WaitFor([&] { return gate->Waits() > waits && gate->Holding(); }));
    }
    ASSERT_TRUE(WaitFor([&] { return bar.maximum() == 100; }));
    EXPECT_GT(bar.value(), 0);
    EXPECT_LT(bar.value(), 100);

    FinishUpdate();
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 100);
}

} // namespace
} // namespace corvane::test
