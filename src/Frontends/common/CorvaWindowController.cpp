/*
 * Builds the window controller and wires its start-up, the model's bridge callbacks, the
 * version-query timers, the close guard and the shake animation. The constructor makes the window,
 * timers and delayed calls, then awakeFromNib resets the state, reads the version map, and builds
 * the model, bridge and camera picker. It reads the tasks and sets up the views in that order
 * before showing the start page. Model events reach the slots here through the bridge.
 */
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CameraPicker.h"
#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/Models/CorvaDelegation.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowLogFile.h"
#include "platform/bundle/Bundle.h"

#include <QDateTime>
#include <QPropertyAnimation>

#include <chrono>

namespace corvane::frontend {

using namespace std::chrono_literals;

namespace {

// Falls back, by default to an empty string, when the main bundle has no such key.
QString InfoString(const std::string& key, const QString& fallback = {})
{
    const auto value = platform::Bundle::Main().InfoString(key);
    return value ? QString::fromStdString(*value) : fallback;
}

} // namespace

CorvaWindowController::CorvaWindowController()
    : window_(new CorvaWindow), timers_(new NamedTimers(this)), delayedCalls_(new DelayedCalls(this))
{
    // A single thread keeps progress reads one at a time.
    progressReader_.setMaxThreadCount(1);
    // While an update runs, a close is refused with a shake. Otherwise the window closes unless
    // askBeforeClosing opened the upload question.
    window_->setCloseGuard([this] {
        if (!shouldCloseWindow()) {
            shakeWindow();
            return false;
        }
        return !askBeforeClosing();
    });
    awakeFromNib();
}

CorvaWindowController::~CorvaWindowController()
{
    // A progress read still running finishes before the model is destroyed. The window has no Qt
    // parent, so it is deleted by hand.
    progressReader_.waitForDone();
    implementation_.reset();
    delete window_;
}

void CorvaWindowController::awakeFromNib()
{
    // 23 is ExitLaterOneWeek, so a window closed before any choice ends with the week's delay
    // code.
    exitCode_ = 23;
    isUpdateCompleted_ = false;
    isWaitWindowOpen_ = false;
    readVersionMap();
    showUpdateOptionView(false);
    initializeApplicationControllers();
    initializeTasks();
    setupViews();
    gotoView(StartPage);
}

void CorvaWindowController::initializeApplicationControllers()
{
    const QString logDirectory = WindowLogDirectory();
    CreateWindowLogDirectory(logDirectory);
    logFile_ = WindowLogFilePath(logDirectory, InfoString("CFBundleName"), QDateTime::currentDateTime());
    const QString version = InfoString("CFBundleShortVersionString", QStringLiteral("1.0"));

    // An existing model is kept; the picker and bridge are rebuilt around it.
    if (!implementation_)
        implementation_ = std::make_unique<CorvaImpl>(logFile_.toStdString(), version.toStdString(), false);
    cameraPicker_ = std::make_unique<CameraPicker>([this](std::shared_ptr<platform::usb::IUsbHost> host) {
        return implementation_->ReadCameraVersions(std::move(host));
    });
    // The model reports to the bridge, and the bridge reports to this controller. Both links are
    // set before the controller is initialized and registers for plug-and-play notices.
    corvaDelegation_ = std::make_shared<CorvaDelegation>();
    implementation_->setDelegate(corvaDelegation_);
    corvaDelegation_->setDelegate(this);
    implementation_->InitializeController();
    implementation_->RegisterForPnpNotification();
}

void CorvaWindowController::initializeTasks()
{
    implementation_->InitializeTasks();
    // Task infos are read only when a controller exists and has at least one task.
    if (const auto* controller = implementation_->controller(); controller && !controller->GetTasks().empty())
        implementation_->GetTaskInfos();
}

void CorvaWindowController::log(const QString& text, util::LogLevel level) const
{
    implementation_->AppendToLog(text.toStdString(), level);
}

// Device changes settle for a second before the model looks at them.
void CorvaWindowController::onDeviceAdded()
{
    delayedCalls_->After(1s, [this] { processDeviceChanges(); });
}

void CorvaWindowController::onDeviceRemoved()
{
    delayedCalls_->After(1s, [this] { processDeviceChanges(); });
}

void CorvaWindowController::onUiShouldUpdate()
{
    updateUI();
}

void CorvaWindowController::onRefreshCurrentView()
{
    // Queued, so the page is redrawn after the bridge's call returns, not inside it.
    QMetaObject::invokeMethod(
        this, [this] { gotoView(currentView_); }, Qt::QueuedConnection);
}

void CorvaWindowController::onRetryGetDeviceVersion() {}

void CorvaWindowController::onRetryGetDeviceVersionWithTimeOut()
{
    onRetryGetDeviceVersion();
    // 270000 ms is 4.5 minutes. When it fires, both query timers stop, the query ends and the wait
    // panel closes.
    timers_->setTimer(QStringLiteral("TID_STOPMIRACASTVERSIONQUERY"), 270000ms, false,
                      [this] { onStopMirrorcastVersionQueryTimerFire(); });
}

void CorvaWindowController::onShouldStopMiracastTimer()
{
    timers_->killTimer(QStringLiteral("TID_GETMIRACASTVERSION"));
    timers_->killTimer(QStringLiteral("TID_STOPMIRACASTVERSIONQUERY"));
}

void CorvaWindowController::onStopMirrorcastVersionQueryTimerFire()
{
    onShouldStopMiracastTimer();
    implementation_->StopMiracastVersionQuery();
    onWaitDialogShouldDisplay(false);
}

bool CorvaWindowController::shouldCloseWindow() const
{
    // Without a model or controller nothing can be running, so closing is allowed.
    if (!implementation_ || !implementation_->controller())
        return true;
    return implementation_->controller()->IsIdle();
}

// Three moves to each side by 1.5 % of the window's width, in half a second,
// of the window's contents inside it: a display server need not let a
// program move its window (Wayland does not).
void CorvaWindowController::shakeWindow()
{
    // A shake under way goes on from where it started.
    if (window_->findChild<QPropertyAnimation*>(QStringLiteral("shakeAnimation")))
        return;
    constexpr int kShakes = 3;
    constexpr double kVigour = 0.015;
    QWidget* contents = window_->centralWidget();
    const QPoint origin = contents->pos();
    const int offset = static_cast<int>(kVigour * window_->width());

    auto* animation = new QPropertyAnimation(contents, "pos", contents);
    animation->setObjectName(QStringLiteral("shakeAnimation"));
    animation->setDuration(500);
    // Seven steps put keys at 1/7 to 6/7. For an 800 px window the offset is 12, alternating -12
    // and +12, with the start and end at the origin.
    constexpr int kSteps = 2 * kShakes + 1;
    for (int step = 1; step < kSteps; ++step) {
        const int side = step % 2 == 1 ? -1 : 1;
        animation->setKeyValueAt(static_cast<double>(step) / kSteps, origin + QPoint(side * offset, 0));
    }
    animation->setStartValue(origin);
    animation->setEndValue(origin);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CorvaWindowController::doTerminateApp()
{
    emit terminateRequested();
}

} // namespace corvane::frontend
