// The start page for the cameras a user may have, and what its links open.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/WindowText.h"

#include <chrono>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using frontend::CorvaWindowController;
using frontend::LinkText;
using frontend::Text;

using StartPage = WindowTest;

TEST_F(StartPage, OutdatedCameraIsRecommendedTheUpdateWithThreeChoices)
{
    Open("camera-outdated");
    auto& ui = Ui();

    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    // The page sets exit code 23 before any choice is made.
    EXPECT_EQ(Controller().exitCode(), 23);
    // Pairs each button with its text key and its tag. The loop checks visibility, enabled state,
    // translated text and tag for all three.
    const std::vector<std::pair<QPushButton*, std::pair<const char*, int>>> buttons{
        {ui.neverButton, {"Never", 1}}, {ui.laterButton, {"UpdateLater", 2}}, {ui.nowButton, {"UpdateNow", 3}}};
    for (const auto& [button, textAndTag] : buttons) {
        EXPECT_TRUE(button->isVisible()) << textAndTag.first;
        EXPECT_TRUE(button->isEnabled()) << textAndTag.first;
        EXPECT_EQ(button->text().toStdString(), T(textAndTag.first));
        EXPECT_EQ(button->property("tag").toInt(), textAndTag.second);
    }
    // Enter therefore chooses updating now.
    EXPECT_TRUE(ui.nowButton->isDefault());
    // The note joins the recommendation and the link text with one space. The next line checks
    // that the link's text is the plain ReleaseNotes string.
    EXPECT_EQ(Shown(ui.updateNote), T("IDS_UPDATE_RECOMMENDED") + " " + T("ReleaseNotes"));
    EXPECT_EQ(LinkText(LinkIn(ui.updateNote)), Text("ReleaseNotes"));
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    EXPECT_TRUE(ui.currentVersionView->isVisible());
    EXPECT_TRUE(ui.targetVersionField->isVisible());
    EXPECT_FALSE(ui.updateOptionView->isVisible());
    EXPECT_EQ(ui.statusPanels->currentWidget(), ui.noticePanel);
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_FALSE(ui.logFileNotice->isVisible());
    EXPECT_FALSE(Window().isWindowViewDisabled());
    // The title is the model name, then a space, then the translated heading.
    EXPECT_EQ(Window().windowTitle().toStdString(), "Corva Vista 4K " + T("FirmwareUpdate"));
    EXPECT_FALSE(ui.logoView->pixmap().isNull());
}

