#include "Frontends/common/AppDelegate.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "Frontends/common/StartingWindowSignals.h"
#include "Frontends/common/WindowFace.h"
#include "Frontends/common/WindowStyle.h"
#include "platform/signals/StopSignals.h"

#include <QApplication>

#include <optional>

namespace corvane::frontend {

int CorvaApplicationMain(int argc, char* argv[])
{
    // Until the window can take them: the toolkit's first requests to the
    // display wait as long as it does not answer.
    std::optional<StartingWindowSignals> starting(std::in_place);
    QApplication application(argc, argv);
    // The last window closing ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    // Docks, window switchers and overviews tie the window to its desktop
    // entry by this name (Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corva.fwupdate"));
    QApplication::setStyle(new WindowStyle);
    const RunLoopEventPump pump;
    LoadTranslations();

    AppDelegate delegate;
    // From here stop signals reach the delegate on the main thread, like a
    // quit, once the event loop runs.
    starting.reset();
    const platform::StopSignalWatcher stopSignals([&delegate](int signal) {
        QMetaObject::invokeMethod(
            &delegate, [&delegate, signal] { delegate.applicationDidReceiveStopSignal(signal); }, Qt::QueuedConnection);
    });
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    return delegate.applicationWillTerminate();
}

} // namespace corvane::frontend
