// Several cameras attached: page 1 lists them, the person chooses one, and
// that one alone is updated; cameras that come and go while the person
// chooses change the list.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/WindowText.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace corvane::test {
namespace {

using frontend::CorvaWindowController;

// The firmware of the shipped cameras, and of the shipped image.
constexpr const char* kOldFirmware = "2.5.4660";
constexpr const char* kNewFirmware = "2.6.5012";

// Fixture helpers that read the window's camera list as shown and drive it as a person would.
// Every check goes through the widgets that WindowTest's Ui() exposes, not through the
// controller's model.
class CameraList : public WindowTest {
protected:
    // Each row's full text, top to bottom. A row holds two lines (see Row), so a comparison checks
    // name, place, serial and versions at once.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < Ui().cameraList->count(); ++row)
            rows.push_back(Ui().cameraList->item(row)->text().toStdString());
        return rows;
    }

    // Indices of the selected rows. An empty vector means nothing is chosen, and the tests compare
    // it against std::vector<int>{}.
    std::vector<int> Selected()
    {
        std::vector<int> selected;
        for (const QListWidgetItem* item : Ui().cameraList->selectedItems())
            selected.push_back(Ui().cameraList->row(item));
        return selected;
    }

    void ClickRow(int row)
    {
        QListWidget* list = Ui().cameraList;
        // Items are not widgets, so the click goes to the viewport at the centre of the row's
        // visual rectangle. ProcessEvents then lets the selection handlers run before the caller
        // checks the page.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
        ProcessEvents();
    }

    // What a screen reader hears of the list's rows.
    std::set<std::string> HeardRows()
    {
        std::set<std::string> heard;
        // The lambda is held in a std::function so it can call itself. The walk covers the list
        // and every descendant, and a null child ends that branch. Names from all levels, empty
        // ones included, land in one set, so callers only test membership.
        std::function<void(QAccessibleInterface*)> hear = [&](QAccessibleInterface* node) {
            if (!node)
                return;
            heard.insert(node->text(QAccessible::Name).toStdString());
            for (int i = 0; i < node->childCount(); ++i)
                hear(node->child(i));
        };
        hear(QAccessible::queryAccessibleInterface(Ui().cameraList));
        return heard;
    }

    // Runs the page's delayed calls until the list shows `rows` rows (none:
    // the list is hidden).
    bool SettlesTo(int rows)
    {
        // RunDelayedCalls sits inside the condition, so each poll first advances the page's
        // pending calls and then checks the list. With rows == 0 only the picker's visibility is
        // checked, not the list's count.
        return WaitFor([&] {
            RunDelayedCalls();
            return rows == 0 ? !Ui().cameraPicker->isVisible()
                             : Ui().cameraPicker->isVisible() && Ui().cameraList->count() == rows;
        });
    }

    // Builds the expected text of one row. CameraRowNameSerial gets the model, place and serial as
    // its three arguments, then comes a newline and the versions line. For example, Row("usb-1-2",
    // "CV0000000001", Current()) is the first row of two-cameras-first-current.
    static std::string Row(const char* place, const char* serial, const std::string& versions)
    {
        return frontend::Text("CameraRowNameSerial")
                   .arg(QStringLiteral("Corva Camera"), QString::fromLatin1(place), QString::fromLatin1(serial))
                   .toStdString() +
               "\n" + versions;
    }

    // Both version lines come from frontend::Text, so the expected strings follow whatever
    // language the fixture has switched to.
    static std::string Outdated() { return frontend::Text("CameraRowOutdated").arg("1.1", "1.2").toStdString(); }
    static std::string Current() { return frontend::Text("CameraRowCurrent").arg("1.2").toStdString(); }
};

// The language is set in the constructor, before the test body calls Open, so the window is built
// in that language. GetParam is already usable there.
class CameraListLanguages : public CameraList, public testing::WithParamInterface<Language> {
protected:
    CameraListLanguages() { UseLanguage(GetParam()); }
};

TEST_P(CameraListLanguages, TheSecondOfTwoIsChosenAndUpdatedAndTheFirstLeftAlone)
{
    // In this profile the first camera is already current and the second is outdated, which is the
    // order the rows below expect.
    Open("two-cameras-first-current");
    auto& ui = Ui();

    // Nothing is chosen for the person: no camera, no update.
    ASSERT_TRUE(ui.cameraPicker->isVisible());
    EXPECT_EQ(Shown(ui.cameraListCaption), T("CameraListLabel"));
    const std::vector<std::string> rows{Row("usb-1-2", "CV0000000001", Current()),
                                        Row("usb-1-3", "CV0000000002", Outdated())};
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_EQ(Shown(ui.deviceNameField), T("NoCameraChosen"));
    EXPECT_FALSE(ui.nowButton->isEnabled());
    EXPECT_TRUE(ui.neverButton->isEnabled());
    EXPECT_TRUE(ui.laterButton->isEnabled());
    EXPECT_FALSE(ui.currentVersionView->isVisible());
    EXPECT_EQ(Window().focusWidget(), ui.cameraList);
    // HeardRows is taken again for each row. Each row's two-line text must reach a screen reader
    // as one accessible name.
    for (const std::string& row : rows)
        EXPECT_TRUE(HeardRows().contains(row)) << row;
    EXPECT_EQ(UnheardTexts(Window()), std::vector<std::string>{});
    // The list must be tall enough to show both rows without scrolling.
    EXPECT_GE(ui.cameraList->height(), ui.cameraList->sizeHintForRow(0) * 2);
    Screenshot("camera-list-1-start");

    // With no row chosen, Return must not open the alert panel that the licence uses.
    Press(Qt::Key_Return);
    EXPECT_FALSE(ui.alertPanel->isVisible()) << "Return chose nothing to update";

    ClickRow(1);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    EXPECT_TRUE(ui.currentVersionView->isVisible());
    EXPECT_EQ(Shown(ui.updateNote), T("IDS_UPDATE_RECOMMENDED") + " " + T("ReleaseNotes"));
    EXPECT_TRUE(ui.nowButton->isEnabled());
    EXPECT_EQ(Rows(), rows);
    Screenshot("camera-list-1-chosen");

    // While the update runs, the picker is hidden and stays hidden once the update has completed.
    StartUpdate();
    EXPECT_FALSE(ui.cameraPicker->isVisible());
    FinishUpdate();
    EXPECT_EQ(Controller().currentView(), CorvaWindowController::UpdateCompleted);
    EXPECT_EQ(Controller().exitCode(), 0);
    EXPECT_FALSE(ui.cameraPicker->isVisible());
    // Pieces(n) holds what was written to camera n. Only the second camera received anything. The
    // first is at kNewFirmware only because it already was.
    EXPECT_GT(cameras->Pieces(1).size(), 0u);
    EXPECT_EQ(cameras->Camera(1).State().firmware.ToString(), kNewFirmware);
    EXPECT_EQ(cameras->Pieces(0).size(), 0u) << "the first camera was not written";
    EXPECT_EQ(cameras->Camera(0).State().firmware.ToString(), kNewFirmware);
}

