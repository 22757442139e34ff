// Never, later and quitting: the choices that end the application and the
// exit codes they leave.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/AppDelegate.h"
#include "Frontends/common/WindowText.h"
#include "support/LogText.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QPropertyAnimation>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>

namespace corvane::test {
namespace {

using frontend::CorvaWindowController;
using frontend::Text;

using Choices = WindowTest;

TEST_F(Choices, NeverWarnsAndConfirmEndsWithThree)
{
    Open("camera-outdated");
    auto& ui = Ui();

    // Never swaps the page's buttons: Later becomes Confirm with tag 4 and Update now becomes
    // Cancel with tag 5.
    ASSERT_TRUE(Click(ui.neverButton));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::NeverUpdate);
    EXPECT_FALSE(ui.neverButton->isVisible());
    EXPECT_EQ(ui.laterButton->text().toStdString(), T("Confirm"));
    EXPECT_EQ(ui.laterButton->property("tag").toInt(), 4);
    EXPECT_EQ(ui.nowButton->text().toStdString(), T("Cancel"));
    EXPECT_EQ(ui.nowButton->property("tag").toInt(), 5);
    EXPECT_TRUE(ui.nowButton->isEnabled());
    EXPECT_EQ(Shown(ui.targetVersionField), T("Never"));
    EXPECT_EQ(Shown(ui.updateNote), T("NeverUpdateWarning") + " " + T("CorvaneSupportPage"));
    // The link's visible text is the support page's own string, not a web address.
    EXPECT_EQ(frontend::LinkText(LinkIn(ui.updateNote)), Text("CorvaneSupportPage"));

    // Cancel returns to the start page as it was.
    ASSERT_TRUE(Click(ui.nowButton));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    EXPECT_EQ(ui.nowButton->text().toStdString(), T("UpdateNow"));
    EXPECT_TRUE(ui.neverButton->isVisible());
    EXPECT_EQ(Shown(ui.updateNote), T("IDS_UPDATE_RECOMMENDED") + " " + T("ReleaseNotes"));

    // The second Never leaves the application running until Confirm is pressed, which ends it with
    // exit code 3.
    ASSERT_TRUE(Click(ui.neverButton));
    EXPECT_FALSE(terminated);
    ASSERT_TRUE(Click(ui.laterButton));
    EXPECT_TRUE(terminated);
    EXPECT_EQ(Controller().exitCode(), 3);
}

// The support page opens with the desktop's handler of web addresses.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL the handler received, in the order received.
    std::vector<QUrl> opened;
public slots:
    // QDesktopServices calls the handler by this slot name through Qt's meta-object system. That
    // is why it is a slot, why the class needs Q_OBJECT, and why the file includes its moc output.
    void Open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(Choices, SupportLinkOpensTheSupportPage)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    Open("camera-outdated");
    ASSERT_TRUE(Click(Ui().neverButton));

    Follow(Ui().updateNote, LinkIn(Ui().updateNote));
    // Unset before the asserts, so an early return cannot leave the handler pointing at catcher
    // once it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0].scheme().toStdString(), "https");
    // Following the link only hands it to the URL handler. No alert panel opens.
    EXPECT_FALSE(Ui().alertPanel->isVisible());
}

// option is the radio button's object name, found with findChild. exitCode is what confirming it
// must leave.
struct LaterCase {
    const char* option;
    int exitCode;
};

class Later : public WindowTest, public testing::WithParamInterface<LaterCase> {};

