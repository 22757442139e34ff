// Every page and panel, drawn in each language, into the build tree's
// screenshots/ folder for people to look at; the walk checks on the way that
// each is what it should be, and that a screen reader hears every text on it.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowText.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using frontend::CorvaWindowController;

// Runs every test once per language. The constructor selects the language before each test opens
// the window.
class Screenshots : public WindowTest, public testing::WithParamInterface<Language> {
protected:
    Screenshots() { UseLanguage(GetParam()); }

    // `settle`: let the window handle its events first; bars set by hand are
    // drawn without, as the progress poll would put them back.
    void Capture(const std::string& name, bool settle = true)
    {
        Screenshot(name, settle);
        // After each screenshot, every text in the window must also be exposed to a screen reader;
        // the names of any that are not are listed.
        EXPECT_THAT(UnheardTexts(Window()), testing::IsEmpty()) << name;
    }

    const TestBundle bundle{Resources{}};
};

TEST_P(Screenshots, OfThePagesOfAnOutdatedCamera)
{
    Open("camera-outdated");
    auto& ui = Ui();
    Capture("1-start-outdated");

    // Following the link in the update note opens the release notes in the alert panel.
    Follow(ui.updateNote, LinkIn(ui.updateNote));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    EXPECT_FALSE(ui.alertText->toPlainText().isEmpty());
    Capture("panel-release-notes");
    ASSERT_TRUE(Click(ui.alertOkButton));

    // The link in the current version opens the information panel.
    Follow(ui.currentVersionView, LinkIn(ui.currentVersionView));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    // In the reader's language, the versions as they are.
    const QString information = ui.alertText->toPlainText();
    EXPECT_THAT(information.toStdString(), testing::HasSubstr("2.5.4660"));
    // Exactly one language's heading may appear: the one for the language being drawn.
    EXPECT_EQ(information.contains(QStringLiteral("Current Version")), GetParam() == Language::English);
    EXPECT_EQ(information.contains(QStringLiteral("現在のバージョン")), GetParam() == Language::Japanese);
    Capture("panel-information");
    ASSERT_TRUE(Click(ui.alertOkButton));

    ASSERT_TRUE(Click(ui.neverButton));
    Capture("2-never");
    ASSERT_TRUE(Click(ui.nowButton));

    ASSERT_TRUE(Click(ui.laterButton));
    Capture("3-later");
    ASSERT_TRUE(Click(ui.nowButton));

    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    EXPECT_FALSE(ui.alertText->toPlainText().isEmpty());
    Capture("panel-agreement");
    // Shuts the gate before accepting, so the update worker stops at its first wait and the busy
    // page can be captured.
    gate->Shut();
    ASSERT_TRUE(Click(ui.alertOkButton));
    ASSERT_TRUE(WaitFor([this] { return gate->Holding(); }));
    // A maximum of 0 makes Qt's progress bar show its busy indicator instead of a percentage.
    ASSERT_EQ(ui.currentProgressBar->maximum(), 0);
    Capture("4-busy");
    ui.currentProgressBar->setRange(0, 100);
    ui.currentProgressBar->setValue(40);
    ui.totalProgressBar->setValue(20);
    Capture("4-in-progress", false);

    FinishUpdate();
    ASSERT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    // Moves the emulated clock on 10 s so the delayed calls due by then can run. The loop repeats
    // until the start page is back with the camera named.
    cameras->clock->Advance(10s);
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return ui.nowButton->isVisible() && ui.nowButton->isEnabled() && Shown(ui.deviceNameField) == "Corva Camera";
    }));
    Capture("5-completed");

    // Shows and hides the wait panel directly through the controller. Hiding it must leave the
    // window's view enabled again.
    Controller().onWaitDialogShouldDisplay(true);
    ProcessEvents();
    ASSERT_TRUE(ui.waitPanel->isVisible());
    Capture("panel-wait");
    Controller().onWaitDialogShouldDisplay(false);
    ProcessEvents();
    EXPECT_FALSE(ui.waitPanel->isVisible());
    EXPECT_FALSE(Window().isWindowViewDisabled());
}

