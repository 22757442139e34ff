// The --json document of the console face, from the program as a fleet job
// runs it, checked against the schema the bundle ships.
#include "Frontends/common/CameraSurvey.h"
#include "Frontends/common/ProgramFixture.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::test::ProgramRun;
using corvane::test::RunProgram;
using nlohmann::json;

// One case of the parameterized report test: a camera profile, the arguments, and every field the
// document must hold for them.
struct Expected {
    std::string label;
    std::string profile;
    std::vector<std::string> arguments;
    // Checked both as the process's exit status and as outcome.exitStatus.
    int status;
    // The number of entries expected in the document's cameras array.
    std::size_t cameras;
    // The video task as listed; nothing for a task without a camera.
    std::optional<std::string> videoVersion;
    std::optional<std::string> relation;
    bool enabled;
    // The expected outcome.reason. "noCamera" also decides whether the console must say "No camera
    // found."
    std::string reason;
    // An empty optional is expected as an explicit JSON null, not as a missing key.
    std::optional<int> errorCode;
    std::optional<std::string> errorDescription;
    // The left-out reason of the video task and the EEPROM task.
    std::optional<std::string> videoLeftOut = std::nullopt;
    std::optional<std::string> eepromLeftOut = std::nullopt;

    // Makes a failing case print its label instead of raw bytes.
    friend void PrintTo(const Expected& e, std::ostream* out) { *out << e.label; }
};

const std::string kNothingToUpdate = "There is nothing to update: the camera already has this firmware.";

const std::string kVersionsUnreadable =
    "The camera's firmware versions could not be read. Reconnect the camera and try again.";

// The fixture without a parameter, for the tests below; JsonReport adds the Expected case to it.
class JsonDocument : public corvane::test::EmulatedProgram {};

class JsonReport : public JsonDocument, public testing::WithParamInterface<Expected> {};

