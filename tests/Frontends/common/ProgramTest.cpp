// The corva-fwupdate program as a fleet job runs it (see EmulatedProgram).
#include "Frontends/common/ProgramFixture.h"
#include "platform/bundle/Bundle.h"
#include "support/LogText.h"
#include "support/PowerSupplies.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::MaskTimestamps;
using corvane::test::ProgramRun;
using corvane::test::ReadFile;

// The option parser's syntax line. It starts with a space and ends with a line break. It is the
// whole standard output of the window command lines that the parser rejects, and the first line of
// the help text.
const std::string kSyntax = " [-fsh] [--silentupdate] [--versioninfo] [--json] [--history] [--version] "
                            "[--camera=PLACE|serial] [--all-cameras]\n";
// What the program writes to standard error when a command line would open the window but no
// display is available. Each WindowPath case expects exactly this.
const std::string kNoDisplay = "No display is available for the window. Use --silentupdate to update the camera, or "
                               "--versioninfo to list its firmware versions, from the console.\n";

// Builds the banner from the main bundle's short version and build version, with "?" for a key the
// bundle lacks. The text begins with two line breaks, so the log's banner entry "[T] Info:    " is
// followed by an empty line and a line starting ">>>> Corva". The line-by-line log check allows
// exactly those lines.
std::string Banner()
{
    const auto bundle = corvane::platform::Bundle::Main();
    return "\n\n>>>> Corva Firmware Update Tool (CLI mode) version:" +
           bundle.InfoString("CFBundleShortVersionString").value_or("?") + "(" +
           bundle.InfoString("CFBundleVersion").value_or("?") + ")";
}

// The task listing for a camera with the given versions.
std::string Tasks(const std::string& firmware, const std::string& eeprom, bool videoEnabled, bool eepromEnabled,
                  const std::string& videoRelation, const std::string& eepromRelation)
{
    // Each task opens the camera for its record.
    const std::string opened = "Info: Successfully opened video device.\n";
    // Only the current versions, the enabled flags and the relation texts vary. The target
    // versions are always VIDEO 2.6.5012 and EEPROM 1.6.
    return opened + opened +
           "Info: Tasks:\n\n"
           "Info:   video\n"
           "Info:     Enabled: " +
           (videoEnabled ? "yes" : "no") + "\n" + "Info:     Device: Corva Camera\tVersion: " + firmware + "\n" +
           "Info:     Image: VIDEO\tTarget Version: 2.6.5012\n"
           "Info:     => Target version " +
           videoRelation + "\n\n" +
           "Info:   eeprom\n"
           "Info:     Enabled: " +
           (eepromEnabled ? "yes" : "no") + "\n" + "Info:     Device: Corva Camera\tVersion: " + eeprom + "\n" +
           "Info:     Image: EEPROM\tTarget Version: 1.6\n"
           "Info:     => Target version " +
           eepromRelation + "\n\n";
}

// The listing for the emulated default camera: VIDEO 2.5.4660 and EEPROM 1.5, with both tasks
// enabled because each target is newer. The console puts "Info: " before the banner's leading line
// breaks.
const std::string kOutdatedListing =
    "Info: " + Banner() + "\n" + Tasks("2.5.4660", "1.5", true, true, "newer than current", "newer than current");
// After a successful update both versions equal the targets, so neither task is enabled.
const std::string kUpdatedListing =
    "Info: " + Banner() + "\n" + Tasks("2.6.5012", "1.6", false, false, "same as current", "same as current");

