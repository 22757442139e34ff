#pragma once

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/CorvaWindowController.h"
#include "Frontends/common/GatedClock.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "platform/usb/PlaceHost.h"
#include "platform/usb/UsbHost.h"
#include "support/EmulatedCameras.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QString>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// One application for the process, drawn off screen; kept to the end.
void EnsureApplication();

// The display texts of one language for the rest of the test.
enum class Language { English, Japanese };
void UseLanguage(Language language);

// A bundle that is the staged one but for the files a test gives it (an
// information dictionary, resources), chosen through CORVA_BUNDLE_DIR for the
// life of the object.
// `resources` maps a resource file name to its contents.
using Resources = std::map<std::string, std::string>;

class TestBundle {
public:
    explicit TestBundle(const Resources& resources, bool webSupport = false);

private:
    TempDir dir_;
    ScopedEnv env_;
};

// A key's display text in the language loaded.
std::string T(const char* key);
// The plain text a rich-text label shows.
std::string Shown(const QLabel* label);
// The target of the label's only link, or of the one whose text is given.
QString LinkIn(const QLabel* label, const QString& text = {});

// The texts a sighted user reads in the window (labels, buttons, option and
// group titles, panel text, bar percentages) that no visible node of its
// accessibility tree carries as its name, description or value.
std::vector<std::string> UnheardTexts(QWidget& window);

// The window's widgets, found by their names.
struct WindowWidgets {
    explicit WindowWidgets(const QWidget& window);

    QWidget* mainView;
    QLabel* logoView;
    QLabel* titleLabel;
    QWidget* cameraPicker;
    QLabel* cameraListCaption;
    QListWidget* cameraList;
    QLabel* deviceNameField;
    QLabel* currentVersionView;
    QLabel* targetVersionField;
    QLabel* updateNote;
    QLabel* logFileNotice;
    QGroupBox* updateOptionView;
    QRadioButton* oneHourOption;
    QRadioButton* oneDayOption;
    QRadioButton* oneWeekOption;
    QStackedWidget* statusPanels;
    QWidget* noticePanel;
    QWidget* progressPanel;
    QProgressBar* currentProgressBar;
    QProgressBar* totalProgressBar;
    QWidget* pageButtons;
    QPushButton* neverButton;
    QPushButton* laterButton;
    QPushButton* nowButton;
    QWidget* alertPanel;
    QTextBrowser* alertText;
    QCheckBox* alertUploadOption;
    QPushButton* alertShowButton;
    QPushButton* alertCancelButton;
    QPushButton* alertOkButton;
    QWidget* waitPanel;
    QProgressBar* waitProgress;
};

// The window controller on the emulated cameras, on a virtual clock that the
// test can hold the update worker on; the log folder, documents and power
// supplies in a private folder; English texts unless the test says otherwise.
// The machine's upload switch says "never" unless the test writes another
// (MachineUploadSwitch), so that a close ends the window at once.
class WindowTest : public testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    // Attaches the cameras of a shipped profile and opens the window.
    void Open(const std::string& profile);
    void Open(std::vector<emulation::CameraProfile> cameras);

    frontend::CorvaWindowController& Controller() { return *controller_; }
    frontend::CorvaWindow& Window() { return controller_->window(); }
    WindowWidgets& Ui() { return *widgets_; }

    // Clicks a button as a user does; false when it could not be clicked.
    static bool Click(QAbstractButton* button);
    // Presses a key where the window's keyboard focus is.
    void Press(Qt::Key key);
    // Follows a link of a label.
    static void Follow(QLabel* label, const QString& link);
    // Runs the event loop until the condition holds (at most 60 s).
    static bool WaitFor(const std::function<bool()>& condition);
    // Runs what the event loop holds now.
    static void ProcessEvents();
    // Runs the delayed calls waiting now.
    void RunDelayedCalls();

    // Now, then Agree: the update starts; the worker is held when `hold`.
    void StartUpdate(bool hold = false);
    // Lets a held worker go and waits for the result page.
    void FinishUpdate();

    // The machine's upload switch file (CORVA_UPLOAD_CONF), in the test's
    // folder; the user's answer is kept under dir/config.
    std::filesystem::path MachineUploadSwitch() const { return dir / "upload.conf"; }

    // The host runs on a discharging battery below the updater's threshold.
    void UseLowBattery();

    // The window's picture under screenshots/<language>/<name>.png of the
    // build tree, once the window has handled its events (unless not
    // `settle`).
    void Screenshot(const std::string& name, bool settle = true);

    // Whether the controller asked the application to end.
    bool terminated = false;

    TempDir dir;
    ScopedEnv env;
    std::optional<EmulatedCameras> cameras;
    // When set before Open, the window sees the camera at this location id
    // alone, as with --camera.
    std::optional<std::uint32_t> onlyPlace;
    std::optional<platform::usb::ScopedHost> placeScope;
    std::shared_ptr<GatedClock> gate;
    std::optional<platform::ScopedClock> gateScope;

private:
    std::unique_ptr<frontend::RunLoopEventPump> pump_;
    std::unique_ptr<frontend::CorvaWindowController> controller_;
    std::optional<WindowWidgets> widgets_;
};

} // namespace corvane::test
