// Whole runs that wait for the camera to come back from its restarts and
// read its versions again before they say how the update went.
#include "Frontends/common/ProgramFixture.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace {

using corvane::test::ProgramRun;
using corvane::test::StartedProgram;
using nlohmann::json;

// Expected on stderr right after "Update successful." and also in the log file with its "[T]
// Info:" prefix.
const std::string kNowCurrent = "The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.";

class CameraReturn : public corvane::test::EmulatedProgram {
protected:
    // A listing of the camera as the state file left it: every task current.
    void ExpectCurrent(const char* what)
    {
        // A separate listing run. It reads only the state file the earlier run left, so it shows
        // what the camera holds afterwards, not what the update reported.
        const ProgramRun listing = Run({"--versioninfo", "--json"});
        EXPECT_EQ(listing.status, 0) << what << "\n" << listing.errors;
        const json document = Document(listing);
        EXPECT_EQ(document.at("outcome").at("reason"), "upToDate") << what;
        for (const auto& task : document.at("tasks"))
            EXPECT_EQ(task.at("relation"), "targetSame") << what << ": " << task.at("id");
        EXPECT_EQ(document.at("cameras").at(0).at("recoveryMode"), false) << what;
    }

    // One entry per task, in the order of the document's tasks array (video, then eeprom). A JSON
    // null becomes the string "null", so expected values stay plain string vectors.
    static std::vector<std::string> Versions(const json& document, const char* field)
    {
        std::vector<std::string> versions;
        for (const auto& task : document.at("tasks"))
            versions.push_back(task.at(field).is_null() ? "null" : task.at(field).get<std::string>());
        return versions;
    }
};

TEST_F(CameraReturn, AnUpdateEndsWithTheVersionsTheCameraReportsOnceBack)
{
    // Also a camera that is gone for 20 seconds after each restart: the
    // EEPROM task waits for it.
    for (const char* profile : {"camera-outdated", "slow-restart"}) {
        environment["CORVA_EMULATED_CAMERA"] = profile;
        // Removing the state file makes each profile start from its own camera state instead of
        // the previous profile's result.
        std::filesystem::remove(dir / "camera-state.json");
        const ProgramRun run = Run({"--silentupdate", "--json"});
        EXPECT_EQ(run.status, 0) << profile << "\n" << run.errors;
        EXPECT_NE(run.errors.find("Info: Update successful.\nInfo: " + kNowCurrent + "\n"), std::string::npos)
            << profile << "\n"
            << run.errors;
        const json document = Document(run);
        EXPECT_EQ(document.at("outcome").at("reason"), "updated") << profile;
        EXPECT_EQ(document.at("outcome").at("verified"), true) << profile;
        EXPECT_EQ(Versions(document, "verifiedVersion"), (std::vector<std::string>{"2.6.5012", "1.6"})) << profile;
        // A single pass writes both tasks, and its versionsAfter are the versions read once the
        // camera is back.
        EXPECT_EQ(document.at("passes"), json::parse(R"([{"tasks": ["video", "eeprom"],
            "versionsAfter": {"video": "2.6.5012", "eeprom": "1.6"}}])"))
            << profile;
        EXPECT_NE(LogFile().find("[T] Info:    " + kNowCurrent + "\n"), std::string::npos) << profile;
        ExpectCurrent(profile);
    }
}