TEST_P(Later, EachChoiceEndsWithItsCode)
{
    Open("camera-outdated");
    auto& ui = Ui();

    ASSERT_TRUE(Click(ui.laterButton));
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateLater);
    EXPECT_TRUE(ui.updateOptionView->isVisible());
    EXPECT_FALSE(ui.updateNote->isVisible());
    EXPECT_FALSE(ui.neverButton->isVisible());
    EXPECT_EQ(ui.laterButton->text().toStdString(), T("Confirm"));
    // The Later page uses tags 6 and 7 for Confirm and Cancel, unlike Never's 4 and 5.
    EXPECT_EQ(ui.laterButton->property("tag").toInt(), 6);
    EXPECT_EQ(ui.nowButton->text().toStdString(), T("Cancel"));
    EXPECT_EQ(ui.nowButton->property("tag").toInt(), 7);
    EXPECT_EQ(Shown(ui.updateNote), T("UpdateLaterMessage"));
    EXPECT_TRUE(Shown(ui.targetVersionField).ends_with(" " + T("Later")));
    EXPECT_EQ(ui.oneHourOption->text().toStdString(), T("UpdateLaterOneHour"));
    EXPECT_EQ(ui.oneDayOption->text().toStdString(), T("UpdateLaterOneDay"));
    EXPECT_EQ(ui.oneWeekOption->text().toStdString(), T("UpdateLaterOneWeek"));

    // Looked up by the object name from the parameter, so each instance clicks a different radio
    // button.
    auto* option = Window().findChild<QRadioButton*>(GetParam().option);
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(Click(option));
    EXPECT_TRUE(option->isChecked());
    // Chosen, not yet confirmed.
    EXPECT_EQ(Controller().exitCode(), 23);

    // Enter confirms the choice on this page.
    QTest::keyClick(option, Qt::Key_Return);
    // The Return key on the radio button confirms the choice and ends the application with that
    // option's code.
    EXPECT_TRUE(terminated);
    EXPECT_EQ(Controller().exitCode(), GetParam().exitCode);
}

// The week option's 23 is also the code that quitting without a choice leaves (see LaterCancelled
// and Quit).
INSTANTIATE_TEST_SUITE_P(Options, Later,
                         testing::Values(LaterCase{"oneHourOption", 21}, LaterCase{"oneDayOption", 22},
                                         LaterCase{"oneWeekOption", 23}),
                         [](const testing::TestParamInfo<LaterCase>& info) { return info.param.option; });

TEST_F(Choices, LaterCancelledReturnsToTheStartPageWithoutTheChoice)
{
    Open("camera-outdated");
    auto& ui = Ui();
    ASSERT_TRUE(Click(ui.laterButton));
    ASSERT_TRUE(Click(ui.oneHourOption));
    ASSERT_TRUE(Click(ui.nowButton));

    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    EXPECT_FALSE(ui.updateOptionView->isVisible());
    EXPECT_TRUE(ui.updateNote->isVisible());
    // Cancel discards the chosen option, so the target field no longer ends with "Later".
    EXPECT_EQ(Shown(ui.targetVersionField).find(T("Later")), std::string::npos);
    EXPECT_FALSE(terminated);

    // Closing the window now is quitting without a choice.
    EXPECT_TRUE(Window().close());
    EXPECT_EQ(Controller().exitCode(), 23);
}

TEST_F(Choices, AScreenReaderHearsEachFieldByItsTextWithItsCaption)
{
    Open("camera-outdated");
    auto& ui = Ui();
    // Reads what a screen reader gets from the widget's accessible interface, of the requested
    // kind.
    const auto heard = [](QWidget* widget, QAccessible::Text kind) {
        return QAccessible::queryAccessibleInterface(widget)->text(kind).toStdString();
    };
    EXPECT_EQ(heard(ui.deviceNameField, QAccessible::Name), "Corva Camera");
    EXPECT_EQ(heard(ui.deviceNameField, QAccessible::Description), T("CameraLabel"));
    EXPECT_EQ(heard(ui.currentVersionView, QAccessible::Name), Shown(ui.currentVersionView));
    EXPECT_EQ(heard(ui.currentVersionView, QAccessible::Description), T("CurrentVersionLabel"));
    EXPECT_EQ(heard(ui.targetVersionField, QAccessible::Name), Shown(ui.targetVersionField));
    EXPECT_EQ(heard(ui.updateNote, QAccessible::Name), T("IDS_UPDATE_RECOMMENDED") + " " + T("ReleaseNotes"));
    EXPECT_EQ(heard(ui.currentProgressBar, QAccessible::Name), T("CurrentStepLabel"));
    EXPECT_EQ(heard(ui.totalProgressBar, QAccessible::Name), T("TotalProgressLabel"));

    // The caption beside a field is its label.
    const auto labels = QAccessible::queryAccessibleInterface(ui.currentVersionView)->relations(QAccessible::Label);
    // Exactly one label relation, and it is the caption shown beside the field.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name).toStdString(), T("CurrentVersionLabel"));
}

