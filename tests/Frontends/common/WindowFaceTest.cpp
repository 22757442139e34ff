/*
 * Checks the two display probes, HasUsableDisplay and HasVisibleDisplay, against a table of
 * environments, and checks the usage alert. Each table case sets QT_QPA_PLATFORM, DISPLAY and
 * WAYLAND_DISPLAY in a scoped environment. XDG_RUNTIME_DIR points at a temporary folder that holds
 * one answering and one silent Wayland display, and both probes are compared with the case's
 * expected flags. The usage test answers the modal message box from a zero-delay timer, so the
 * blocking call can return.
 */
#include "Frontends/common/WindowFace.h"

#include "Frontends/common/WindowFixture.h"
#include "support/DisplayPeers.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using corvane::frontend::HasUsableDisplay;
using corvane::frontend::HasVisibleDisplay;

// Displays nobody serves here: no X server and no compositor run in tests.
const std::string kNoX = ":9347";
const std::string kNoWayland = "wayland-9347";
// A compositor that answers, in the runtime folder of the test.
const std::string kServedWayland = "wayland-served";
// Displays that take the connection and never answer, in the test's folder
// (for X, this name stands for the display's number).
const std::string kSilentWayland = "wayland-silent";
// Only compared against a case's display; the test puts silentX.Name() into DISPLAY in its place.
const std::string kSilentX = "silent-x";

// A nullopt platform, display or wayland unsets that variable, while an empty string sets it
// empty; usable and visible are the results both probes must give.
struct DisplayCase {
    std::string label;
    std::optional<std::string> platform;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    bool usable;
    bool visible;

    // Makes gtest print only the label when a case fails.
    friend void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.label; }
};

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsUsableWhenTheChosenPlatformHasADisplayThatAnswers)
{
    const DisplayCase& c = GetParam();
    // Declared before env, so the environment is restored first and the folder is removed only
    // after the displays living in it are destroyed.
    corvane::test::TempDir runtime;
    const corvane::test::AnsweringWayland compositor(runtime / kServedWayland);
    const auto silentWayland = corvane::test::SilentDisplay::Wayland(runtime / kSilentWayland);
    const auto silentX = corvane::test::SilentDisplay::X();

    corvane::test::ScopedEnv env;
    const auto set = [&env](const char* name, const std::optional<std::string>& value) {
        if (value)
            env.Set(name, *value);
        else
            env.Unset(name);
    };
    set("QT_QPA_PLATFORM", c.platform);
    set("DISPLAY", c.display == kSilentX ? silentX.Name() : c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    // Unset in every case, so an inherited value cannot take part and only WAYLAND_DISPLAY names
    // the Wayland display.
    env.Unset("WAYLAND_SOCKET");
    // Wayland resolves a relative WAYLAND_DISPLAY inside XDG_RUNTIME_DIR, so names such as
    // kServedWayland reach the sockets made above.
    env.Set("XDG_RUNTIME_DIR", runtime.Path().string());
    EXPECT_EQ(HasUsableDisplay(), c.usable);
    EXPECT_EQ(HasVisibleDisplay(), c.visible);
}

// The label is also the test name, so each label must be unique and made of letters only. The
// platform decides: XcbWithoutX has an answering Wayland display but expects false, while
// Offscreen and Minimal are usable without being visible.
INSTANTIATE_TEST_SUITE_P(
    Environments, Display,
    testing::Values(DisplayCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, false, false},
                    DisplayCase{"EmptyNames", std::nullopt, "", "", false, false},
                    DisplayCase{"XNobodyServes", std::nullopt, kNoX, std::nullopt, false, false},
                    DisplayCase{"Wayland", std::nullopt, std::nullopt, kServedWayland, true, true},
                    DisplayCase{"WaylandNobodyServes", std::nullopt, std::nullopt, kNoWayland, false, false},
                    DisplayCase{"WaylandSilent", std::nullopt, std::nullopt, kSilentWayland, false, false},
                    DisplayCase{"XSilent", std::nullopt, kSilentX, std::nullopt, false, false},
                    DisplayCase{"EitherAnswering", std::nullopt, kNoX, kServedWayland, true, true},
                    DisplayCase{"EitherAnsweringBesideASilentX", std::nullopt, kSilentX, kServedWayland, true, true},
                    DisplayCase{"XcbWithoutX", "xcb", std::nullopt, kServedWayland, false, false},
                    DisplayCase{"XcbNobodyServes", "xcb:nomitshm", kNoX, std::nullopt, false, false},
                    DisplayCase{"WaylandWithoutWayland", "wayland;xcb", kNoX, std::nullopt, false, false},
                    DisplayCase{"WaylandChosen", "wayland", std::nullopt, kServedWayland, true, true},
                    DisplayCase{"Offscreen", "offscreen", std::nullopt, std::nullopt, true, false},
                    DisplayCase{"Minimal", "minimal", kNoX, std::nullopt, true, false},
                    DisplayCase{"Eglfs", "eglfs", std::nullopt, std::nullopt, true, true},
                    DisplayCase{"EmptyPlatform", "", std::nullopt, kServedWayland, true, true}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return info.param.label; });

TEST(UsageAlert, ShowsTheUsageTextAsInformation)
{
    // The application the window tests share, as one may already exist in
    // this process.
    corvane::test::EnsureApplication();
    // Static, so they stay valid after the test returns.
    static int argc = 1;
    static char name[] = "corva_frontends_common_tests";
    static char* argv[] = {name, nullptr};

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Queued before ShowUsageAlert blocks, so it runs inside the alert's modal loop: it reads the
    // text and icon, then accepts the alert so the call returns.
    QTimer::singleShot(0, [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(alert, nullptr);
        text = alert->text();
        icon = alert->icon();
        alert->accept();
    });
    corvane::frontend::ShowUsageAlert(argc, argv, "prog --silentupdate -f [--force]");
    EXPECT_EQ(text.toStdString(), "prog --silentupdate -f [--force]");
    EXPECT_EQ(icon, QMessageBox::Information);
}

} // namespace
