#include "Frontends/common/AppDelegate.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/CorvaWindowController.h"
#include "app/CorvaGenUtil.h"

#include <QCoreApplication>

#include <iostream>

namespace corvane::frontend {

AppDelegate::AppDelegate() = default;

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
    QCoreApplication::quit();
    return true;
}

int AppDelegate::applicationWillTerminate()
{
    // A slow network must not look like a window that hangs.
    corvaWindowController_->window().hide();
    const int exitCode = corvaWindowController_->exitCode();
    if (const QString exitCodeString = app::CorvaGenUtil::GenerateExitCodeString(exitCode); !exitCodeString.isEmpty())
        std::cout << exitCodeString.toStdString() << std::flush;
    if (!corvaWindowController_->SendDebuglog())
        std::cout << "Error sending debug log." << std::flush;
    return exitCode;
}

} // namespace corvane::frontend
