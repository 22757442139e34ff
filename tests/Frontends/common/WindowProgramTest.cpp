// The program without a command-line face option opens the window face.
#include "support/ChildProcess.h"
#include "support/LogText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// The window on the emulated, outdated camera, drawn off screen, with a
// private camera state and log folder.
class WindowProgram : public testing::Test {
protected:
    WindowProgram()
    {
        env.Set("QT_QPA_PLATFORM", "offscreen");
        env.Set("CORVA_USB_BACKEND", "emulated");
        env.Set("CORVA_EMULATED_CAMERA", "camera-outdated");
        env.Set("CORVA_EMULATED_STATE", (dir / "camera-state.json").string());
        env.Set("XDG_STATE_HOME", (dir / "state").string());
        env.Set("CORVA_POWER_SUPPLY_DIR", (dir / "no-power-supplies").string());
    }

    static std::vector<std::string> Command(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{CORVA_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

    const TempDir dir;
    ScopedEnv env;
};

TEST_F(WindowProgram, WithoutOptionsOpensTheWindowAndItsLog)
{
    ChildProcess program(Command({}));
    // The window's model names the tasks it set up.
    EXPECT_EQ(program.ReadLine(), "video");
    EXPECT_EQ(program.ReadLine(), "eeprom");

    const fs::path logDirectory = dir / "state" / "CorvaneDFU";
    ASSERT_TRUE(fs::is_directory(logDirectory));
    EXPECT_EQ(fs::status(logDirectory).permissions() & fs::perms::all, fs::perms::owner_all);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(logDirectory))
        logs.push_back(entry.path().filename().string());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].starts_with("corva-fwupdate_")) << logs[0];
    EXPECT_TRUE(logs[0].ends_with(".log")) << logs[0];

    // A stop signal with no update running quits at once, without the
    // upload, with a line in the run's log.
    const int status = program.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(ReadFile((logDirectory / logs[0]).string()),
                testing::HasSubstr("Interrupted by SIGTERM: stopping now. No update was running."));
}

struct WindowCommandLineCase {
    std::string label;
    std::vector<std::string> arguments;
    // A command line that does not parse prints the syntax summary first.
    bool syntax;

    friend void PrintTo(const WindowCommandLineCase& c, std::ostream* out) { *out << c.label; }
};

class WindowCommandLine : public WindowProgram, public testing::WithParamInterface<WindowCommandLineCase> {};

TEST_P(WindowCommandLine, ReachesTheWindowFace)
{
    ChildProcess program(Command(GetParam().arguments));
    if (GetParam().syntax) {
        EXPECT_TRUE(program.ReadLine().ends_with(" [-fsh] [--silentupdate] [--versioninfo] [--json] [--history] "
                                                 "[--version] [--camera=PLACE|serial] [--all-cameras]"));
    }
    EXPECT_EQ(program.ReadLine(), "video");
    EXPECT_EQ(program.ReadLine(), "eeprom");
    program.Stop();
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WindowCommandLine,
                         testing::Values(WindowCommandLineCase{"ForceAlone", {"--force"}, false},
                                         WindowCommandLineCase{"StressAlone", {"-s"}, false},
                                         WindowCommandLineCase{"ShortVersionInfo", {"-v"}, true},
                                         WindowCommandLineCase{"ForceTwice", {"-f", "-f"}, true},
                                         WindowCommandLineCase{"HelpWithAnUnknownOption", {"-h", "-x"}, true}),
                         [](const testing::TestParamInfo<WindowCommandLineCase>& info) { return info.param.label; });

} // namespace
} // namespace corvane::test
