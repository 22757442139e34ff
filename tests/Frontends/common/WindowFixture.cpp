/*
 * Implements the shared fixture for the window tests. It provides one offscreen QApplication,
 * language switching, and a test bundle copied from the staged one with chosen files replaced. It
 * also has helpers that read labels, links and the accessibility tree, plus the WindowTest
 * fixture. The WindowTest constructor points state, home, config, history, power supply and upload
 * settings into its temporary folder. Open then builds the emulated cameras, the gated clock, the
 * event pump and the controller in that order, and finds the named widgets. The destructor opens
 * the gate before it destroys the controller and the pump.
 */
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowText.h"
#include "support/PowerSupplies.h"

#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>

// Fontconfig keeps its caches until exit without freeing them, which the
// leak checker of sanitizer builds would report at the end of every test.
extern "C" const char* __lsan_default_suppressions()
{
    // One suppression rule per line, matched against the library's file name.
    return "leak:libfontconfig.so\n";
}

namespace corvane::test {

namespace fs = std::filesystem;

namespace {

// Set by UseLanguage; Screenshot reads it to choose the "ja" or "en" folder.
Language currentLanguage = Language::English;

// Information dictionary template; TestBundle replaces the %WEB% marker with 1 or 0.
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>corva-fwupdate</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0.0</string>
	<key>Web Support</key>
	<string>%WEB%</string>
</dict>
</plist>
)";

} // namespace

void EnsureApplication()
{
    // Returns early when an application exists, so every test in the process shares one instance;
    // the offscreen platform is forced only when this call creates it.
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they are static; the application is never
    // deleted.
    static int argc = 1;
    static char name[] = "corva_frontends_common_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void UseLanguage(Language language)
{
    currentLanguage = language;
    // Japanese maps to ja_JP and every other value to en_US; the default locale is set before the
    // translations for it are loaded.
    const QLocale locale = language == Language::Japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                                          : QLocale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    frontend::LoadTranslations(locale);
}

namespace {

// Mirrors `from` in `to` by symbolic links, but for the given files, which
// are written in their place; folders that hold one of them are made anew.
void Mirror(const fs::path& from, const fs::path& to, const Resources& files)
{
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // A file replaced at this level is written by the final loop, not linked.
        if (files.contains(name))
            continue;
        Resources inside;
        // Collects the given files under this entry with its prefix stripped, for example
        // "Images/logo.png" becomes "logo.png" when the entry is "Images".
        for (const auto& [path, contents] : files) {
            if (path.starts_with(name + "/"))
                inside[path.substr(name.size() + 1)] = contents;
        }
        // An entry with nothing replaced inside is linked whole; otherwise it becomes a real
        // folder mirrored one level down.
        if (inside.empty())
            fs::create_symlink(entry.path(), to / name);
        else
            Mirror(entry.path(), to / name, inside);
    }
    // Writes each given file, creating its parent folders, so files with no counterpart in `from`
    // are added too.
    for (const auto& [path, contents] : files) {
        fs::create_directories((to / path).parent_path());
        std::ofstream(to / path, std::ios::binary | std::ios::trunc) << contents;
    }
}

} // namespace

TestBundle::TestBundle(const Resources& resources, bool webSupport)
{
    std::string info = kInfo;
    // The marker is five characters long and is replaced by a single digit.
    info.replace(info.find("%WEB%"), 5, webSupport ? "1" : "0");
    dir_.Write("Info.plist", info);
    Mirror(fs::path(CORVA_STAGED_BUNDLE) / "Resources", dir_ / "Resources", resources);
    // Set last; dir_ is declared before env_, so the variable is restored before the folder is
    // removed.
    env_.Set("CORVA_BUNDLE_DIR", dir_.Path().string());
}

namespace {

// Text as a person reads it: without the invisible joiners that keep a link
// on one line, and with plain spaces.
QString AsRead(QString text)
{
    text.remove(QChar(0x2060));
    // Non-breaking spaces become plain ones, so comparisons with literal strings match.
    text.replace(QChar(QChar::Nbsp), u' ');
    return text;
}

} // namespace

std::string T(const char* key)
{
    // Gives the text in the language of the last UseLanguage call.
    return frontend::Text(key).toStdString();
}

std::string Shown(const QLabel* label)
{
    // Parsing the label's rich text drops tags and decodes entities.
    QTextDocument document;
    document.setHtml(label->text());
    return AsRead(document.toPlainText()).toStdString();
}

QString LinkIn(const QLabel* label, const QString& text)
{
    // Matches only double-quoted hrefs with tag-free link text. For `<a
    // href="x">Read&nbsp;more</a>`, the text "Read more" returns "x". An empty `text` returns the
    // first link, and no match returns an empty QString.
    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
    for (auto match = link.globalMatch(label->text()); match.hasNext();) {
        const auto found = match.next();
        QTextDocument shown;
        shown.setHtml(found.captured(2));
        if (text.isEmpty() || AsRead(shown.toPlainText()) == text)
            return found.captured(1);
    }
    return {};
}

