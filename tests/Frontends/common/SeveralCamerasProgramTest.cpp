// The console face on a machine with several cameras: one chosen with
// --camera, or every one with --all-cameras, from the program as a fleet job
// runs it.
#include "Frontends/common/ProgramFixture.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

using corvane::test::ProgramRun;
using nlohmann::json;

// Runs the program against emulated profiles with several cameras, reading the JSON document that
// each --json run produces.
class SeveralCameras : public corvane::test::EmulatedProgram {
protected:
    // The video task's version on each camera, by serial number, as a run
    // on every camera lists them.
    std::map<std::string, std::string> VideoVersions()
    {
        // Lists every camera. The first task of each is the video task, and its device version is
        // kept under the camera's serial number.
        const ProgramRun run = Run({"--versioninfo", "--all-cameras", "--json"});
        EXPECT_EQ(run.status, 0) << run.errors;
        const json document = Document(run);
        std::map<std::string, std::string> versions;
        for (const json& camera : document.at("cameras"))
            versions[camera.at("serialNumber")] = camera.at("tasks").at(0).at("deviceVersion");
        return versions;
    }

    // The profile of three cameras with `faults` on the second.
    void ThreeCamerasSecondWith(const std::string& faults)
    {
        // Writes a profile file and inserts `faults` as raw JSON into the second camera, which
        // sits at place usb-1-3. CORVA_EMULATED_CAMERA accepts this file's path as well as a
        // profile name.
        const auto path = dir.Write("three.json", R"({"cameras": [
            {"serialNumber": "CV0000000001", "ports": [2]},
            {"serialNumber": "CV0000000002", "ports": [3], "faults": )" +
                                                      faults + R"(},
            {"serialNumber": "CV0000000003", "ports": [4, 1]}]})");
        environment["CORVA_EMULATED_CAMERA"] = path.string();
    }
};

// The video task's version before an update and after one.
const std::string kOld = "2.5.4660";
const std::string kNew = "2.6.5012";

TEST_F(SeveralCameras, TheChosenCameraIsUpdatedByPlaceOrBySerialNumber)
{
    environment["CORVA_EMULATED_CAMERA"] = "two-cameras";
    // Chooses the second camera by its place. In a --json run, the progress lines are checked on
    // standard error.
    const ProgramRun byPlace = Run({"--silentupdate", "--camera", "usb-1-3", "--json"});
    EXPECT_EQ(byPlace.status, 0) << byPlace.errors;
    EXPECT_NE(byPlace.errors.find("Info: Camera usb-1-3 chosen.\n"), std::string::npos) << byPlace.errors;
    const json document = Document(byPlace);
    // A run on a single chosen camera writes format 1; a run on every camera writes format 2.
    EXPECT_EQ(document.at("format"), 1);
    ASSERT_EQ(document.at("cameras").size(), 1u) << "the chosen camera alone";
    EXPECT_EQ(document.at("cameras").at(0).at("serialNumber"), "CV0000000002");
    EXPECT_EQ(document.at("outcome").at("reason"), "updated");
    // Only the chosen camera changed.
    EXPECT_EQ(VideoVersions(), (std::map<std::string, std::string>{{"CV0000000001", kOld}, {"CV0000000002", kNew}}));

    // The place as the document writes it, and a serial number.
    const ProgramRun listing = Run({"--versioninfo", "--camera", "1-2"});
    EXPECT_EQ(listing.status, 0) << listing.output;
    EXPECT_NE(listing.output.find("Device: Corva Camera\tVersion: " + kOld), std::string::npos) << listing.output;
    // The same choice made by serial number updates the other camera, so both now carry the new
    // version.
    EXPECT_EQ(Run({"--silentupdate", "--camera", "CV0000000001"}).status, 0);
    EXPECT_EQ(VideoVersions(), (std::map<std::string, std::string>{{"CV0000000001", kNew}, {"CV0000000002", kNew}}));
}

