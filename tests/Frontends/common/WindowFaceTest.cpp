#include "Frontends/common/WindowFace.h"

#include "Frontends/common/WindowFixture.h"
#include "support/ScopedEnv.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using corvane::frontend::HasUsableDisplay;

struct DisplayCase {
    std::string label;
    std::optional<std::string> platform;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    bool usable;

    friend void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.label; }
};

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsUsableWhenTheChosenPlatformHasWhatItNeeds)
{
    const DisplayCase& c = GetParam();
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
    EXPECT_EQ(HasUsableDisplay(), c.usable);
}

INSTANTIATE_TEST_SUITE_P(Environments, Display,
                         testing::Values(DisplayCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, false},
                                         DisplayCase{"EmptyNames", std::nullopt, "", "", false},
                                         DisplayCase{"X", std::nullopt, ":0", std::nullopt, true},
                                         DisplayCase{"Wayland", std::nullopt, std::nullopt, "wayland-0", true},
                                         DisplayCase{"XcbWithoutX", "xcb", std::nullopt, "wayland-0", false},
                                         DisplayCase{"XcbWithOptions", "xcb:nomitshm", ":1", std::nullopt, true},
                                         DisplayCase{"WaylandWithoutWayland", "wayland;xcb", ":0", std::nullopt, false},
                                         DisplayCase{"Offscreen", "offscreen", std::nullopt, std::nullopt, true},
                                         DisplayCase{"EmptyPlatform", "", ":0", std::nullopt, true}),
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
