// The wait panel the model asks for while a task's version query is pending,
// and the named timer that gives the query up.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowText.h"

#include <QTest>

#include <chrono>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using frontend::CorvaWindowController;

// Name under which the controller's named timers keep the version query's stop timer; both tests
// look the timer up by it.
const QString kStopQuery = QStringLiteral("TID_STOPMIRACASTVERSIONQUERY");

using WaitPanel = WindowTest;

TEST_F(WaitPanel, TakesNoInputAndTheQueryTimeoutClosesIt)
{
    Open("camera-outdated");
    auto& ui = Ui();

    // The request takes effect through the event loop: the panel is still hidden right after the
    // call and shows only after ProcessEvents.
    Controller().onWaitDialogShouldDisplay(true);
    EXPECT_FALSE(ui.waitPanel->isVisible());
    ProcessEvents();
    EXPECT_TRUE(ui.waitPanel->isVisible());
    EXPECT_TRUE(Controller().isWaitWindowOpen());
    EXPECT_TRUE(Window().isWindowViewDisabled());
    EXPECT_FALSE(ui.pageButtons->isVisible());
    // A maximum of 0 puts a QProgressBar whose minimum is also 0 into its busy mode; after the
    // timeout the test expects a nonzero maximum again.
    EXPECT_EQ(ui.waitProgress->maximum(), 0);

    // Links and keys do nothing meanwhile.
    Follow(ui.updateNote, LinkIn(ui.updateNote));
    // The keys go to the window itself; neither Return nor Escape may open the alert or move off
    // the start page while the panel is up.
    QTest::keyClick(&Window(), Qt::Key_Return);
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);

    Controller().onRetryGetDeviceVersionWithTimeOut();
    EXPECT_TRUE(Controller().timers().IsActive(kStopQuery));
    EXPECT_EQ(Controller().timers().Interval(kStopQuery), 270000ms);

    // Fire runs the timer's handler at once rather than waiting out the interval; ProcessEvents
    // then lets the panel hide and the page buttons return.
    Controller().timers().Fire(kStopQuery);
    ProcessEvents();
    EXPECT_FALSE(Controller().timers().IsActive(kStopQuery));
    EXPECT_FALSE(ui.waitPanel->isVisible());
    EXPECT_FALSE(Controller().isWaitWindowOpen());
    EXPECT_FALSE(Window().isWindowViewDisabled());
    EXPECT_TRUE(ui.pageButtons->isVisible());
    EXPECT_NE(ui.waitProgress->maximum(), 0);

    // With the wait over, links work again.
    Follow(ui.updateNote, LinkIn(ui.updateNote));
    // The same link now opens the alert, which shows the earlier attempt was blocked by the wait
    // and not by the link.
    EXPECT_TRUE(ui.alertPanel->isVisible());
}

TEST_F(WaitPanel, StoppingTheQueryKillsItsTimer)
{
    Open("camera-outdated");
    Controller().onRetryGetDeviceVersionWithTimeOut();
    ASSERT_TRUE(Controller().timers().IsActive(kStopQuery));

    // Stopping deactivates the timer without firing it.
    Controller().onShouldStopMiracastTimer();
    EXPECT_FALSE(Controller().timers().IsActive(kStopQuery));
}

} // namespace
} // namespace corvane::test