// Suffixes the test names with English or Japanese instead of gtest's default index.
INSTANTIATE_TEST_SUITE_P(Languages, CameraListLanguages, testing::Values(Language::English, Language::Japanese),
                         [](const testing::TestParamInfo<Language>& info) {
                             return info.param == Language::English ? "English" : "Japanese";
                         });

TEST_F(CameraList, TheOtherOutdatedCameraIsLeftAsItWas)
{
    Open("two-cameras");
    // Snapshot taken before any row is chosen. The first camera's EEPROM must come out byte for
    // byte the same.
    const auto eeprom = cameras->Camera(0).State().eeprom;
    ClickRow(1);
    StartUpdate();
    FinishUpdate();
    EXPECT_EQ(Controller().exitCode(), 0);
    EXPECT_EQ(cameras->Camera(1).State().firmware.ToString(), kNewFirmware);
    EXPECT_EQ(cameras->Camera(0).State().firmware.ToString(), kOldFirmware);
    EXPECT_EQ(cameras->Camera(0).State().eeprom, eeprom);
    EXPECT_EQ(cameras->Pieces(0).size(), 0u);
}

TEST_F(CameraList, ArrowKeysChooseAndReturnThenOpensTheLicence)
{
    Open("two-cameras");
    auto& ui = Ui();
    ASSERT_EQ(Window().focusWidget(), ui.cameraList);
    // Focus puts the first row current without choosing it; Down chooses
    // the second.
    ui.cameraList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    Press(Qt::Key_Down);
    ProcessEvents();
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_TRUE(ui.nowButton->isEnabled());
    EXPECT_EQ(Window().focusWidget(), ui.cameraList);

    Press(Qt::Key_Up);
    ProcessEvents();
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_TRUE(ui.nowButton->isEnabled());
    // Once a row is chosen, Return opens the alert panel.
    Press(Qt::Key_Return);
    EXPECT_TRUE(ui.alertPanel->isVisible());
}

TEST_F(CameraList, CamerasThatComeAndGoWhileChoosingChangeTheList)
{
    Open("three-cameras");
    auto& ui = Ui();
    ASSERT_EQ(Rows().size(), 3u);
    ClickRow(1);
    ASSERT_EQ(Selected(), std::vector<int>{1});

    // Another camera leaves and comes back: the choice stays.
    cameras->Camera(2).Unplug();
    ASSERT_TRUE(SettlesTo(2));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_TRUE(ui.nowButton->isEnabled());
    cameras->Camera(2).Plug();
    ASSERT_TRUE(SettlesTo(3));
    EXPECT_EQ(Selected(), std::vector<int>{1});

    // The chosen camera leaves while its licence is open: the licence
    // closes and nothing is chosen.
    ASSERT_TRUE(Click(ui.nowButton));
    ASSERT_TRUE(ui.alertPanel->isVisible());
    // Unplugging the chosen camera while its alert is open must close the alert and clear the
    // choice.
    cameras->Camera(1).Unplug();
    ASSERT_TRUE(SettlesTo(2));
    EXPECT_FALSE(ui.alertPanel->isVisible());
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_FALSE(ui.nowButton->isEnabled());
    EXPECT_EQ(Shown(ui.deviceNameField), T("NoCameraChosen"));
    // The second row is now camera 2's, so the unplugged camera's place no longer appears in it.
    EXPECT_EQ(Rows()[1].find("usb-1-3"), std::string::npos);

    // Down to one camera: the page is the one-camera page, with no list.
    cameras->Camera(0).Unplug();
    ASSERT_TRUE(SettlesTo(0));
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    EXPECT_TRUE(ui.nowButton->isEnabled());
    // A second camera brings the list back with nothing chosen, so Update now is disabled again.
    cameras->Camera(1).Plug();
    ASSERT_TRUE(SettlesTo(2));
    EXPECT_FALSE(ui.nowButton->isEnabled());
    // Plugging, unplugging and choosing never wrote to any of the three cameras.
    EXPECT_EQ(cameras->Pieces(0).size() + cameras->Pieces(1).size() + cameras->Pieces(2).size(), 0u);
}

} // namespace
} // namespace corvane::test