TEST_F(CameraReturn, ACameraThatIsNotBackOrBackWithItsOldVersionFailsWithItsOwnReason)
{
    // Each failing profile brings its own reason, error code, stderr line and the verified
    // versions the document must hold.
    struct Case {
        const char* profile;
        const char* reason;
        int errorCode;
        std::string line;
        std::vector<std::string> verified;
    };
    for (const Case& c : {
             Case{"stays-gone-after-reboot",
                  "cameraNotBack",
                  229,
                  "ERROR: The camera did not come back within 90 seconds of its restart. Unplug it, plug it in again "
                  "and check its versions.\n",
                  {"null", "null"}},
             Case{"boots-old-firmware",
                  "notVerified",
                  227,
                  "ERROR: Update failed.\nERROR: The camera now reports VIDEO 2.5.4660 and EEPROM 1.6, not VIDEO "
                  "2.6.5012 as written.\n",
                  {"2.5.4660", "1.6"}},
         }) {
        environment["CORVA_EMULATED_CAMERA"] = c.profile;
        std::filesystem::remove(dir / "camera-state.json");
        const ProgramRun run = Run({"--silentupdate", "--json"});
        // Both failures end with status 1 and never print "Update successful.".
        EXPECT_EQ(run.status, 1) << c.profile << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.line), std::string::npos) << c.profile << "\n" << run.errors;
        EXPECT_EQ(run.errors.find("Update successful."), std::string::npos) << c.profile;
        const json document = Document(run);
        EXPECT_EQ(document.at("outcome").at("reason"), c.reason) << c.profile;
        EXPECT_EQ(document.at("outcome").at("errorCode"), c.errorCode) << c.profile;
        EXPECT_EQ(document.at("outcome").at("verified"), false) << c.profile;
        EXPECT_FALSE(document.at("outcome").at("errorDescription").is_null()) << c.profile;
        // A camera that never came back has no verified version, so both entries are "null".
        EXPECT_EQ(Versions(document, "verifiedVersion"), c.verified) << c.profile;
    }
}

TEST_F(CameraReturn, OneRunTakesACameraInRecoveryToCurrent)
{
    // Also one whose EEPROM version bytes already equal the image's: a camera
    // in recovery is always written.
    for (const char* profile : {"recovery", "recovery-current-version"}) {
        environment["CORVA_EMULATED_CAMERA"] = profile;
        std::filesystem::remove(dir / "camera-state.json");
        // Listing first: a camera in recovery must be offered an update, with the eeprom task
        // (index 1) enabled.
        const ProgramRun listing = Run({"--versioninfo", "--json"});
        const json before = Document(listing);
        EXPECT_EQ(before.at("outcome").at("reason"), "updateAvailable") << profile << "\n" << listing.errors;
        EXPECT_EQ(before.at("tasks").at(1).at("enabled"), true) << profile;

        const ProgramRun run = Run({"--silentupdate", "--json"});
        EXPECT_EQ(run.status, 0) << profile << "\n" << run.errors;
        EXPECT_NE(run.errors.find("Info: " + kNowCurrent + "\n"), std::string::npos) << profile << "\n" << run.errors;
        const json document = Document(run);
        EXPECT_EQ(document.at("outcome").at("reason"), "updated") << profile;
        // Two passes: eeprom alone, which leaves video at 2.5.4660, and then video. Each pass has
        // its own versionsAfter.
        EXPECT_EQ(document.at("passes"), json::parse(R"([
            {"tasks": ["eeprom"], "versionsAfter": {"video": "2.5.4660", "eeprom": "1.6"}},
            {"tasks": ["video"], "versionsAfter": {"video": "2.6.5012", "eeprom": "1.6"}}])"))
            << profile;
        // In recovery the video task reports no device version.
        EXPECT_EQ(Versions(document, "deviceVersion")[0], "null") << profile;
        EXPECT_EQ(Versions(document, "verifiedVersion"), (std::vector<std::string>{"2.6.5012", "1.6"})) << profile;
        ExpectCurrent(profile);
    }
}

TEST_F(CameraReturn, ARunKilledWhileWaitingForTheCameraIsFinishedByAPlainRerun)
{
    environment["CORVA_EMULATED_CAMERA"] = "slow-restart";
    // Real time slow enough that the wait is seen.
    environment["CORVA_TIME_SCALE"] = "10";
    {
        StartedProgram update(Command({"--silentupdate"}), environment);
        update.WaitForOutput("Info: Verifying the update: waiting for the camera to come back ...\n");
        // SIGKILL gives the program no chance to clean up. Finish reports a killed run as status
        // -1.
        kill(update.Pid(), SIGKILL);
        EXPECT_EQ(update.Finish().status, -1);
    }
    environment["CORVA_TIME_SCALE"] = "50";
    const ProgramRun rerun = Run({"--silentupdate"});
    // The rerun may end with 0 or 2. The listing after it is what proves the camera is current.
    EXPECT_TRUE(rerun.status == 0 || rerun.status == 2) << rerun.output;
    ExpectCurrent("after the rerun");
}

} // namespace
