// Stop signals reaching the program during an update and during a listing.
#include "Frontends/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace {

using corvane::test::ProgramRun;
using corvane::test::StartedProgram;

const std::string kGoesOn =
    "Interrupted by SIGINT: the update goes on: interrupting it may leave the camera unusable; send the signal "
    "again to stop now";

class ProgramSignals : public corvane::test::EmulatedProgram {
protected:
    // The outdated camera, answering each request after the given time on
    // the camera's clock, so that the test can reach the program while it
    // talks to the camera.
    void SlowCamera(int latencyMs)
    {
        environment["CORVA_EMULATED_CAMERA"] =
            dir.Write("slow.json", R"({"cameras": [{"latencyMs": )" + std::to_string(latencyMs) + "}]}").string();
    }

    static std::size_t At(const std::string& log, const std::string& line)
    {
        const std::size_t at = log.find("[T] " + line + "\n");
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        return at;
    }
};

TEST_F(ProgramSignals, OneInterruptDuringTheTransferLetsTheUpdateFinish)
{
    SlowCamera(100);
    StartedProgram program(Command({"--silentupdate"}), environment);
    program.WaitForOutput("Info: Sending firmware image data ...\n");
    kill(program.Pid(), SIGINT);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Warning: " + kGoesOn + "\n"), std::string::npos) << run.output;
    EXPECT_TRUE(
        run.output.ends_with("Info: Update successful.\nInfo: The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.\n"))
        << run.output;

    const std::string log = LogFile();
    EXPECT_LT(At(log, "Warning: " + kGoesOn), At(log, "Info:    Done sending firmware image data."));
    EXPECT_TRUE(log.ends_with(
        "[T] Info:    Update successful.\n[T] Info:    The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.\n"))
        << log;
    EXPECT_EQ(Camera().firmware, "2.6.5012");
}

TEST_F(ProgramSignals, ASecondInterruptStopsTheProgramWithOne)
{
    SlowCamera(100);
    StartedProgram program(Command({"--silentupdate"}), environment);
    program.WaitForOutput("Info: Sending firmware image data ...\n");
    kill(program.Pid(), SIGINT);
    program.WaitForOutput(kGoesOn);
    kill(program.Pid(), SIGINT);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string stopped = "Interrupted again by SIGINT: stopping now, in the middle of the update. The camera "
                                "may be left unusable; power cycle it and run the update again.";
    // The update worker may still get a line out before the end.
    EXPECT_NE(run.output.find("ERROR: " + stopped + "\n"), std::string::npos) << run.output;
    const std::string log = LogFile();
    EXPECT_NE(log.find("[T] ERROR:   " + stopped + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Update successful."), std::string::npos);
    EXPECT_EQ(log.find("Starting task 'Update video EEPROM'"), std::string::npos);
}

TEST_F(ProgramSignals, ATerminationWhileListingEndsTheProgramAtOnce)
{
    // Slow enough that the listing could not have ended by itself.
    SlowCamera(20000);
    StartedProgram program(Command({"--versioninfo"}), environment);
    program.WaitForOutput(">>>> Corva Firmware Update Tool");
    kill(program.Pid(), SIGTERM);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string stopped = "Interrupted by SIGTERM: stopping now. No update was running.";
    EXPECT_TRUE(run.output.ends_with("Warning: " + stopped + "\n")) << run.output;
    EXPECT_EQ(run.output.find("Tasks:"), std::string::npos) << "the listing was cut short";
    // The line that the signal cut in on may still be written after it.
    EXPECT_NE(LogFile().find("[T] Warning: " + stopped + "\n"), std::string::npos) << LogFile();
    EXPECT_EQ(LogFile().find("Tasks:"), std::string::npos);
}

} // namespace
