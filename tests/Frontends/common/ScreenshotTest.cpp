// Every page and panel, drawn in each language, into the build tree's
// screenshots/ folder for people to look at; the walk checks on the way that
// each is what it should be.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/WindowText.h"

#include <chrono>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using frontend::CorvaWindowController;

class Screenshots : public WindowTest, public testing::WithParamInterface<Language> {
protected:
    Screenshots() { UseLanguage(GetParam()); }

    const TestBundle bundle{Resources{}};
};

TEST_P(Screenshots, OfThePagesOfAnOutdatedCamera)
{
    Open("camera-outdated");
    auto& ui = Ui();
    Screenshot("1-start-outdated");

    Follow(ui.updateNote, LinkIn(ui.updateNote));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    EXPECT_FALSE(ui.alertText->toPlainText().isEmpty());
    Screenshot("panel-release-notes");
    ASSERT_TRUE(Click(ui.alertOkButton));

    Follow(ui.currentVersionView, LinkIn(ui.currentVersionView));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    Screenshot("panel-information");
    ASSERT_TRUE(Click(ui.alertOkButton));

    ASSERT_TRUE(Click(ui.neverButton));
    Screenshot("2-never");
    ASSERT_TRUE(Click(ui.nowButton));

    ASSERT_TRUE(Click(ui.laterButton));
    Screenshot("3-later");
    ASSERT_TRUE(Click(ui.nowButton));

    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    EXPECT_FALSE(ui.alertText->toPlainText().isEmpty());
    Screenshot("panel-agreement");
    gate->Shut();
    ASSERT_TRUE(Click(ui.alertOkButton));
    ASSERT_TRUE(WaitFor([this] { return gate->Holding(); }));
    ui.currentProgressBar->setValue(40);
    ui.totalProgressBar->setValue(20);
    Screenshot("4-in-progress");

    FinishUpdate();
    ASSERT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    cameras->clock->Advance(10s);
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return ui.nowButton->isVisible() && ui.nowButton->isEnabled() && Shown(ui.deviceNameField) == "Corva Camera";
    }));
    Screenshot("5-completed");

    Controller().onWaitDialogShouldDisplay(true);
    ProcessEvents();
    ASSERT_TRUE(ui.waitPanel->isVisible());
    Screenshot("panel-wait");
    Controller().onWaitDialogShouldDisplay(false);
    ProcessEvents();
    EXPECT_FALSE(ui.waitPanel->isVisible());
    EXPECT_FALSE(Window().isWindowViewDisabled());
}

TEST_P(Screenshots, OfTheOtherStartPages)
{
    Open("camera-current");
    Screenshot("1-start-up-to-date");
    cameras->Camera().Unplug();
    ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
    RunDelayedCalls();
    ASSERT_EQ(Shown(Ui().deviceNameField), frontend::Text("IDS_DEVICE_NOT_FOUND").toStdString());
    Screenshot("1-start-no-camera");
}

TEST_P(Screenshots, OfTheFailurePage)
{
    Open("finalize-failed");
    StartUpdate();
    ASSERT_TRUE(WaitFor([this] { return Controller().currentView() == CorvaWindowController::UpdateFailed; }));
    RunDelayedCalls();
    Screenshot("6-failed");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, testing::Values(Language::English, Language::Japanese),
                         [](const testing::TestParamInfo<Language>& info) {
                             return info.param == Language::Japanese ? "Japanese" : "English";
                         });

} // namespace
} // namespace corvane::test