TEST_F(StartPage, UpToDateCameraHasNothingToChoose)
{
    Open("camera-current");
    auto& ui = Ui();

    for (QPushButton* button : {ui.neverButton, ui.laterButton, ui.nowButton}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(Shown(ui.updateNote), T("FirmwareUpToDate"));
    // The version shown comes before the suffix, so only the end is compared.
    EXPECT_TRUE(Shown(ui.targetVersionField).ends_with(" " + T("UpToDate"))) << Shown(ui.targetVersionField);
    EXPECT_EQ(ui.statusPanels->currentWidget(), ui.noticePanel);
}

TEST_F(StartPage, WithoutCameraSaysSoAndHidesTheVersions)
{
    Open("no-camera");
    auto& ui = Ui();

    EXPECT_EQ(Shown(ui.deviceNameField), T("IDS_DEVICE_NOT_FOUND"));
    for (QPushButton* button : {ui.neverButton, ui.laterButton, ui.nowButton})
        EXPECT_FALSE(button->isEnabled());
    // The casts give the braced list a single element type.
    for (QWidget* hidden : {static_cast<QWidget*>(ui.currentVersionView), static_cast<QWidget*>(ui.targetVersionField),
                            static_cast<QWidget*>(ui.updateNote)})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    // Click reports false on the disabled button.
    EXPECT_FALSE(Click(ui.nowButton));
}

TEST_F(StartPage, WebSupportLeavesOnlyTheNowButton)
{
    // The bundle is built before Open so the window reads its true setting. It lasts until the end
    // of the test.
    const TestBundle bundle(Resources{}, true);
    Open("camera-outdated");
    auto& ui = Ui();

    EXPECT_FALSE(ui.neverButton->isVisible());
    EXPECT_FALSE(ui.laterButton->isVisible());
    EXPECT_TRUE(ui.nowButton->isVisible());
    EXPECT_TRUE(ui.nowButton->isEnabled());
}

TEST_F(StartPage, ReleaseNotesAndInformationOpenOverTheDarkenedWindowAndClose)
{
    // A known release-notes text lets the alert's content be compared exactly.
    const TestBundle bundle(Resources{{"en.lproj/TavroSReleaseNotes.txt", "Firmware 2.6: sharper focus.\n"}});
    Open("camera-outdated");
    auto& ui = Ui();

    // The opened panel blocks the page: the window view and main view are disabled, the page
    // buttons are hidden, and only OK shows, as Close with tag 13.
    Follow(ui.updateNote, LinkIn(ui.updateNote, Text("ReleaseNotes")));
    EXPECT_TRUE(ui.alertPanel->isVisible());
    EXPECT_TRUE(Window().isWindowViewDisabled());
    EXPECT_FALSE(ui.mainView->isEnabled());
    EXPECT_FALSE(ui.pageButtons->isVisible());
    EXPECT_FALSE(ui.alertCancelButton->isVisible());
    EXPECT_EQ(ui.alertOkButton->text().toStdString(), T("Close"));
    EXPECT_EQ(ui.alertOkButton->property("tag").toInt(), 13);
    EXPECT_EQ(ui.alertText->toPlainText().toStdString(), "Firmware 2.6: sharper focus.\n");
    // Closing the panel restores every one of these.
    ASSERT_TRUE(Click(ui.alertOkButton));
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_FALSE(Window().isWindowViewDisabled());
    EXPECT_TRUE(ui.pageButtons->isVisible());
    EXPECT_TRUE(ui.nowButton->isEnabled());

    // Links are told apart by their text in any case.
    Follow(ui.currentVersionView, LinkIn(ui.currentVersionView, Text("Info")).toUpper());
    EXPECT_TRUE(ui.alertPanel->isVisible());
    // The information panel shows the implementation's version info, which must name VIDEO.
    EXPECT_EQ(ui.alertText->toPlainText().toStdString(), Controller().implementation()->getVersionInfo());
    EXPECT_NE(ui.alertText->toPlainText().toStdString().find("VIDEO"), std::string::npos);
}

TEST_F(StartPage, PanelWithoutItsResourceIsEmpty)
{
    // Both language copies are emptied, so either language finds an empty file.
    const TestBundle bundle(
        Resources{{"en.lproj/TavroSReleaseNotes.txt", ""}, {"ja.lproj/TavroSReleaseNotes.txt", ""}});
    Open("camera-outdated");

    Follow(Ui().updateNote, LinkIn(Ui().updateNote));
    EXPECT_TRUE(Ui().alertPanel->isVisible());
    EXPECT_EQ(Ui().alertText->toPlainText().toStdString(), "");
}

TEST_F(StartPage, UnpluggingTheCameraRedrawsThePageASecondLater)
{
    Open("camera-outdated");
    auto& ui = Ui();
    ASSERT_EQ(Shown(ui.deviceNameField), "Corva Camera");

    // Unplugging does not redraw at once. It schedules exactly one call 1s away, and the old name
    // stays until that call runs.
    cameras->Camera().Unplug();
    // The unplug notice arrives asynchronously, so the test waits for the call to be scheduled.
    ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
    EXPECT_EQ(Controller().delayedCalls().Pending(), std::vector<std::chrono::milliseconds>{1s});
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");

    // Runs the pending call now instead of after a real second.
    RunDelayedCalls();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::StartPage);
    EXPECT_EQ(Shown(ui.deviceNameField), T("IDS_DEVICE_NOT_FOUND"));
    EXPECT_FALSE(ui.nowButton->isEnabled());

    // Plugging the camera back in takes the same delayed path and enables nowButton again.
    cameras->Camera().Plug();
    ASSERT_TRUE(WaitFor([this] { return !Controller().delayedCalls().Pending().empty(); }));
    RunDelayedCalls();
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    EXPECT_TRUE(ui.nowButton->isEnabled());
}

} // namespace
} // namespace corvane::test
