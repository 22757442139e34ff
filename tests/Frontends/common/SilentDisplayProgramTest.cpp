// The window face on a display that takes the connection and never answers.
#include "Frontends/common/ProgramFixture.h"
#include "support/DisplayPeers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>

namespace {

using corvane::test::ProgramRun;
using corvane::test::SilentDisplay;
using corvane::test::StartedProgram;

// The test compares all of stderr with this text, so every word and the final newline must match.
const std::string kNoDisplay = "No display is available for the window. Use --silentupdate to update the camera, or "
                               "--versioninfo to list its firmware versions, from the console.\n";

struct SilentCase {
    std::string label;
    bool wayland;

    // gtest prints the parameter through this in failure messages.
    friend void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.label; }
};

class SilentDisplayProgram : public corvane::test::EmulatedProgram, public testing::WithParamInterface<SilentCase> {
protected:
    // The base fixture is built first, so dir is ready here. The name of the silent display goes
    // into the variable that display kind is read from, so each started program connects to it.
    SilentDisplayProgram()
        : display(GetParam().wayland ? SilentDisplay::Wayland(dir / "wayland-silent") : SilentDisplay::X())
    {
        environment[GetParam().wayland ? "WAYLAND_DISPLAY" : "DISPLAY"] = display.Name();
    }

    SilentDisplay display;
};

TEST_P(SilentDisplayProgram, EndsWithOneAndSaysThereIsNoDisplay)
{
    StartedProgram window(Command({}), environment);
    // Confirms that the program reached the display before its exit is judged.
    EXPECT_TRUE(display.WaitForClient());
    const ProgramRun run = window.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, kNoDisplay);
}

TEST_P(SilentDisplayProgram, AStopSignalWhileTheDisplayIsTriedEndsTheProgram)
{
    StartedProgram window(Command({}), environment);
    ASSERT_TRUE(display.WaitForClient());
    // The signal arrives while the program still waits on the display that never answers.
    kill(window.Pid(), SIGTERM);
    const ProgramRun run = window.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Interrupted by SIGTERM: stopping now. No update was running."), std::string::npos)
        << run.errors;
    // The no-display text must be absent, which shows that the signal ended the wait.
    EXPECT_EQ(run.errors.find(kNoDisplay), std::string::npos) << run.errors;
}

TEST_P(SilentDisplayProgram, KeepsNoUpdaterOffTheCamera)
{
    StartedProgram window(Command({}), environment);
    ASSERT_TRUE(display.WaitForClient());
    // A console update runs while the window still holds the display. Status 0 and firmware
    // "2.6.5012" show that the waiting window did not stand in its way.
    const ProgramRun update = Run({"--silentupdate"});
    EXPECT_EQ(update.status, 0) << update.output << update.errors;
    EXPECT_EQ(Camera().firmware, "2.6.5012");
    kill(window.Pid(), SIGTERM);
    EXPECT_EQ(window.Finish().status, 1);
}

// The label of each case becomes the test-name suffix, X or Wayland.
INSTANTIATE_TEST_SUITE_P(Displays, SilentDisplayProgram,
                         testing::Values(SilentCase{"X", false}, SilentCase{"Wayland", true}),
                         [](const testing::TestParamInfo<SilentCase>& info) { return info.param.label; });

} // namespace
