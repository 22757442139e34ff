/*
 * Tests the window log folder and log file name helpers. WindowLogDirectory uses XDG_STATE_HOME
 * only when it is an absolute path and otherwise falls back to HOME/.local/state, appending
 * CorvaneDFU. CreateWindowLogDirectory makes missing folders owner-only, leaves existing ones
 * alone, and does not throw when a file blocks the path or the path is empty. WindowLogFilePath
 * builds a bundle_YYYYMMDDatHHMMSS.log name in ASCII digits under any locale.
 */
#include "Frontends/common/WindowLogFile.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using corvane::frontend::CreateWindowLogDirectory;
using corvane::frontend::WindowLogDirectory;
using corvane::frontend::WindowLogFilePath;
using corvane::test::ScopedEnv;
using corvane::test::TempDir;

QString Text(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

fs::perms Permissions(const fs::path& path)
{
    // Masking with perms::all keeps only the nine read, write and execute bits, so set-id and
    // sticky bits do not affect comparisons.
    return fs::status(path).permissions() & fs::perms::all;
}

// An unset stateHome unsets XDG_STATE_HOME, while an empty string sets it empty.
struct StateHomeCase {
    std::string label;
    std::optional<std::string> stateHome;
    std::string expected;

    friend void PrintTo(const StateHomeCase& c, std::ostream* out) { *out << c.label; }
};

class WindowLogFolder : public testing::TestWithParam<StateHomeCase> {};

TEST_P(WindowLogFolder, FollowsTheStateHomeWhenItIsAnAbsolutePath)
{
    const StateHomeCase& c = GetParam();
    ScopedEnv env;
    env.Set("HOME", "/home/ada");
    if (c.stateHome)
        env.Set("XDG_STATE_HOME", *c.stateHome);
    else
        env.Unset("XDG_STATE_HOME");
    EXPECT_EQ(WindowLogDirectory(), QString::fromStdString(c.expected));
}

// A trailing slash does not double the separator; an unset, empty or relative value falls back to
// HOME.
INSTANTIATE_TEST_SUITE_P(Environments, WindowLogFolder,
                         testing::Values(StateHomeCase{"Set", "/var/state/ada", "/var/state/ada/CorvaneDFU"},
                                         StateHomeCase{"TrailingSlash", "/var/state/ada/", "/var/state/ada/CorvaneDFU"},
                                         StateHomeCase{"Unset", std::nullopt, "/home/ada/.local/state/CorvaneDFU"},
                                         StateHomeCase{"Empty", "", "/home/ada/.local/state/CorvaneDFU"},
                                         StateHomeCase{"Relative", "state", "/home/ada/.local/state/CorvaneDFU"}),
                         [](const auto& info) { return info.param.label; });

TEST(WindowLogFolder, IsCreatedPrivateWithItsParents)
{
    TempDir dir;
    fs::create_directory(dir / "state");
    // The existing parent gets mode 0750, so the test can check that it is left as it was.
    fs::permissions(dir / "state", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    CreateWindowLogDirectory(Text(dir / "state" / "a" / "CorvaneDFU"));
    // Every folder the call creates is 0700.
    EXPECT_EQ(Permissions(dir / "state" / "a"), fs::perms::owner_all);
    EXPECT_EQ(Permissions(dir / "state" / "a" / "CorvaneDFU"), fs::perms::owner_all);
    // A folder that was there keeps its mode.
    EXPECT_EQ(Permissions(dir / "state"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    // A second call on an existing folder must succeed and leave it a folder.
    CreateWindowLogDirectory(Text(dir / "state" / "a" / "CorvaneDFU"));
    EXPECT_TRUE(fs::is_directory(dir / "state" / "a" / "CorvaneDFU"));
}

TEST(WindowLogFolder, FailureIsIgnored)
{
    TempDir dir;
    // A regular file stands where a parent folder is needed, so creation cannot succeed.
    const auto blocker = dir.Write("file", "in the way");
    EXPECT_NO_THROW(CreateWindowLogDirectory(Text(blocker / "CorvaneDFU")));
    EXPECT_TRUE(fs::is_regular_file(blocker));
    EXPECT_NO_THROW(CreateWindowLogDirectory(QString()));
}

TEST(WindowLogFileName, CarriesBundleNameDateAndTimeInAsciiDigitsWhateverTheLocale)
{
    // 2026-12-05 at 04:15:00 gives "20261205at041500".
    const QDateTime now(QDate(2026, 12, 5), QTime(4, 15, 0));
    const auto path = [&now] {
        return WindowLogFilePath(QStringLiteral("/logs"), QStringLiteral("corva-fwupdate"), now).toStdString();
    };
    EXPECT_EQ(path(), "/logs/corva-fwupdate_20261205at041500.log");

    const QLocale previous;
    // Formatting in the Egypt Arabic locale uses Arabic-Indic digits, which the name must not pick
    // up.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const std::string underArabic = path();
    // Restored before the check, so the next test runs under the previous default even if the
    // check fails.
    QLocale::setDefault(previous);
    EXPECT_EQ(underArabic, "/logs/corva-fwupdate_20261205at041500.log");
}

} // namespace