TEST_P(JsonReport, StandardOutputHoldsOnlyTheDocumentTheSchemaDescribes)
{
    const Expected& expected = GetParam();
    environment["CORVA_EMULATED_CAMERA"] = expected.profile;
    const ProgramRun run = Run(expected.arguments);
    EXPECT_EQ(run.status, expected.status) << run.errors;

    // The document is parsed from the run's standard output; the console lines are looked for in
    // run.errors.
    const json document = Document(run);
    ASSERT_TRUE(document.is_object());
    // The console went to standard error.
    EXPECT_NE(run.errors.find("Info: Tasks:\n"), std::string::npos) << run.errors;
    // Comparing two bools checks both ways: the line appears only when, and whenever, the reason
    // is noCamera.
    EXPECT_EQ(run.errors.find("Info: No camera found.\n") != std::string::npos, expected.reason == "noCamera")
        << run.errors;

    EXPECT_EQ(document.at("outcome").at("exitStatus"), expected.status);
    // The mode follows from the first argument alone: "--versioninfo" gives "versioninfo",
    // anything else "silentupdate".
    EXPECT_EQ(document.at("mode"), expected.arguments.front() == "--versioninfo" ? "versioninfo" : "silentupdate");
    EXPECT_EQ(document.at("cameras").size(), expected.cameras);
    EXPECT_EQ(document.at("logFile"), (dir / "log" / "LogFile.log").string());

    const json& tasks = document.at("tasks");
    // Both tasks, video first and then eeprom, are listed even in the no-camera cases.
    ASSERT_EQ(tasks.size(), 2u);
    const json& video = tasks.at(0);
    EXPECT_EQ(video.at("id"), "video");
    EXPECT_EQ(video.at("name"), "Update video device");
    EXPECT_EQ(tasks.at(1).at("id"), "eeprom");
    EXPECT_EQ(video.at("imageVersion"), "2.6.5012");
    // `at` throws on a missing key, so a null field must still be present in the document.
    EXPECT_EQ(video.at("deviceVersion"), expected.videoVersion ? json(*expected.videoVersion) : json(nullptr));
    EXPECT_EQ(video.at("relation"), expected.relation ? json(*expected.relation) : json(nullptr));
    EXPECT_EQ(video.at("enabled"), expected.enabled);
    EXPECT_EQ(video.at("reason"), expected.videoLeftOut ? json(*expected.videoLeftOut) : json(nullptr));
    EXPECT_EQ(tasks.at(1).at("reason"), expected.eepromLeftOut ? json(*expected.eepromLeftOut) : json(nullptr));
    EXPECT_EQ(video.at("bytesWritten"), nullptr) << "only the EEPROM task counts its bytes";
    EXPECT_EQ(document.at("outcome").at("reason"), expected.reason);
    EXPECT_EQ(document.at("outcome").at("errorCode"), expected.errorCode ? json(*expected.errorCode) : json(nullptr));
    EXPECT_EQ(document.at("outcome").at("errorDescription"),
              expected.errorDescription ? json(*expected.errorDescription) : json(nullptr));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cameras, JsonReport,
    testing::Values(
        Expected{"Outdated", "camera-outdated", {"--silentupdate", "--json"}, 0, 1, "2.5.4660", "targetNewer", true,
                 "updated", std::nullopt, std::nullopt},
        Expected{"OutdatedListing", "camera-outdated", {"--versioninfo", "--json"}, 0, 1, "2.5.4660", "targetNewer",
                 true, "updateAvailable", std::nullopt, std::nullopt},
        Expected{"Current", "camera-current", {"--silentupdate", "--json"}, 2, 1, "2.6.5012", "targetSame", false,
                 "upToDate", 100, kNothingToUpdate},
        Expected{"CurrentListing", "camera-current", {"--versioninfo", "--json"}, 0, 1, "2.6.5012", "targetSame", false,
                 "upToDate", std::nullopt, std::nullopt},
        Expected{"CurrentForced", "camera-current", {"--silentupdate", "--force", "--json"}, 0, 1, "2.6.5012",
                 "targetSame", true, "updated", std::nullopt, std::nullopt},
        Expected{"Missing", "no-camera", {"--silentupdate", "--json"}, 2, 0, std::nullopt, std::nullopt, false,
                 "noCamera", std::nullopt, "No camera found."},
        Expected{"MissingListing", "no-camera", {"--versioninfo", "--json"}, 0, 0, std::nullopt, std::nullopt, false,
                 "noCamera", std::nullopt, "No camera found."},
        Expected{"Failing", "finalize-failed", {"--silentupdate", "--json"}, 1, 1, "2.5.4660", "targetNewer", true,
                 "failed", 127, "The camera could not finish installing the firmware. Keep it connected and try again."},
        Expected{"TwoCameras", "two-cameras", {"--silentupdate", "--json"}, 1, 2, "2.5.4660", "targetNewer", true,
                 "refused", 131,
                 "More than one camera is connected. Leave only the camera to update connected and try again."},
        Expected{"VersionsUnreadable", "stall-at-request", {"--silentupdate", "--json"}, 1, 1, "2.5.4660",
                 "targetNewer", true, "versionsUnreadable", 300, kVersionsUnreadable, std::nullopt,
                 "versionsUnreadable"}),
    [](const testing::TestParamInfo<Expected>& info) { return info.param.label; });
// clang-format on

TEST_F(JsonDocument, TheEepromTaskSaysHowManyBytesItWroteAndFoundInPlace)
{
    environment["CORVA_EMULATED_CAMERA"] = "camera-minor-revision";
    // A listing run writes nothing, so both byte counts are null before the update.
    const json before = Document(Run({"--versioninfo", "--json"})).at("tasks").at(1);
    EXPECT_EQ(before.at("bytesWritten"), nullptr) << "nothing written yet";
    EXPECT_EQ(before.at("bytesAlreadyMatching"), nullptr);

    const ProgramRun run = Run({"--silentupdate", "--json"});
    EXPECT_EQ(run.status, 0) << run.errors;
    const json eeprom = Document(run).at("tasks").at(1);
    EXPECT_EQ(eeprom.at("id"), "eeprom");
    // 16 written plus 368 already matching makes 384 bytes, the same numbers the console line
    // gives.
    EXPECT_EQ(eeprom.at("bytesWritten"), 16);
    EXPECT_EQ(eeprom.at("bytesAlreadyMatching"), 384 - 16);
    EXPECT_NE(run.errors.find("Info: Writing 16 EEPROM bytes; 368 already match the image.\n"), std::string::npos)
        << run.errors;
    // A second listing run reads the emulated camera's state, showing that the write outlived the
    // update run.
    const json after = Document(Run({"--versioninfo", "--json"})).at("tasks").at(1);
    EXPECT_EQ(after.at("deviceVersion"), "1.6");
    EXPECT_EQ(after.at("relation"), "targetSame");
}