// While the camera restarts after the update, page 5 says the update is
// being verified and asks nothing of the camera; then it shows the versions
// read again. No poll on the way shows the camera as missing.
TEST_P(Screenshots, OfTheCompletedPageWhileTheCameraRestartsAndAfter)
{
    Open("camera-outdated");
    auto& ui = Ui();
    // The "not found" text in the language under test. Each poll below checks that the device
    // field never shows it during the restart.
    const std::string notFound = frontend::Text("IDS_DEVICE_NOT_FOUND").toStdString();
    gate->Shut();
    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(Click(ui.alertOkButton));
    // Step the worker's waits until the run verifies the camera.
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_NE(Shown(ui.deviceNameField), notFound);
        if (Controller().currentView() == CorvaWindowController::UpdateCompleted)
            return true;
        // Lets the worker past one wait at a time until the run reaches the completed view.
        if (gate->Holding())
            gate->Step();
        return false;
    }));
    ProcessEvents();
    EXPECT_EQ(Shown(ui.updateNote), T("UpdateVerifying"));
    EXPECT_FALSE(ui.pageButtons->isVisible());
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    Capture("5-verifying");

    // Opens the gate and waits until the progress timer has stopped and the Now button is back,
    // meaning the versions have been read again.
    gate->Open();
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_NE(Shown(ui.deviceNameField), notFound);
        RunDelayedCalls();
        return !Controller().timers().IsActive("TID_UPDATE_PROGRESS") && ui.nowButton->isVisible();
    }));
    EXPECT_EQ(Shown(ui.updateNote), T("UpdateCompleted") + " " + T("Info"));
    EXPECT_TRUE(Shown(ui.targetVersionField).ends_with(" " + T("UpToDate"))) << Shown(ui.targetVersionField);
    EXPECT_TRUE(ui.nowButton->isEnabled());
    Capture("5-verified");
}

TEST_P(Screenshots, OfTheOtherStartPages)
{
    Open("camera-current");
    Capture("1-start-up-to-date");
    // Unplugging schedules a delayed call. The field shows "not found" only once that call has
    // run.
    cameras->Camera().Unplug();
    ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
    RunDelayedCalls();
    ASSERT_EQ(Shown(Ui().deviceNameField), frontend::Text("IDS_DEVICE_NOT_FOUND").toStdString());
    Capture("1-start-no-camera");
}

TEST_P(Screenshots, OfTheFailurePage)
{
    Open("finalize-failed");
    StartUpdate();
    ASSERT_TRUE(WaitFor([this] { return Controller().currentView() == CorvaWindowController::UpdateFailed; }));
    RunDelayedCalls();
    Capture("6-failed");
}

TEST_P(Screenshots, OfARefusedStart)
{
    // The low battery refuses the start as soon as the agreement is accepted, so the failed view
    // is current without waiting.
    UseLowBattery();
    Open("camera-outdated");
    ASSERT_TRUE(Click(Ui().nowButton));
    ASSERT_TRUE(Click(Ui().alertOkButton));
    ASSERT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    RunDelayedCalls();
    Capture("6-refused");
}

TEST_P(Screenshots, WithoutALogFile)
{
    // XDG_STATE_HOME names a plain file, so no folder for the log can be made under it, and the
    // window shows its notice.
    const std::filesystem::path blocker = dir.Write("state-is-a-file", "");
    env.Set("XDG_STATE_HOME", blocker.string());
    Open("camera-outdated");
    ASSERT_TRUE(Ui().logFileNotice->isVisible());
    Capture("1-start-without-log");
}

TEST_P(Screenshots, OfTheQuestionBeforeTheLogIsSentAndTheAnswerInTheInformationPanel)
{
    // Without the machine-wide upload switch, the information panel offers the upload option and
    // closing the window asks about sending the log.
    std::filesystem::remove(MachineUploadSwitch());
    Open("camera-outdated");
    auto& ui = Ui();
    Follow(ui.currentVersionView, LinkIn(ui.currentVersionView));
    ASSERT_TRUE(ui.alertUploadOption->isVisible());
    Capture("panel-information-upload");
    ASSERT_TRUE(Click(ui.alertOkButton));

    // close() returns false because the window stays open to ask the question.
    EXPECT_FALSE(Window().close());
    ASSERT_TRUE(ui.alertShowButton->isVisible());
    Capture("panel-upload-question");
    ASSERT_TRUE(Click(ui.alertShowButton));
    Capture("panel-upload-question-log");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, testing::Values(Language::English, Language::Japanese),
                         [](const testing::TestParamInfo<Language>& info) {
                             return info.param == Language::Japanese ? "Japanese" : "English";
                         });

} // namespace
} // namespace corvane::test