// The log file's entries from the start of the update on, at the levels the
// console shows and with the console's prefixes.
std::vector<std::string> ConsoleEntries(const std::string& maskedLog)
{
    // In a masked log, every entry starts with this stamp.
    const std::string stamp = "[T] ";
    std::vector<std::string> entries;
    // An entry runs from one stamp to the next stamp that begins a line. A multi-line entry, such
    // as the banner, therefore stays whole.
    for (std::size_t at = maskedLog.find(stamp); at != std::string::npos;) {
        std::size_t next = maskedLog.find("\n" + stamp, at);
        // The length stops just before the line break ahead of the next stamp. For "[T] Info:
        // a\n[T] …", at=0 and next=14, so 14-0-4=10 characters give "Info:    a". The last entry
        // instead drops the log's final character.
        const std::string entry = maskedLog.substr(
            at + stamp.size(), (next == std::string::npos ? maskedLog.size() - 1 : next) - at - stamp.size());
        // Steps past the line break onto the next stamp, or ends the loop when there is none.
        at = next == std::string::npos ? next : next + 1;
        // The log pads each level to nine characters, while the console uses the level and one
        // space. Debug entries match no branch and are dropped, since the console never shows
        // them.
        const std::string prefix = entry.substr(0, 9);
        const std::string text = entry.substr(9);
        if (prefix == "Info:    ")
            entries.push_back("Info: " + text);
        else if (prefix == "Warning: ")
            entries.push_back("Warning: " + text);
        else if (prefix == "ERROR:   ")
            entries.push_back("ERROR: " + text);
    }
    // Entries before the update's first line belong to the listing, which the tests compare on
    // their own. Without that line, find returns end() and the result is empty.
    const auto start = std::ranges::find(entries, "Info: Starting update ...");
    return {start, entries.end()};
}

// The console's part of an update with the progress line taken out: every
// dot and line break removed, since the front end writes them while the update
// worker logs, and the number of dots it added.
struct UpdateOutput {
    // The console text after Flat.
    std::string text;
    // Starts as every dot in the raw console. CheckUpdate then takes off each entry's own dots, so
    // what remains counts only the progress dots.
    std::size_t progressDots = 0;
};

// The same flattening is applied to the console and to each entry. This way, a progress dot or
// line break written into the middle of an entry cannot stop the match.
std::string Flat(const std::string& text)
{
    std::string flat = corvane::test::WithoutDots(text);
    std::erase(flat, '\n');
    return flat;
}

// Checks that the console shows the log file's entries of the update, each
// whole, and nothing else but progress dots and line breaks. The worker's
// entries may come in another order against the front end's.
UpdateOutput CheckUpdate(const std::string& console, const std::string& maskedLog)
{
    // The dots are counted in the raw console, before Flat removes them.
    UpdateOutput update{Flat(console), static_cast<std::size_t>(std::ranges::count(console, '.'))};
    std::string rest = update.text;
    // Each entry is looked for anywhere in what is left and erased once. Order between entries
    // therefore does not matter, but an entry logged twice must appear twice on the console.
    for (const auto& entry : ConsoleEntries(maskedLog)) {
        const std::size_t at = rest.find(Flat(entry));
        EXPECT_NE(at, std::string::npos) << entry;
        if (at != std::string::npos)
            rest.erase(at, Flat(entry).size());
        // For example, "Info: Starting update ..." holds three dots, so three come off the count
        // whether or not the entry was found.
        update.progressDots -= static_cast<std::size_t>(std::ranges::count(entry, '.'));
    }
    // Dots and line breaks are already gone, so anything left over is console text that the log
    // does not have.
    EXPECT_EQ(rest, "");
    return update;
}

// Returns the entry's position in flattened text, or npos when it is absent. Because npos is
// larger than any position, an ordering check with this function must be paired with a separate
// presence check.
std::size_t Find(const std::string& text, const std::string& entry)
{
    return text.find(Flat(entry));
}

// Runs the program through EmulatedProgram's Run. `environment` holds the variables the program
// gets, and `dir` is the test's scratch folder.
class Program : public corvane::test::EmulatedProgram {
protected:
    // A laptop on mains with its battery low and discharging.
    void LowHostBattery()
    {
        // Points the program at power-supply files written into `dir`. Every later Run in the same
        // test sees the low battery.
        environment["CORVA_POWER_SUPPLY_DIR"] = corvane::test::WriteLowBatteryPowerSupplies(dir).string();
    }
};

