// A camera whose lock cannot be taken, from the whole program.
#include "Frontends/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using corvane::test::ProgramRun;

// Fixture that runs the whole program against an emulated camera in a temporary dir, using Run and
// Camera.
class CameraLockProgram : public corvane::test::EmulatedProgram {};

TEST_F(CameraLockProgram, AnUnusableLockRefusesTheCameraAndTheRunEndsWithOne)
{
    // The lock sits beside the emulated camera's state file. Each case puts something there that
    // is not a usable lock.
    const fs::path lock = dir / "camera-state.json.lock";
    const auto victim = dir.Write("victim", "precious\n");
    // plant creates the obstacle at the lock path, and reason is the text the program must give
    // for it.
    const struct {
        const char* name;
        std::function<void()> plant;
        std::string reason;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(lock); }, "not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
        {"a symbolic link", [&] { fs::create_symlink(victim, lock); }, "a symbolic link"},
    };
    // Taken once before all six runs (three obstacles × two options), and compared only at the
    // end.
    const CameraState before = Camera();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clears whatever the previous case planted. remove_all does not follow symbolic links, so
        // the symlink is removed and victim is not.
        fs::remove_all(lock);
        entry.plant();
        for (const char* option : {"--silentupdate", "--versioninfo"}) {
            const ProgramRun run = Run({option});
            EXPECT_EQ(run.status, 1) << run.output;
            // The same problem text must appear on stdout and stderr.
            const std::string problem = "its lock cannot be taken: " + lock.string() + ": " + entry.reason;
            EXPECT_TRUE(run.output.ends_with("Info: ERROR: Unable to use the camera: " + problem + ".\n"))
                << run.output;
            EXPECT_NE(run.errors.find("The camera with serial number CV0000000001 (emulated) is not used: " + problem +
                                      ". Without its lock a second updater could work on the camera at "
                                      "the same time: nothing was sent to it.\n"),
                      std::string::npos)
                << run.errors;
            // Neither option may go as far as starting an update.
            EXPECT_EQ(run.output.find("Starting update"), std::string::npos) << option;
        }
    }
    EXPECT_EQ(Camera(), before);
    // The symlink pointed at victim, so its content proves nothing was written through the lock.
    EXPECT_EQ(corvane::test::ReadFile(victim.string()), "precious\n");
}

TEST_F(CameraLockProgram, TheDocumentNamesTheUnusableLock)
{
    fs::create_directory(dir / "camera-state.json.lock");
    const ProgramRun run = Run({"--silentupdate", "--json"});
    EXPECT_EQ(run.status, 1) << run.errors;
    const auto document = Document(run);
    // The JSON document gives the refusal its own reason, with errorCode 303.
    EXPECT_EQ(document.at("outcome").at("reason"), "cameraLockUnusable");
    EXPECT_EQ(document.at("outcome").at("errorCode"), 303);
}

} // namespace