TEST_F(JsonDocument, NamesEachCameraFound)
{
    environment["CORVA_EMULATED_CAMERA"] = "two-cameras";
    const ProgramRun run = Run({"--versioninfo", "--json"});
    const json cameras = json::parse(run.output).at("cameras");
    ASSERT_EQ(cameras.size(), 2u);
    // The first camera is compared as a whole object, so any field beyond these six would fail the
    // test.
    EXPECT_EQ(cameras.at(0), json::parse(R"({"productName": "Corva Camera", "serialNumber": "CV0000000001",
        "usbLocation": "1-2", "vendorId": "5c0a", "productId": "0c01", "recoveryMode": false})"));
    EXPECT_EQ(cameras.at(1).at("serialNumber"), "CV0000000002");
    EXPECT_EQ(cameras.at(1).at("usbLocation"), "1-3");

    // A camera in recovery mode keeps its product id but has no product name.
    environment["CORVA_EMULATED_CAMERA"] = "recovery";
    const json recovery = json::parse(Run({"--versioninfo", "--json"}).output).at("cameras").at(0);
    EXPECT_EQ(recovery.at("productId"), "0c7f");
    EXPECT_EQ(recovery.at("recoveryMode"), true);
    EXPECT_EQ(recovery.at("productName"), nullptr);
}

TEST_F(JsonDocument, TheProgramsVersionComesFromTheBundle)
{
    // The banner is built from the document's version and build, and must appear in the log file,
    // so the two sources agree.
    const json program = json::parse(Run({"--versioninfo", "--json"}).output).at("program");
    const std::string banner =
        ">>>> Corva Firmware Update Tool (CLI mode) version:" + program.at("version").get<std::string>() + "(" +
        program.at("build").get<std::string>() + ")";
    EXPECT_NE(LogFile().find(banner), std::string::npos) << LogFile();
}

TEST_F(JsonDocument, TheSchemaRefusesADocumentWithoutItsOutcome)
{
    json document = Document(Run({"--versioninfo", "--json"}));
    // Without outcome, the validator must report it as a required property.
    document.erase("outcome");
    EXPECT_NE(SchemaErrors(document).find("'outcome' is a required property"), std::string::npos);
}

TEST_F(JsonDocument, ASecondUpdaterIsRefusedWithADocument)
{
    // The first updater runs in the background. The wait for "Update started." means it holds the
    // camera while the second one runs.
    corvane::test::StartedProgram first(Command({"--silentupdate"}), environment);
    first.WaitForOutput("Info: Update started.\n");
    const ProgramRun second = Run({"--silentupdate", "--json"});
    EXPECT_EQ(second.status, 1);
    const json document = Document(second);
    EXPECT_EQ(document.at("outcome").at("exitStatus"), 1);
    EXPECT_EQ(document.at("outcome").at("reason"), "anotherUpdater");
    EXPECT_EQ(document.at("outcome").at("errorCode"), 302);
    // The camera is there, but the other updater's: nothing was read from it.
    EXPECT_EQ(document.at("cameras").at(0).at("serialNumber"), nullptr);
    EXPECT_EQ(document.at("tasks").at(0).at("deviceVersion"), nullptr);
    // The refusal leaves the first run undisturbed.
    EXPECT_EQ(first.Finish().status, 0);
}

struct OutputCase {
    std::string label;
    // The shell's redirections of the program's streams.
    std::string redirection;
    std::vector<std::string> arguments;
    // What the one line on standard error could not write, and why.
    std::string error;

    friend void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.label; }
};

class UnwritableOutput : public JsonDocument, public testing::WithParamInterface<OutputCase> {};