TEST_F(Program, VersionInfoListsTheTasksWithoutUpdating)
{
    // A listing only reports the tasks; it exits with 0 and writes nothing to standard error.
    const ProgramRun run = Run({"--versioninfo"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kOutdatedListing);
    EXPECT_EQ(run.errors, "");
    // A second listing that matches the first shows that --versioninfo left the camera's versions
    // as they were.
    EXPECT_EQ(Run({"--versioninfo"}).output, kOutdatedListing);
}

TEST_F(Program, SilentUpdateUpdatesTheCameraOnceAndThenHasNothingToDo)
{
    const ProgramRun run = Run({"--silentupdate"});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    // This is an assertion, because the substr below relies on the listing being the output's
    // prefix.
    ASSERT_TRUE(run.output.starts_with(kOutdatedListing)) << run.output;
    const std::string log = LogFile();
    // Everything after the listing is the update, checked entry by entry against the log.
    const UpdateOutput update = CheckUpdate(run.output.substr(kOutdatedListing.size()), log);
    EXPECT_TRUE(update.text.starts_with(Flat("Info: Starting update ...")));
    EXPECT_NE(Find(update.text, "Info: Update started."), std::string::npos);
    EXPECT_LT(Find(update.text, "Info: Starting task 'Update video device' ..."),
              Find(update.text, "Info: Starting task 'Update video EEPROM' ..."));
    // Makes sure the EEPROM task started. The ordering check above would also pass if it were
    // missing, since Find then returns npos.
    EXPECT_NE(Find(update.text, "Info: Starting task 'Update video EEPROM' ..."), std::string::npos);
    EXPECT_TRUE(update.text.ends_with(
        Flat("Info: Update successful.\nInfo: The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.")));
    // At most one dot a poll and one a change of the percentage, in each task.
    EXPECT_GE(update.progressDots, 2u);
    EXPECT_LE(update.progressDots, 202u);
    // The console never shows Debug entries, while the log keeps them (checked below).
    EXPECT_EQ(run.output.find("Debug: "), std::string::npos);
    EXPECT_EQ(run.errors, "");

    // The log uses the padded level prefixes, and its first two entries are the banner and the
    // camera being opened.
    EXPECT_TRUE(log.starts_with("[T] Info:    " + Banner() + "\n[T] Info:    Successfully opened video device.\n"))
        << log;
    EXPECT_NE(log.find("[T] Info:    Tasks:\n\n[T] Info:      video\n[T] Info:        Enabled: yes\n"),
              std::string::npos);
    EXPECT_NE(log.find("[T] Debug:   "), std::string::npos);
    EXPECT_TRUE(log.ends_with(
        "[T] Info:    Update successful.\n[T] Info:    The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.\n"))
        << log;
    // Every line is a stamped, prefixed entry or the rest of the banner.
    std::istringstream lines(log);
    // Walks the log line by line. The banner's leading line breaks account for the empty line and
    // the ">>>> Corva" line.
    for (std::string line; std::getline(lines, line);) {
        const bool entry = line.starts_with("[T] Info:    ") || line.starts_with("[T] Debug:   ") ||
                           line.starts_with("[T] Warning: ") || line.starts_with("[T] ERROR:   ");
        EXPECT_TRUE(entry || line.empty() || line.starts_with(">>>> Corva Firmware Update Tool")) << line;
    }

    // The emulated camera keeps its new versions between runs, so the next listing shows both
    // tasks up to date.
    EXPECT_EQ(Run({"--versioninfo"}).output, kUpdatedListing);

    const ProgramRun again = Run({"--silentupdate"});
    // Status 2 means there was nothing to do: no task is enabled, so the update is not started.
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.output, kUpdatedListing + "Info: Starting update ...\n"
                                              "Warning: No enabled tasks. Nothing to do.\n"
                                              "Info: ERROR: Unable to start update.\n");
}

