/*
 * Ties the Qt application's lifecycle to the window controller. At launch the window and its
 * controller are made, and quit requests from both reach applicationShouldTerminate. Stop signals
 * go through an UpdateInterruption whose log callback writes to the system log and the window's
 * log. Its exit callback either quits the event loop or ends the process at once. interrupted_
 * carries the signal path into applicationWillTerminate, which then skips the exit-code string and
 * the upload.
 */
#include "Frontends/common/AppDelegate.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/CorvaWindowController.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "app/CorvaGenUtil.h"
#include "platform/log/SystemLog.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace corvane::frontend {

AppDelegate::AppDelegate()
    : interruption_(
          [this](util::LogLevel level, const std::string& text) {
              platform::SystemLog(text);
              // The controller is null until launch finishes, so a signal before then reaches the
              // system log alone.
              if (CorvaImpl* model = corvaWindowController_ ? corvaWindowController_->implementation() : nullptr)
                  model->AppendToLog(text, level);
          },
          [this](int status) {
              // A window that may close means no update runs, so the event loop is quit with the
              // status and interrupted_ marks the run.
              if (corvaWindowController_ && corvaWindowController_->shouldCloseWindow()) {
                  interrupted_ = true;
                  QCoreApplication::exit(status);
                  return;
              }
              // The update worker cannot be waited for.
              std::fflush(nullptr);
              // _Exit runs no destructors or atexit handlers, so fflush first saves buffered
              // output.
              std::_Exit(status);
          })
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    corvaWindowController_ = std::make_unique<CorvaWindowController>();
    CorvaWindow& window = corvaWindowController_->window();
    connect(corvaWindowController_.get(), &CorvaWindowController::terminateRequested, this,
            &AppDelegate::applicationShouldTerminate);
    connect(&window, &CorvaWindow::quitRequested, this, &AppDelegate::applicationShouldTerminate);
    window.show();
    window.raise();
    window.activateWindow();
}

bool AppDelegate::applicationShouldTerminate()
{
    if (!corvaWindowController_->shouldCloseWindow()) {
        corvaWindowController_->shakeWindow();
        return false;
    }
    // True while the window asks about the log; quitting then waits for that answer.
    if (corvaWindowController_->askBeforeClosing())
        return false;
    QCoreApplication::quit();
    return true;
}

int AppDelegate::applicationWillTerminate()
{
    // A slow network must not look like a window that hangs.
    corvaWindowController_->window().hide();
    // After a stop signal, neither the exit-code string nor the upload happens.
    if (interrupted_)
        return 1;
    const int exitCode = corvaWindowController_->exitCode();
    if (const QString exitCodeString = app::CorvaGenUtil::GenerateExitCodeString(exitCode); !exitCodeString.isEmpty())
        std::cout << exitCodeString.toStdString() << std::flush;
    if (!corvaWindowController_->SendDebuglog())
        std::cout << "Error sending debug log." << std::flush;
    return exitCode;
}

void AppDelegate::applicationDidReceiveStopSignal(int signal)
{
    // Telling the interruption whether an update runs before OnSignal lets it choose between
    // logging the first signal and ending the process.
    const bool updating = corvaWindowController_ && !corvaWindowController_->shouldCloseWindow();
    if (updating)
        interruption_.UpdateStarting();
    else
        interruption_.UpdateEnded();
    interruption_.OnSignal(signal);
    if (updating)
        corvaWindowController_->shakeWindow();
}

} // namespace corvane::frontend
