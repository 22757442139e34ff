// Return and Escape on every page and panel: each page's own button, and
// never one the user cannot see or use.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/DelayedCalls.h"
#include "support/LogText.h"

#include <QApplication>
#include <QTest>

#include <chrono>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using frontend::CorvaWindowController;

// How many updates the run's log says were asked for.
int UpdatesStarted(const CorvaWindowController& controller)
{
    // Counts each occurrence of the fixed start message in the run's log. After each hit the
    // search resumes one character past that hit's start, so two messages give 2 and a log without
    // the message gives 0.
    const std::string log = ReadFile(controller.logFile().toStdString());
    int count = 0;
    for (std::size_t at = 0;
         (at = log.find("[PerformUpdate] - Starting update of the selected components ...", at)) != std::string::npos;
         ++at)
        ++count;
    return count;
}

using Keys = WindowTest;

// Where a key leaves the window: the page shown, whether a panel is open,
// whether the application was asked to end and with which code.
struct KeyCase {
    // Used as the gtest parameter name by the instantiation's lambda, so each case's name must be
    // unique and made of letters, digits and underscores.
    const char* name;
    // Profile handed to Open. In the table, camera-outdated is where Return on the start page
    // opens the agreement, and camera-current or no-camera is where it does nothing.
    const char* profile;
    // The page or panel under test, reached from the start page.
    enum Reach { Start, Never, Later, ReleaseNotes } reach;
    // Key pressed once the page or panel under test has been reached.
    Qt::Key key;
    // Expected currentView after the key, compared as an int against the controller's view
    // constants.
    int view;
    // Whether the alert panel must still be visible after the key.
    bool panelOpen;
    // Whether the key must set the fixture's terminated flag.
    bool ends;
    // Expected controller exit code after the key. It is checked even when the window stays open,
    // and those cases all expect 23.
    int exitCode;
};

// Parameterized over KeyCase, deriving WindowTest directly so each case gets the same window setup
// as the Keys tests.
class KeyOnPage : public WindowTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyOnPage, PressesThePagesOwnButtonOrNothing)
{
    const KeyCase& c = GetParam();
    Open(c.profile);
    auto& ui = Ui();
    // Reaches the page under test with the clicks a user would make. Later takes two clicks, the
    // button and then the one-day option.
    switch (c.reach) {
    case KeyCase::Start:
        break;
    case KeyCase::Never:
        ASSERT_TRUE(Click(ui.neverButton));
        break;
    case KeyCase::Later:
        ASSERT_TRUE(Click(ui.laterButton));
        ASSERT_TRUE(Click(ui.oneDayOption));
        break;
    case KeyCase::ReleaseNotes:
        // Follows the link found in the update note; the alert panel must then be showing, because
        // that panel is what the two release-notes cases close.
        Follow(ui.updateNote, LinkIn(ui.updateNote));
        ASSERT_TRUE(ui.alertPanel->isVisible());
        break;
    }
    // Reaching the page must not itself end the application, or the key's effect could not be told
    // apart.
    ASSERT_FALSE(terminated);

    Press(c.key);
    EXPECT_EQ(Controller().currentView(), c.view);
    EXPECT_EQ(Ui().alertPanel->isVisible(), c.panelOpen);
    EXPECT_EQ(terminated, c.ends);
    EXPECT_EQ(Controller().exitCode(), c.exitCode);
    // No case may start an update, not even Return on the start page, which only opens the
    // agreement.
    EXPECT_EQ(UpdatesStarted(Controller()), 0);
}

// Short aliases keep the table rows readable; kStart is the controller's start-page view number as
// an int.
constexpr auto StayOnStart = KeyCase::Start;
constexpr auto ToNever = KeyCase::Never;
constexpr auto ToLater = KeyCase::Later;
constexpr auto ToReleaseNotes = KeyCase::ReleaseNotes;
constexpr int kStart = CorvaWindowController::StartPage;