TEST_F(Program, ForcedUpdateRewritesAnUpToDateCamera)
{
    // This profile already has the target versions. --force enables both tasks anyway and adds the
    // "Performing force update." line before the tasks.
    environment["CORVA_EMULATED_CAMERA"] = "camera-current";
    const ProgramRun run = Run({"--silentupdate", "--force"});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    const std::string forcedListing = "Info: " + Banner() + "\nInfo: Performing force update.\n" +
                                      Tasks("2.6.5012", "1.6", true, true, "same as current", "same as current");
    EXPECT_TRUE(run.output.starts_with(forcedListing)) << run.output;
    const UpdateOutput update = CheckUpdate(run.output.substr(forcedListing.size()), LogFile());
    EXPECT_NE(Find(update.text, "Info: Starting task 'Update video EEPROM' ..."), std::string::npos);
    EXPECT_TRUE(update.text.ends_with(
        Flat("Info: Update successful.\nInfo: The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.")));
}

TEST_F(Program, FailedUpdateEndsWithOne)
{
    // This profile's update fails in the video task. The run ends there, so the EEPROM task never
    // starts.
    environment["CORVA_EMULATED_CAMERA"] = "finalize-failed";
    const ProgramRun run = Run({"--silentupdate"});
    EXPECT_EQ(run.status, 1);
    ASSERT_TRUE(run.output.starts_with(kOutdatedListing)) << run.output;
    const UpdateOutput update = CheckUpdate(run.output.substr(kOutdatedListing.size()), LogFile());
    // Flat strips the dot after "failed" and the line break, so the expected end joins both lines
    // with no separator.
    EXPECT_TRUE(update.text.ends_with(Flat("ERROR: ERROR: Update failed.Info: Error occured during update.")));
    EXPECT_EQ(Find(update.text, "Info: Starting task 'Update video EEPROM' ..."), std::string::npos);
    EXPECT_TRUE(LogFile().ends_with("[T] ERROR:   ERROR: Update failed.\n[T] Info:    Error occured during update.\n"));
}

TEST_F(Program, SeveralCamerasAreRefused)
{
    // Without --camera, a machine with two cameras is refused after the update has begun to start.
    environment["CORVA_EMULATED_CAMERA"] = "two-cameras";
    const ProgramRun run = Run({"--silentupdate"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with("Info: Starting update ...\n"
                                     "Warning: Multiple devices detected\n"
                                     "Info: ERROR: Unable to start update.\n"
                                     "Info: Error occured during update.\n"))
        << run.output;
}

TEST_F(Program, LowHostBatteryRefusesTheUpdate)
{
    LowHostBattery();
    const ProgramRun run = Run({"--silentupdate"});
    EXPECT_EQ(run.status, 1);
    // The refusal comes after the listing, and the listing that follows shows the camera
    // untouched.
    EXPECT_EQ(run.output, kOutdatedListing +
                              "Info: ERROR: Unable to start update. \n"
                              "ERROR: ERROR: Host need to be corrected to piwer source before performing the update.\n"
                              "Info: Error occured during update.\n");
    EXPECT_EQ(Run({"--versioninfo"}).output, kOutdatedListing);
}

TEST_F(Program, ListingWinsOverTheUpdate)
{
    // When both options are given, only the listing is done and the exit status is 0.
    const ProgramRun run = Run({"--silentupdate", "--versioninfo"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kOutdatedListing);
    EXPECT_EQ(Run({"--versioninfo"}).output, kOutdatedListing);
}

TEST_F(Program, HelpWithoutADisplayGoesToStandardOutput)
{
    // Help accepts --force alongside it, writes the syntax and the long form to standard output,
    // and exits with 0.
    const ProgramRun run = Run({"-h", "--force"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kSyntax + CORVA_PROGRAM +
                              " --silentupdate -f [--force] -s [--stress] -v [--versioninfo] -h [--help] [--json] "
                              "[--history] [--version] [--camera PLACE|serial] [--all-cameras]\n");
    EXPECT_EQ(run.errors, "");
}

// A command line that would open the window.
struct WindowCase {
    std::string label;
    std::vector<std::string> arguments;
    // What the option parser prints.
    std::string output;

    // Lets gtest name a failing case by its label.
    friend void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.label; }
};

class WindowPath : public Program, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowPath, WithoutADisplayEndsWithOneAndSaysWhatToUse)
{
    const ProgramRun run = Run(GetParam().arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, GetParam().output);
    EXPECT_EQ(run.errors, kNoDisplay);
    // Giving up for lack of a display happens before any log file is made in dir/log.
    EXPECT_FALSE(fs::exists(dir / "log" / "LogFile.log"));
}

// Bare command lines (none, --force, -s) give no parser output. The others make the parser print
// the syntax line. Each label becomes the test's name.
INSTANTIATE_TEST_SUITE_P(CommandLines, WindowPath,
                         testing::Values(WindowCase{"NoArguments", {}, ""}, WindowCase{"ForceAlone", {"--force"}, ""},
                                         WindowCase{"StressAlone", {"-s"}, ""},
                                         WindowCase{"ShortVersionInfo", {"-v"}, kSyntax},
                                         WindowCase{"ForceTwice", {"-f", "-f"}, kSyntax},
                                         WindowCase{"HelpWithAnUnknownOption", {"-h", "-x"}, kSyntax}),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.label; });