namespace {

void Hear(QAccessibleInterface* node, std::set<QString>& heard)
{
    // A null node, or an invisible one together with its whole subtree, contributes nothing.
    if (!node || node->state().invisible)
        return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        heard.insert(AsRead(node->text(kind)).trimmed());
    // A bar's percentage is its value.
    if (QAccessibleValueInterface* value = node->valueInterface(); value && node->role() == QAccessible::ProgressBar)
        heard.insert(value->currentValue().toString() + u'%');
    for (int i = 0; i < node->childCount(); ++i)
        Hear(node->child(i), heard);
}

} // namespace

// Collects the texts of every visible accessible node and reports each visible widget text,
// trimmed and non-empty, that none of them equals exactly.
std::vector<std::string> UnheardTexts(QWidget& window)
{
    std::set<QString> heard;
    Hear(QAccessible::queryAccessibleInterface(&window), heard);

    std::vector<QString> seen;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible())
            seen.push_back(QString::fromStdString(Shown(label)));
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            seen.push_back(button->text());
    }
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (group->isVisible())
            seen.push_back(group->title());
    }
    for (const QTextBrowser* text : window.findChildren<QTextBrowser*>()) {
        if (text->isVisible())
            seen.push_back(text->toPlainText());
    }
    for (const QProgressBar* bar : window.findChildren<QProgressBar*>()) {
        // Bars whose text is hidden show no percentage, so they are skipped.
        if (bar->isVisible() && bar->isTextVisible())
            seen.push_back(bar->text());
    }

    std::vector<std::string> unheard;
    for (const QString& text : seen) {
        const QString read = AsRead(text).trimmed();
        if (!read.isEmpty() && !heard.contains(read))
            unheard.push_back(read.toStdString());
    }
    return unheard;
}

namespace {

template <typename Widget>
Widget* Named(const QWidget& window, const char* name)
{
    // Searches all descendants by object name and throws rather than returning null, so a missing
    // widget fails the fixture at once.
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        throw std::runtime_error(std::string("no widget ") + name);
    return widget;
}

} // namespace

// The member name doubles as the object name through #name, so each member must match the widget's
// name in the window.
#define CORVA_FIND(type, name) name(Named<type>(window, #name))

// Members are initialized in declaration order, and the first one not found throws.
WindowWidgets::WindowWidgets(const QWidget& window)
    : CORVA_FIND(QWidget, mainView), CORVA_FIND(QLabel, logoView), CORVA_FIND(QLabel, titleLabel),
      CORVA_FIND(QWidget, cameraPicker), CORVA_FIND(QLabel, cameraListCaption), CORVA_FIND(QListWidget, cameraList),
      CORVA_FIND(QLabel, deviceNameField), CORVA_FIND(QLabel, currentVersionView),
      CORVA_FIND(QLabel, targetVersionField), CORVA_FIND(QLabel, updateNote), CORVA_FIND(QLabel, logFileNotice),
      CORVA_FIND(QGroupBox, updateOptionView), CORVA_FIND(QRadioButton, oneHourOption),
      CORVA_FIND(QRadioButton, oneDayOption), CORVA_FIND(QRadioButton, oneWeekOption),
      CORVA_FIND(QStackedWidget, statusPanels), CORVA_FIND(QWidget, noticePanel), CORVA_FIND(QWidget, progressPanel),
      CORVA_FIND(QProgressBar, currentProgressBar), CORVA_FIND(QProgressBar, totalProgressBar),
      CORVA_FIND(QWidget, pageButtons), CORVA_FIND(QPushButton, neverButton), CORVA_FIND(QPushButton, laterButton),
      CORVA_FIND(QPushButton, nowButton), CORVA_FIND(QWidget, alertPanel), CORVA_FIND(QTextBrowser, alertText),
      CORVA_FIND(QCheckBox, alertUploadOption), CORVA_FIND(QPushButton, alertShowButton),
      CORVA_FIND(QPushButton, alertCancelButton), CORVA_FIND(QPushButton, alertOkButton),
      CORVA_FIND(QWidget, waitPanel), CORVA_FIND(QProgressBar, waitProgress)
{
}

#undef CORVA_FIND

WindowTest::WindowTest()
{
    // The application and English texts come first; each folder and setting then points into the
    // test's own folder.
    EnsureApplication();
    UseLanguage(Language::English);
    env.Set("XDG_STATE_HOME", (dir / "state").string());
    env.Set("HOME", (dir / "home").string());
    env.Set("XDG_DOCUMENTS_DIR", (dir / "home" / "Documents").string());
    env.Set("CORVA_POWER_SUPPLY_DIR", (dir / "no-power-supplies").string());
    env.Set("XDG_CONFIG_HOME", (dir / "config").string());
    env.Set("CORVA_HISTORY_DIR", (dir / "history").string());
    // Write returns the written file's path, which becomes the variable's value.
    env.Set("CORVA_UPLOAD_CONF", dir.Write("upload.conf", "upload = never\n").string());
}

