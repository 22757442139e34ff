// Two updaters at once on one emulated camera.
#include "Frontends/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvane::test::ProgramRun;
using corvane::test::StartedProgram;

class ProgramConcurrency : public corvane::test::EmulatedProgram {};

TEST_F(ProgramConcurrency, ASecondUpdaterIsRefusedAndTheFirstGoesOn)
{
    // The first run must succeed before the test starts; Camera() then reads the profile, or the
    // state file if one already exists.
    ASSERT_EQ(Run({"--versioninfo"}).status, 0);
    const CameraState before = Camera();
    StartedProgram first(Command({"--silentupdate"}), environment);
    // Waits until the first run reports that its update has started, so the camera is already in
    // use when the second run starts.
    first.WaitForOutput("Info: Update started.\n");

    const ProgramRun second = Run({"--silentupdate"});
    EXPECT_EQ(second.status, 1) << second.output;
    // The refusal names the camera's serial number and the first run's process id; it must appear
    // both on standard output, after "ERROR: ", and on standard error.
    const std::string refusal = "The camera with serial number CV0000000001 (emulated) is in use by another updater "
                                "(process " +
                                std::to_string(first.Pid()) + ").";
    EXPECT_NE(second.output.find("ERROR: " + refusal), std::string::npos) << second.output;
    EXPECT_NE(second.errors.find(refusal), std::string::npos) << second.errors;
    // The refused run lists no device and never reaches "Starting update".
    EXPECT_NE(second.output.find("Info:     Device: (none)\n"), std::string::npos);
    EXPECT_TRUE(second.output.ends_with("Info: ERROR: Unable to use the camera: another updater is using it.\n"))
        << second.output;
    EXPECT_EQ(second.output.find("Starting update"), std::string::npos);

    const ProgramRun run = first.Finish();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(
        run.output.ends_with("Info: Update successful.\nInfo: The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.\n"))
        << run.output;
    const CameraState after = Camera();
    EXPECT_EQ(after.firmware, "2.6.5012");
    // The EEPROM contents must differ from the ones read before the update.
    EXPECT_NE(after.eeprom, before.eeprom);

    // With the first one gone, the camera is free again.
    const ProgramRun listing = Run({"--versioninfo"});
    // Once the first run has exited, a listing succeeds and prints nothing on standard error.
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.errors, "");
}

} // namespace
