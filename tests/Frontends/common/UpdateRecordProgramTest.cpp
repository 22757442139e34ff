// What an update leaves for administrators: an entry in the system journal
// and a record in the machine's history that --history prints.
#include "Frontends/common/ProgramFixture.h"
#include "support/JournalStandIn.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace corvane::test {
namespace {

using testing::HasSubstr;

// Runs the emulated program as a separate process; its journal entries and history records stay on
// the machine between runs of one test.
class UpdateRecords : public EmulatedProgram {
protected:
    // The entry that sums the run up, among the console's lines.
    static const JournalEntry* Outcome(const JournalCapture& capture)
    {
        // Scans the entries in order and returns the first that has an outcome field. It returns
        // null when no entry has one, which the test asserts before dereferencing.
        for (const JournalEntry& entry : capture.entries) {
            if (entry.contains("CORVA_OUTCOME"))
                return &entry;
        }
        return nullptr;
    }
};

TEST_F(UpdateRecords, AnUpdateIsInTheJournalAndTheHistory)
{
    // The run happens inside the capture. The capture reports the lambda's exit status and whether
    // a private journal could be set up; without one the test is skipped.
    const JournalCapture capture = CaptureJournal([this] { return Run({"--silentupdate"}).status; });
    if (!capture.available)
        GTEST_SKIP() << "no mount namespace on this machine";
    ASSERT_EQ(capture.status, 0);
    const JournalEntry* outcome = Outcome(capture);
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->at("SYSLOG_IDENTIFIER"), "corva-fwupdate");
    EXPECT_EQ(outcome->at("CORVA_OUTCOME"), "updated");
    EXPECT_EQ(outcome->at("CORVA_EXIT_STATUS"), "0");
    // Versions are written as space-separated NAME=version pairs, video first, then EEPROM.
    EXPECT_EQ(outcome->at("CORVA_VERSIONS_BEFORE"), "VIDEO=2.5.4660 EEPROM=1.5");
    EXPECT_EQ(outcome->at("CORVA_VERSIONS_AFTER"), "VIDEO=2.6.5012 EEPROM=1.6");
    EXPECT_FALSE(outcome->at("CORVA_CAMERA_SERIAL").empty());
    EXPECT_TRUE(outcome->at("CORVA_CAMERA_PLACE").starts_with("usb-"));
    EXPECT_EQ(outcome->at("CORVA_STARTED_FROM"), "console");
    // The console's lines, under the same name.
    EXPECT_TRUE(std::any_of(capture.entries.begin(), capture.entries.end(), [](const JournalEntry& entry) {
        // Ordinary console lines go to the journal under the same identifier as the outcome entry.
        return entry.at("SYSLOG_IDENTIFIER") == "corva-fwupdate" && entry.at("MESSAGE") == "Update successful.";
    }));

    // History reads the record left by the run above. The text form prints the outcome with its
    // exit status in parentheses, then each task as "NAME old -> new", separated by commas.
    const ProgramRun history = Run({"--history"});
    EXPECT_EQ(history.status, 0);
    EXPECT_THAT(history.output, HasSubstr("  updated (0)  camera "));
    EXPECT_THAT(history.output, HasSubstr("VIDEO 2.5.4660 -> 2.6.5012, EEPROM 1.5 -> 1.6\n  by "));
    // The JSON form holds exactly one record because only one update ran; its first task is the
    // video firmware.
    const auto document = nlohmann::json::parse(Run({"--history", "--json"}).output);
    ASSERT_EQ(document.at("records").size(), 1u);
    EXPECT_EQ(document["records"][0]["outcome"], "updated");
    EXPECT_EQ(document["records"][0]["tasks"][0]["after"], "2.6.5012");
}

// Three runs leave three records: a failed update, a run refused because another updater was busy,
// and the busy updater's own success.
TEST_F(UpdateRecords, AFailureAndARefusedSecondUpdaterAreKeptWhole)
{
    environment["CORVA_EMULATED_CAMERA"] = "finalize-failed";
    const ProgramRun failed = Run({"--silentupdate"});
    EXPECT_EQ(failed.status, 1);

    environment["CORVA_EMULATED_CAMERA"] = "camera-outdated";
    // Waiting for the start line guarantees the first update is under way before the second
    // launches, so the second is refused with status 1.
    StartedProgram first(Command({"--silentupdate"}), environment);
    first.WaitForOutput("Info: Update started.\n");
    const ProgramRun second = Run({"--silentupdate"});
    EXPECT_EQ(second.status, 1) << second.output;
    // The first run finishes after the refused one, and its record comes after the refused run's
    // record.
    EXPECT_EQ(first.Finish().status, 0);

    const auto document = nlohmann::json::parse(Run({"--history", "--json"}).output);
    std::vector<std::string> outcomes;
    for (const auto& record : document.at("records"))
        outcomes.push_back(record.at("outcome"));
    EXPECT_THAT(outcomes, testing::ElementsAre("failed", "anotherUpdater", "updated"));
}

// A version listing changes nothing on the camera and leaves no record, so the history reports
// none.
TEST_F(UpdateRecords, AListingIsNotKept)
{
    EXPECT_EQ(Run({"--versioninfo"}).status, 0);
    const ProgramRun history = Run({"--history"});
    EXPECT_EQ(history.status, 0);
    EXPECT_THAT(history.output, HasSubstr("No update has been recorded on this machine"));
}

} // namespace
} // namespace corvane::test
