#pragma once

#include "Frontends/common/UpdateInterruption.h"

#include <QObject>

#include <memory>

namespace corvane::frontend {

class CorvaWindowController;

// The application's side of the window face: opens the main window at
// launch, lets the application quit only while no update runs, and at the
// end prints the exit-code string and uploads the run's log when allowed.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    CorvaWindowController* corvaWindowController() const { return corvaWindowController_.get(); }

    // Makes the window controller and brings its window to the front.
    void applicationDidFinishLaunching();
    // Quits the application's event loop when the window may close; else
    // shakes the window and refuses. Refuses too while the window asks
    // whether the run's log may be sent.
    bool applicationShouldTerminate();
    // Hides the window, prints the exit-code string and uploads the log when
    // the machine's switch or the user's answer allows it;
    // returns the window's exit code. After a stop signal it only returns 1.
    int applicationWillTerminate();
    // A stop signal (SIGINT, SIGTERM, SIGHUP), on the main thread. While an
    // update runs the first is logged and the window shakes, a second ends
    // the process with 1 at once; otherwise the application quits with 1,
    // without the upload.
    void applicationDidReceiveStopSignal(int signal);

private:
    std::unique_ptr<CorvaWindowController> corvaWindowController_;
    fwupdate::clifrontend::UpdateInterruption interruption_;
    bool interrupted_ = false;
};

} // namespace corvane::frontend