TEST_P(UnwritableOutput, IsSaidOnceAndEndsTheRunWithOne)
{
    const OutputCase& c = GetParam();
    // The shell's positional parameters take the command from $0 on. For three elements the script
    // reads `exec "$0" "$1" "$2"` followed by the redirection, and exec makes the exit status the
    // program's own.
    std::vector<std::string> command = Command(c.arguments);
    std::string script = "exec";
    for (std::size_t i = 0; i < command.size(); ++i)
        script += " \"$" + std::to_string(i) + "\"";
    command.insert(command.begin(), {"/bin/sh", "-c", script + " " + c.redirection});
    const ProgramRun run = corvane::test::RunProgram(command, environment);
    EXPECT_EQ(run.status, 1) << run.errors;
    // Once, and last: with --json standard error holds the console before it.
    const std::string line = "ERROR: Unable to write " + c.error + "\n";
    EXPECT_TRUE(run.errors.ends_with(line)) << run.errors;
    // Where the first "ERROR: Unable to write" occurs must be where the last line starts, so the
    // line appears once and nowhere earlier.
    EXPECT_EQ(run.errors.find("ERROR: Unable to write"), run.errors.size() - line.size()) << run.errors;
    // The update was not stopped by the console.
    if (c.arguments.front() == "--silentupdate") {
        // 2.6.5012 is the image's video version, so the update finished although the console could
        // not be written.
        EXPECT_EQ(Camera().firmware, "2.6.5012");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, UnwritableOutput,
    testing::Values(
        OutputCase{"DocumentOnAFullDevice", ">/dev/full", {"--versioninfo", "--json"},
                   "the JSON document to standard output: No space left on device"},
        OutputCase{"DocumentOnAClosedOutput", ">&-", {"--silentupdate", "--json"},
                   "the JSON document to standard output: Bad file descriptor"},
        OutputCase{"ConsoleOnAFullDevice", ">/dev/full", {"--versioninfo"},
                   "console lines to standard output: No space left on device"},
        OutputCase{"ConsoleOnAClosedOutput", ">&-", {"--silentupdate"},
                   "console lines to standard output: Bad file descriptor"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.label; });
// clang-format on

TEST_F(JsonDocument, AClosedStandardErrorDropsTheConsoleAndKeepsTheDocumentWhole)
{
    std::vector<std::string> command = Command({"--silentupdate", "--json"});
    // `2>&-` closes standard error. The three command elements become $0 to $2.
    command.insert(command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$1\" \"$2\" 2>&-"});
    const ProgramRun run = corvane::test::RunProgram(command, environment);
    // The console had nowhere to go: the camera is updated, the run says so
    // and that its console was lost.
    EXPECT_EQ(run.status, 1);
    // Nothing at all reached standard error, yet the document on standard output stays complete.
    EXPECT_EQ(run.errors, "");
    const auto document = Document(run);
    EXPECT_EQ(document.at("outcome").at("reason"), "outputFailed");
    EXPECT_EQ(document.at("outcome").at("errorCode"), 305);
    EXPECT_EQ(Camera().firmware, "2.6.5012");
}

TEST_F(JsonDocument, NamesARelativeLogFolderByItsAbsolutePath)
{
    environment["CORVA_LOG_DIR"] = "relative-log";
    std::vector<std::string> command = Command({"--versioninfo", "--json"});
    // The folder path fills $0 and the program moves to $1. `cd` sets the working directory
    // against which the relative CORVA_LOG_DIR must resolve.
    command.insert(command.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\" \"$3\"", dir.Path().string()});
    const ProgramRun run = corvane::test::RunProgram(command, environment);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Document(run).at("logFile"), (dir / "relative-log" / "LogFile.log").string());
}

TEST(UsbLocationText, NamesTheBusAndThePortPath)
{
    using corvane::fwupdate::clifrontend::UsbLocationText;
    // The cases expect the top byte as the bus in decimal, then one port per nibble up to the
    // first zero nibble. So 0x01420000 gives "1-4.2", and a zero first nibble gives port "0".
    EXPECT_EQ(UsbLocationText(0x01200000), "1-2");
    EXPECT_EQ(UsbLocationText(0x01420000), "1-4.2");
    EXPECT_EQ(UsbLocationText(0x0A234567), "10-2.3.4.5.6.7");
    EXPECT_EQ(UsbLocationText(0x03000000), "3-0");
}

} // namespace