// Each KeyCase becomes one test named by its name field. Only the Never and Later Return cases end
// the application, with exit codes 3 and 22. Every other case leaves the window open on the start
// page with 23.
INSTANTIATE_TEST_SUITE_P(
    Pages, KeyOnPage,
    testing::Values(
        KeyCase{"StartReturnOpensTheAgreement", "camera-outdated", StayOnStart, Qt::Key_Return, kStart, true, false,
                23},
        KeyCase{"StartEscapeDoesNothing", "camera-outdated", StayOnStart, Qt::Key_Escape, kStart, false, false, 23},
        KeyCase{"UpToDateReturnDoesNothing", "camera-current", StayOnStart, Qt::Key_Return, kStart, false, false, 23},
        KeyCase{"NoCameraReturnDoesNothing", "no-camera", StayOnStart, Qt::Key_Return, kStart, false, false, 23},
        KeyCase{"NeverReturnConfirms", "camera-outdated", ToNever, Qt::Key_Return, CorvaWindowController::NeverUpdate,
                false, true, 3},
        KeyCase{"NeverEscapeCancels", "camera-outdated", ToNever, Qt::Key_Escape, kStart, false, false, 23},
        KeyCase{"LaterReturnConfirms", "camera-outdated", ToLater, Qt::Key_Return, CorvaWindowController::UpdateLater,
                false, true, 22},
        KeyCase{"LaterEscapeCancels", "camera-outdated", ToLater, Qt::Key_Escape, kStart, false, false, 23},
        KeyCase{"ReleaseNotesReturnCloses", "camera-outdated", ToReleaseNotes, Qt::Key_Return, kStart, false, false,
                23},
        KeyCase{"ReleaseNotesEscapeCloses", "camera-outdated", ToReleaseNotes, Qt::Key_Escape, kStart, false, false,
                23}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(Keys, EscapeOnTheAgreementDisagreesAndReturnAgrees)
{
    Open("camera-outdated");
    auto& ui = Ui();
    // Now opens the agreement panel. Escape must close it as a disagreement, back on the start
    // page with its buttons showing and no update started.
    ASSERT_TRUE(Click(ui.nowButton));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    EXPECT_TRUE(ui.pageButtons->isVisible());
    EXPECT_EQ(UpdatesStarted(Controller()), 0);

    // The gate is shut before agreeing and FinishUpdate ends the run at the end, so in between the
    // view can be checked as UpdateInProgress while keys are pressed.
    gate->Shut();
    ASSERT_TRUE(Click(ui.nowButton));
    Press(Qt::Key_Return);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateInProgress);
    // The count becomes exactly 1 here and is checked again below, so no key pressed during the
    // update starts a second one.
    EXPECT_EQ(UpdatesStarted(Controller()), 1);

    // While the update runs no key presses anything.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space})
        Press(key);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateInProgress);
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_EQ(UpdatesStarted(Controller()), 1);
    FinishUpdate();
}

TEST_F(Keys, ReturnOnTheCompletedPageClosesWithSuccess)
{
    Open("camera-outdated");
    auto& ui = Ui();
    StartUpdate();
    // Polls until the view leaves UpdateInProgress, then requires it to be UpdateCompleted rather
    // than UpdateFailed.
    ASSERT_TRUE(WaitFor([this] { return Controller().currentView() != CorvaWindowController::UpdateInProgress; }));
    ASSERT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);

    // Before its buttons show, the page takes no key.
    ASSERT_FALSE(ui.pageButtons->isVisible());
    // Return while the page's buttons are still hidden must not end the application.
    Press(Qt::Key_Return);
    EXPECT_FALSE(terminated);

    // Moves the emulated clock 10 seconds ahead, then keeps running due delayed calls until the
    // buttons show and none is pending, so the presses below meet the page in its final state.
    cameras->clock->Advance(10s);
    ASSERT_TRUE(WaitFor([&] {
        RunDelayedCalls();
        return ui.pageButtons->isVisible() && Controller().delayedCalls().Pending().empty();
    }));
    // Escape is ignored here; only Return ends the application, with exit code 0, the view
    // unchanged and still just one update started.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(terminated);
    Press(Qt::Key_Return);
    EXPECT_TRUE(terminated);
    EXPECT_EQ(Controller().exitCode(), 0);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    EXPECT_EQ(UpdatesStarted(Controller()), 1);
}

TEST_F(Keys, ReturnOnTheFailurePageRetries)
{
    // The finalize-failed profile ends the update on UpdateFailed; RunDelayedCalls lets the page
    // finish its pending calls before any key is pressed.
    Open("finalize-failed");
    StartUpdate();
    ASSERT_TRUE(WaitFor([this] { return Controller().currentView() == CorvaWindowController::UpdateFailed; }));
    RunDelayedCalls();

    Press(Qt::Key_Escape);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
    EXPECT_FALSE(terminated);

    // Shut again so the retry can be seen in progress. The count of 2 means one start per run, and
    // the retry fails the same way once finished.
    gate->Shut();
    Press(Qt::Key_Return);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateInProgress);
    EXPECT_EQ(UpdatesStarted(Controller()), 2);
    FinishUpdate();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateFailed);
}

TEST_F(Keys, TabWalksTheButtonsAndReturnPressesTheFocusedOne)
{
    Open("camera-outdated");
    auto& ui = Ui();
    // Focus order is Never, Later, Now. Each Tab is sent to whichever widget holds focus at that
    // moment.
    ui.neverButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.laterButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.nowButton);

    // With focus back on Never, Enter presses that button and reaches NeverUpdate, not the
    // agreement that Return opens on the start page by default.
    ui.neverButton->setFocus();
    Press(Qt::Key_Enter);
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::NeverUpdate);
}

} // namespace
} // namespace corvane::test