TEST_F(Program, AnUnsafeLogFolderGivesWayToTheUserStateFolder)
{
    // dir/log is made a symbolic link to another folder. The program must not write its log
    // through it.
    fs::create_directories(dir / "planted");
    fs::create_directory_symlink(dir / "planted", dir / "log");
    const ProgramRun run = Run({"--versioninfo"});
    EXPECT_EQ(run.output, kOutdatedListing);
    EXPECT_FALSE(fs::exists(dir / "planted" / "LogFile.log"));
    // The log goes to the user state folder under CorvaFWUpdate instead, and starts with the
    // banner.
    EXPECT_TRUE(MaskTimestamps(ReadFile((dir / "state" / "CorvaFWUpdate" / "LogFile.log").string()))
                    .starts_with("[T] Info:    " + Banner() + "\n"));
}

// Both log folders are symbolic links here. The program reports that it has no logger, still lists
// the tasks, and writes nothing through either link.
TEST_F(Program, WithoutASafeLogFolderTheRunGoesOnWithoutALog)
{
    fs::create_directories(dir / "planted");
    fs::create_directory_symlink(dir / "planted", dir / "log");
    fs::create_directories(dir / "state");
    fs::create_directory_symlink(dir / "planted", dir / "state" / "CorvaFWUpdate");
    const ProgramRun run = Run({"--versioninfo"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "ERROR: Unable to create text file logger: no safe directory for the log file\n" + kOutdatedListing);
    EXPECT_TRUE(fs::is_empty(dir / "planted"));
}

TEST_F(Program, AStateFileThatCannotBeWrittenIsInTheRunsLog)
{
    // The folder goes once the camera's lock beside the state file is held.
    const std::string state = (dir / "going" / "camera-state.json").string();
    std::filesystem::create_directory(dir / "going");
    environment["CORVA_EMULATED_STATE"] = state;
    // Runs the update in the background so the test can act while it is under way. WaitForOutput
    // returns once the line appears.
    corvane::test::StartedProgram update(Command({"--silentupdate"}), environment);
    update.WaitForOutput("Info: Update started.\n");
    // Removes the state file's folder mid-update. The emulated camera's next write then fails,
    // which goes to standard error and into the log while the run still exits with 0.
    std::filesystem::remove_all(dir / "going");
    const ProgramRun run = update.Finish();
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string message = "Emulated camera: unable to write the state file " + state +
                                ": No such file or directory; the camera's new state is lost when the program ends.";
    EXPECT_NE(run.errors.find(message + "\n"), std::string::npos) << run.errors;
    EXPECT_NE(LogFile().find("[T] ERROR:   " + message + "\n"), std::string::npos) << LogFile();
}

} // namespace
