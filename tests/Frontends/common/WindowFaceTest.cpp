#include "Frontends/common/WindowFace.h"

#include "Frontends/common/WindowFixture.h"
#include "platform/files/FileDescriptor.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using corvane::frontend::HasUsableDisplay;
using corvane::frontend::HasVisibleDisplay;

// Displays nobody serves here: no X server and no compositor run in tests.
const std::string kNoX = ":9347";
const std::string kNoWayland = "wayland-9347";
// A socket that takes connections, in the runtime folder of the test.
const std::string kServedWayland = "wayland-served";

struct DisplayCase {
    std::string label;
    std::optional<std::string> platform;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    bool usable;
    bool visible;

    friend void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.label; }
};

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsUsableWhenTheChosenPlatformHasADisplayThatAnswers)
{
    const DisplayCase& c = GetParam();
    corvane::test::TempDir runtime;
    const corvane::platform::FileDescriptor compositor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime / kServedWayland).string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(compositor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(compositor.get(), 4), 0);

    corvane::test::ScopedEnv env;
    const auto set = [&env](const char* name, const std::optional<std::string>& value) {
        if (value)
            env.Set(name, *value);
        else
            env.Unset(name);
    };
    set("QT_QPA_PLATFORM", c.platform);
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    env.Unset("WAYLAND_SOCKET");
    env.Set("XDG_RUNTIME_DIR", runtime.Path().string());
    EXPECT_EQ(HasUsableDisplay(), c.usable);
    EXPECT_EQ(HasVisibleDisplay(), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Display,
    testing::Values(DisplayCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, false, false},
                    DisplayCase{"EmptyNames", std::nullopt, "", "", false, false},
                    DisplayCase{"XNobodyServes", std::nullopt, kNoX, std::nullopt, false, false},
                    DisplayCase{"Wayland", std::nullopt, std::nullopt, kServedWayland, true, true},
                    DisplayCase{"WaylandNobodyServes", std::nullopt, std::nullopt, kNoWayland, false, false},
                    DisplayCase{"EitherAnswering", std::nullopt, kNoX, kServedWayland, true, true},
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
    static int argc = 1;
    static char name[] = "corva_frontends_common_tests";
    static char* argv[] = {name, nullptr};

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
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