// Quitting, as the delegate of the application sees it.
class Quit : public WindowTest {
protected:
    // Goes through the application delegate as a real start would. ProcessEvents lets the launch
    // finish before the test looks at the window.
    void Launch(const std::string& profile)
    {
        Open(profile);
        delegate.applicationDidFinishLaunching();
        ProcessEvents();
    }

    // Launches the window and starts an update that waits at the gate.
    bool LaunchHeldUpdate()
    {
        Launch("camera-outdated");
        // The widgets come from the delegate's own window controller, the one the quit calls act
        // on.
        const WindowWidgets ui(delegate.corvaWindowController()->window());
        // The gate is shut before the update starts, so it stops and waits there until a test
        // opens it.
        gate->Shut();
        // The && chain stops at the first step that fails: Update now, then the alert's OK, then
        // waiting until the update is held at the gate.
        return Click(ui.nowButton) && Click(ui.alertOkButton) && WaitFor([this] { return gate->Holding(); });
    }

    frontend::AppDelegate delegate;
};

TEST_F(Quit, WithoutChoosingEndsWithTwentyThree)
{
    Launch("camera-outdated");
    auto& window = delegate.corvaWindowController()->window();
    EXPECT_TRUE(window.isVisible());

    // Without an update running, quitting is allowed, and closing the window leaves 23.
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    EXPECT_TRUE(window.close());
    EXPECT_EQ(delegate.corvaWindowController()->exitCode(), 23);
}

TEST_F(Quit, DuringAnUpdateIsRefusedAndPrintsNothing)
{
    ASSERT_TRUE(LaunchHeldUpdate());
    auto& controller = *delegate.corvaWindowController();
    auto& window = controller.window();

    // Captures stdout to prove the refused quit prints nothing.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(delegate.applicationShouldTerminate());
    QTest::keySequence(&window, QKeySequence::Quit);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(window.isVisible());
    // The refused quit shakes the window instead of closing it.
    EXPECT_NE(window.findChild<QPropertyAnimation*>("shakeAnimation"), nullptr);

    // Once the gate opens and the update completes, quitting is allowed again.
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return controller.currentView() == CorvaWindowController::UpdateCompleted; }));
    EXPECT_TRUE(delegate.applicationShouldTerminate());
}

TEST_F(Quit, AStopSignalDuringAnUpdateIsLoggedAndTheUpdateGoesOn)
{
    ASSERT_TRUE(LaunchHeldUpdate());
    auto& controller = *delegate.corvaWindowController();
    auto& window = controller.window();

    testing::internal::CaptureStderr();
    // The signal is handled while the update waits at the gate. The message goes to stderr and,
    // once the update ends, to the log file as well.
    delegate.applicationDidReceiveStopSignal(SIGINT);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("the update goes on"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(window.findChild<QPropertyAnimation*>("shakeAnimation"), nullptr);

    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return controller.currentView() == CorvaWindowController::UpdateCompleted; }));
    EXPECT_THAT(ReadFile(controller.logFile().toStdString()),
                testing::HasSubstr("Interrupted by SIGINT: the update goes on: interrupting it may leave the camera "
                                   "unusable; send the signal again to stop now"));
}

} // namespace
} // namespace corvane::test

#include "ChoicesTest.moc"