WindowTest::~WindowTest()
{
    // Only set after Open; opening it lets a held worker go before the controller is destroyed.
    // English is restored because the default locale is process-wide.
    if (gate)
        gate->Open();
    controller_.reset();
    pump_.reset();
    UseLanguage(Language::English);
}

void WindowTest::Open(const std::string& profile)
{
    Open(EmulatedCameras::Shipped(profile));
}

void WindowTest::Open(std::vector<emulation::CameraProfile> profiles)
{
    cameras.emplace(std::move(profiles));
    if (onlyPlace)
        placeScope.emplace(std::make_shared<platform::usb::PlaceHost>(platform::usb::Host(), *onlyPlace));
    // The gate wraps the cameras' clock, so it must come after the cameras and before the
    // controller that runs on it.
    gate = std::make_shared<GatedClock>(cameras->clock);
    gateScope.emplace(gate);
    pump_ = std::make_unique<frontend::RunLoopEventPump>();
    controller_ = std::make_unique<frontend::CorvaWindowController>();
    QObject::connect(controller_.get(), &frontend::CorvaWindowController::terminateRequested,
                     [this] { terminated = true; });
    // The widgets are looked up after the controller has made its window; showing it and
    // processing events lets the first layout settle.
    widgets_.emplace(Window());
    Window().show();
    ProcessEvents();
}

bool WindowTest::Click(QAbstractButton* button)
{
    // A hidden or disabled button is not clicked and reports false.
    if (!button->isVisible() || !button->isEnabled())
        return false;
    // A radio button answers clicks on its indicator and label only.
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    // The indicator sits near the left edge: for a 20-pixel-high radio button the click lands at
    // (8, 10).
    const QPoint at = radio ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

void WindowTest::Press(Qt::Key key)
{
    QWidget* focus = Window().focusWidget();
    // Falls back to the window when nothing has focus or the focused widget is hidden.
    QTest::keyClick(focus && focus->isVisible() ? focus : &Window(), key);
}

void WindowTest::Follow(QLabel* label, const QString& link)
{
    // Emits the signal directly, so no mouse position over the link is needed, and it is emitted
    // even while the wait panel is up.
    emit label->linkActivated(link);
}

bool WindowTest::WaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

void WindowTest::ProcessEvents()
{
    // The second pass handles events that handlers of the first pass posted.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

void WindowTest::RunDelayedCalls()
{
    // The calls may post events, which are then processed.
    Controller().delayedCalls().RunPending();
    ProcessEvents();
}

void WindowTest::StartUpdate(bool hold)
{
    // Shut before the click, so the worker stops at the gate; a failed ASSERT returns only from
    // this helper.
    if (hold)
        gate->Shut();
    ASSERT_TRUE(Click(Ui().nowButton));
    ASSERT_TRUE(Ui().alertPanel->isVisible());
    ASSERT_TRUE(Click(Ui().alertOkButton));
    ASSERT_EQ(Controller().currentView(), frontend::CorvaWindowController::UpdateInProgress);
    if (hold) {
        ASSERT_TRUE(WaitFor([this] { return gate->Holding(); }));
    }
}

void WindowTest::FinishUpdate()
{
    // Both conditions are needed: the view may change before the progress timer stops.
    gate->Open();
    // Page 5 shows while the camera restarts; the poll ends with the run.
    ASSERT_TRUE(WaitFor([this] {
        return Controller().currentView() != frontend::CorvaWindowController::UpdateInProgress &&
               !Controller().timers().IsActive("TID_UPDATE_PROGRESS");
    }));
}

void WindowTest::UseLowBattery()
{
    // Replaces the empty power supply folder set in the constructor.
    env.Set("CORVA_POWER_SUPPLY_DIR", WriteLowBatteryPowerSupplies(dir).string());
}

void WindowTest::Screenshot(const std::string& name, bool settle)
{
    if (settle)
        ProcessEvents();
    // Two levels above the staged bundle, one folder per language.
    const fs::path directory = fs::path(CORVA_STAGED_BUNDLE).parent_path().parent_path() / "screenshots" /
                               (currentLanguage == Language::Japanese ? "ja" : "en");
    fs::create_directories(directory);
    const QString path = QString::fromStdString((directory / (name + ".png")).string());
    // On failure, the message carries the path.
    EXPECT_TRUE(Window().grab().save(path)) << path.toStdString();
}

} // namespace corvane::test
