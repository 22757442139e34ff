#include "Frontends/common/AppDelegate.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "Frontends/common/WindowFace.h"

#include <QApplication>

namespace corvane::frontend {

int CorvaApplicationMain(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The last window closing ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    const RunLoopEventPump pump;
    LoadTranslations();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    return delegate.applicationWillTerminate();
}

} // namespace corvane::frontend
