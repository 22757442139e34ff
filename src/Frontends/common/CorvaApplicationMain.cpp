#include "Frontends/common/AppDelegate.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "Frontends/common/WindowFace.h"
#include "Frontends/common/WindowStyle.h"
#include "platform/signals/StopSignals.h"

#include <QApplication>

namespace corvane::frontend {

int CorvaApplicationMain(int argc, char* argv[])
{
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
    delegate.applicationDidFinishLaunching();
    // Stop signals reach the delegate on the main thread, like a quit.
    const platform::StopSignalWatcher stopSignals([&delegate](int signal) {
        QMetaObject::invokeMethod(
            &delegate, [&delegate, signal] { delegate.applicationDidReceiveStopSignal(signal); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    return delegate.applicationWillTerminate();
}

} // namespace corvane::frontend
