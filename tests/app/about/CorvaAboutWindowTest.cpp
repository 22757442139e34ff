#include "app/about/CorvaAboutWindow.h"

#include <QApplication>
#include <QDate>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>

using corvane::app::CorvaAboutWindow;

// Fontconfig keeps its caches until exit without freeing them, which the
// leak checker of sanitizer builds would report at the end of every test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// One application for the process, drawn off screen; kept like the window.
void EnsureApplication()
{
    // Both tests call this; the first call creates the application and later calls find it already
    // in place.
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they are static to outlive this call. The
    // application itself is never deleted.
    static int argc = 1;
    static char name[] = "corva_app_about_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

TEST(CorvaAboutWindow, ShowsProductVersionAndCopyright)
{
    EnsureApplication();
    CorvaAboutWindow& window = CorvaAboutWindow::SharedAboutWindow();

    EXPECT_EQ(window.windowTitle().toStdString(), "Corva Vista 4K");
    EXPECT_EQ(window.VersionText().toStdString(), "Version 1.0.0");
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(window.CopyrightText().toStdString(),
              ("Copyright \u00A9 " + year + " Corvane Europe GmbH, Corvane Inc. AllRightsReserved").toStdString());
    EXPECT_EQ(&CorvaAboutWindow::SharedAboutWindow(), &window);
}

TEST(CorvaAboutWindow, IsOpenFromActivationUntilHidden)
{
    EnsureApplication();
    EXPECT_FALSE(CorvaAboutWindow::IsAboutWindowOpen());

    CorvaAboutWindow::ShowAboutWindow();
    CorvaAboutWindow& window = CorvaAboutWindow::SharedAboutWindow();
    // Showing may complete only once events are processed, so the loop pumps the event queue up to
    // 100 times until the window counts as open.
    for (int i = 0; i < 100 && !CorvaAboutWindow::IsAboutWindowOpen(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(CorvaAboutWindow::IsAboutWindowOpen());

    window.reject();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(CorvaAboutWindow::IsAboutWindowOpen());

    // Showing again after reject reuses the same window and makes it visible again.
    CorvaAboutWindow::ShowAboutWindow();
    EXPECT_EQ(&CorvaAboutWindow::SharedAboutWindow(), &window);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