TEST_F(SeveralCameras, AnUnknownCameraEndsWithOneNamingTheCameras)
{
    environment["CORVA_EMULATED_CAMERA"] = "two-cameras";
    // Listing and updating both refuse an unknown place the same way, naming every attached
    // camera, with reason unknownCamera and error code 307.
    for (const char* mode : {"--versioninfo", "--silentupdate"}) {
        SCOPED_TRACE(mode);
        const ProgramRun run = Run({mode, "--camera", "usb-9-9", "--json"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("Info: ERROR: No camera usb-9-9 is attached; the cameras are: usb-1-2 (serial "
                                  "number CV0000000001), usb-1-3 (serial number CV0000000002).\n"),
                  std::string::npos)
            << run.errors;
        const json outcome = Document(run).at("outcome");
        EXPECT_EQ(outcome.at("reason"), "unknownCamera");
        EXPECT_EQ(outcome.at("errorCode"), 307);
    }
    // Neither run touched either camera.
    EXPECT_EQ(VideoVersions(), (std::map<std::string, std::string>{{"CV0000000001", kOld}, {"CV0000000002", kOld}}));
}

TEST_F(SeveralCameras, EveryCameraIsUpdatedSideBySide)
{
    environment["CORVA_EMULATED_CAMERA"] = "three-cameras";
    const ProgramRun run = Run({"--silentupdate", "--all-cameras", "--json"});
    EXPECT_EQ(run.status, 0) << run.errors;
    const json document = Document(run);
    EXPECT_EQ(document.at("format"), 2);
    EXPECT_EQ(document.at("outcome").at("reason"), "updated");
    EXPECT_EQ(document.at("outcome").at("verified"), true);
    ASSERT_EQ(document.at("cameras").size(), 3u);
    for (const json& camera : document.at("cameras")) {
        EXPECT_EQ(camera.at("outcome").at("reason"), "updated") << camera;
        EXPECT_EQ(camera.at("tasks").at(0).at("verifiedVersion"), kNew) << camera;
    }
    // Each camera's lines carry its place, and one camera's update is under
    // way before another's has ended.
    for (const std::string place : {"usb-1-2", "usb-1-3", "usb-1-4.1"}) {
        // Each camera's own lines start with its place, while the closing summary puts the place
        // after the level.
        EXPECT_NE(run.errors.find(place + ": Info: Update started.\n"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("Info: " + place + ": updated.\n"), std::string::npos) << run.errors;
    }
    // The last camera to start must have started before the first one finished. This shows that
    // every update was under way at the same time.
    const auto firstEnd = run.errors.find(": Info: Update successful.\n");
    const auto lastStart = run.errors.rfind(": Info: Update started.\n");
    EXPECT_LT(lastStart, firstEnd) << run.errors;
    // The log entries carry the place as well.
    EXPECT_NE(LogFile().find("usb-1-4.1: Update successful."), std::string::npos) << LogFile();

    EXPECT_EQ(VideoVersions(), (std::map<std::string, std::string>{
                                   {"CV0000000001", kNew}, {"CV0000000002", kNew}, {"CV0000000003", kNew}}));
    const ProgramRun again = Run({"--silentupdate", "--all-cameras", "--json"});
    // With every camera current, the second run has nothing to do and exits with status 2.
    EXPECT_EQ(again.status, 2) << "nothing left to do";
    EXPECT_EQ(Document(again).at("outcome").at("reason"), "upToDate");
}

TEST_F(SeveralCameras, OneCameraFailingLeavesTheOthersUpdated)
{
    // The second camera's update fails. The run's outcome takes that camera's reason and code,
    // while the first and third cameras are still updated.
    ThreeCamerasSecondWith(R"({"finalize": "failed"})");
    const ProgramRun run = Run({"--silentupdate", "--all-cameras", "--json"});
    EXPECT_EQ(run.status, 1) << run.errors;
    const json document = Document(run);
    EXPECT_EQ(document.at("outcome").at("reason"), "failed");
    EXPECT_EQ(document.at("outcome").at("errorCode"), 127);
    const json& cameras = document.at("cameras");
    EXPECT_EQ(cameras.at(0).at("outcome").at("reason"), "updated");
    EXPECT_EQ(cameras.at(1).at("outcome").at("reason"), "failed");
    EXPECT_EQ(cameras.at(1).at("outcome").at("errorCode"), 127);
    EXPECT_EQ(cameras.at(2).at("outcome").at("reason"), "updated");
    EXPECT_NE(run.errors.find("ERROR: usb-1-3: failed (error 127).\n"), std::string::npos) << run.errors;
    const auto versions = VideoVersions();
    EXPECT_EQ(versions.at("CV0000000001"), kNew);
    EXPECT_EQ(versions.at("CV0000000003"), kNew);
}

TEST_F(SeveralCameras, ABareUpdateRefusesWhicheverCameraAnswersFirstAndEveryCameraTreatsThemAll)
{
    // Without --all-cameras, two cameras end with error code 131, whether or not the first camera
    // is already current.
    for (const char* profile : {"two-cameras", "two-cameras-first-current"}) {
        SCOPED_TRACE(profile);
        environment["CORVA_EMULATED_CAMERA"] = profile;
        const ProgramRun bare = Run({"--silentupdate", "--json"});
        EXPECT_EQ(bare.status, 1) << bare.errors;
        EXPECT_EQ(Document(bare).at("outcome").at("errorCode"), 131);
    }
    // This uses the last profile from the loop. Its first camera is already current and is
    // reported upToDate; the second is updated.
    const ProgramRun all = Run({"--silentupdate", "--all-cameras", "--json"});
    EXPECT_EQ(all.status, 0) << all.errors;
    const json document = Document(all);
    const json& cameras = document.at("cameras");
    EXPECT_EQ(cameras.at(0).at("outcome").at("reason"), "upToDate");
    EXPECT_EQ(cameras.at(1).at("outcome").at("reason"), "updated");
    EXPECT_EQ(VideoVersions(), (std::map<std::string, std::string>{{"CV0000000001", kNew}, {"CV0000000002", kNew}}));
}

TEST_F(SeveralCameras, EveryCameraOfNoneIsNothingToDo)
{
    // With no camera attached, both modes report noCamera with status 2 and print "No camera
    // found." on standard error.
    environment["CORVA_EMULATED_CAMERA"] = "no-camera";
    for (const char* mode : {"--versioninfo", "--silentupdate"}) {
        const ProgramRun run = Run({mode, "--all-cameras", "--json"});
        EXPECT_EQ(run.status, 2) << mode;
        EXPECT_EQ(Document(run).at("outcome").at("reason"), "noCamera");
        EXPECT_NE(run.errors.find("Info: No camera found.\n"), std::string::npos) << run.errors;
    }
}

} // namespace
