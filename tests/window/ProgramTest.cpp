// The program without a command-line option opens the window face.
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

TEST(Program, WithoutOptionsOpensTheWindowAndItsLog)
{
    const TempDir dir;
    ScopedEnv env;
    // Runs headless with the emulated USB backend and an outdated camera, keeping the state file,
    // the log directory and the power-supply lookup inside the temporary directory.
    env.Set("QT_QPA_PLATFORM", "offscreen");
    env.Set("CORVA_USB_BACKEND", "emulated");
    env.Set("CORVA_EMULATED_CAMERA", "camera-outdated");
    env.Set("CORVA_EMULATED_STATE", (dir / "camera-state.json").string());
    env.Set("XDG_STATE_HOME", (dir / "state").string());
    env.Set("CORVA_POWER_SUPPLY_DIR", (dir / "no-power-supplies").string());

    // CORVA_PROGRAM is started with no arguments, and its first two stdout lines are checked.
    ChildProcess program({CORVA_PROGRAM});
    // The window's model names the tasks it set up.
    EXPECT_EQ(program.ReadLine(), "video");
    EXPECT_EQ(program.ReadLine(), "eeprom");

    const fs::path logDirectory = dir / "state" / "CorvaneDFU";
    ASSERT_TRUE(fs::is_directory(logDirectory));
    // The log directory must be private to its owner: read, write and execute for the owner, and
    // no group or other bits.
    EXPECT_EQ(fs::status(logDirectory).permissions() & fs::perms::all, fs::perms::owner_all);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(logDirectory))
        logs.push_back(entry.path().filename().string());
    // Exactly one log per run, named corva-fwupdate_ followed by anything and ending in .log.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].starts_with("corva-fwupdate_")) << logs[0];
    EXPECT_TRUE(logs[0].ends_with(".log")) << logs[0];
    program.Stop();
}

} // namespace
} // namespace corvane::test
