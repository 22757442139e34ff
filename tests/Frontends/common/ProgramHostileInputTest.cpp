// The whole program given files that are not what they should be (named
// pipes, huge sparse files, deep property lists), odd digest lists, hosts
// on mains or on battery, and displays nobody serves: each run ends at once
// with its status and says what was wrong, naming the file, without reading
// more than a small file's worth.
#include "Frontends/common/ProgramFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::ProgramRun;

// What no refused file may push the program past: 64 MiB, and in the test
// build 96 MiB more for the address sanitizer's runtime, shadow pages and
// the freed blocks it holds back (an honest update there peaks near 130 MiB).
// A file read whole before its refusal would go far beyond either: they are
// hundreds of megabytes or more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kSanitizerKiB = 96 * 1024;
#else
constexpr long kSanitizerKiB = 0;
#endif
// With the address sanitizer this comes to 65536 + 98304 = 163840 KiB (160 MiB). Without it the
// limit is 65536 KiB. A 256 MiB Info.plist or a 1 GiB digest list read whole would pass either
// limit.
constexpr long kPeakResidentKiB = 64 * 1024 + kSanitizerKiB;

// Declared ahead because Prepare takes a HostileInput& before the class below is defined.
class HostileInput;
using Prepare = std::function<void(HostileInput&)>;

// One row of a table. prepare shapes the test folder and environment, arguments go to the program,
// and what it printed is checked against status, said and notSaid.
struct HostileCase {
    std::string label;
    std::vector<std::string> arguments;
    Prepare prepare;
    // A listing whose image cannot be used ends 1: it cannot tell whether the
    // camera needs an update.
    int status;
    // Written to standard output or standard error; <bundle> and <dir> stand
    // for the test's bundle and folder.
    std::vector<std::string> said;
    // Defaults to empty, so rows that forbid nothing can leave it out of their brace initializer.
    std::vector<std::string> notSaid = {};

    // Lets gtest print the row's label in failure messages, rather than the raw bytes of the
    // struct.
    friend void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.label; }
};

class HostileInput : public corvane::test::EmulatedProgram, public testing::WithParamInterface<HostileCase> {
public:
    using EmulatedProgram::environment;

    // Every case starts from the linked bundle, so the helpers below only swap single files in it.
    HostileInput() { UseLinkedBundle(); }

    fs::path Bundle() const { return dir / "bundle"; }
    fs::path Resources() const { return Bundle() / "Resources"; }
    fs::path Folder() const { return dir.Path(); }

    // A named pipe nobody writes to in place of the file.
    void Pipe(const fs::path& path) const
    {
        // mkfifo fails if the path already exists, so the file is removed first. The folder is
        // created for paths such as power/BAT0 that may not exist yet.
        fs::remove(path);
        fs::create_directories(path.parent_path());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    }

    // A file of that size without a block on the disk.
    void Sparse(const fs::path& path, off_t bytes) const
    {
        fs::remove(path);
        fs::create_directories(path.parent_path());
        // fopen with "w" leaves an empty file, and truncate then extends it to the full size
        // without writing data. For example, a 20 GiB state file takes no space. The ASSERTs only
        // leave this helper, which is why the test checks HasFatalFailure.
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fclose(file);
        ASSERT_EQ(truncate(path.c_str(), bytes), 0) << path;
    }

    void Replace(const fs::path& path, const std::string& contents) const
    {
        fs::remove(path);
        dir.Write(fs::relative(path, dir.Path()).string(), contents);
    }

    // The digest list as `sha256sum` writes it with these options, for both images.
    std::string ShaSum(const std::string& options) const
    {
        const auto out = dir / "sums";
        // Runs in the resource folder so the list names the images bare. VIDEO.bin comes first,
        // because sha256sum lists files in argument order. EXPECT rather than ASSERT, because this
        // returns a value.
        const std::string command = "cd '" + Resources().string() + "' && sha256sum " + options +
                                    " VIDEO.bin EEPROM.bin > '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return corvane::test::ReadFile(out.string());
    }

    // A host's power-supply folder: name -> attributes.
    void PowerSupplies(const std::map<std::string, std::map<std::string, std::string>>& supplies)
    {
        // Each attribute becomes its own one-line file, power/<name>/<attribute>, ending in a
        // newline. The program is pointed at the root through CORVA_POWER_SUPPLY_DIR.
        const auto root = dir / "power";
        for (const auto& [name, attributes] : supplies)
            for (const auto& [attribute, value] : attributes)
                dir.Write("power/" + name + "/" + attribute, value + "\n");
        environment["CORVA_POWER_SUPPLY_DIR"] = root.string();
    }

    std::string Expand(std::string text) const
    {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<bundle>", Bundle().string()},
                                          std::pair<std::string, std::string>{"<dir>", Folder().string()}}) {
            // Searches again from the start after each replacement, so every occurrence of the
            // mark is expanded.
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), value);
        }
        return text;
    }
};

TEST_P(HostileInput, EndsAtOnceSayingWhatIsWrong)
{
    const HostileCase& c = GetParam();
    // Runs before the program starts. If Pipe or Sparse hit a fatal assertion, only that helper
    // returned, so the check below stops the test here.
    c.prepare(*this);
    if (HasFatalFailure())
        return;
    // Generous: only a hang comes near it.
    const ProgramRun run = corvane::test::RunProgram(Command(c.arguments), environment, std::chrono::seconds(60));
    // Joined so a case need not say which stream a message goes to.
    const std::string said = run.output + run.errors;
    EXPECT_EQ(run.status, c.status) << said;
    for (const auto& text : c.said)
        EXPECT_NE(said.find(Expand(text)), std::string::npos) << Expand(text) << "\n--- in ---\n" << said;
    for (const auto& text : c.notSaid)
        EXPECT_EQ(said.find(Expand(text)), std::string::npos) << Expand(text) << "\n--- in ---\n" << said;
    // Checked for every case, including those that succeed. A refused file must be judged by its
    // size or type, not read into memory.
    EXPECT_LT(run.peakResidentKiB, kPeakResidentKiB);
}

const std::string kPipe = ": it is a named pipe, not a regular file";
const std::string kUpdated = "Info: Update successful.";

// Takes a member function pointer because the tables are built before any fixture exists. The
// folder is looked up on the fixture only when the case runs.
Prepare PipeAt(fs::path (HostileInput::*folder)() const, std::string name)
{
    return [folder, name](HostileInput& t) { t.Pipe((t.*folder)() / name); };
}

Prepare SparseAt(fs::path (HostileInput::*folder)() const, std::string name, off_t bytes)
{
    return [folder, name, bytes](HostileInput& t) { t.Sparse((t.*folder)() / name, bytes); };
}

// Runs make first, then points the emulated camera at profile.json in the test folder, whatever
// make left there.
Prepare Profile(Prepare make)
{
    return [make](HostileInput& t) {
        make(t);
        t.environment["CORVA_EMULATED_CAMERA"] = (t.Folder() / "profile.json").string();
    };
}

// As Profile, but for the emulated camera's state file.
Prepare State(Prepare make)
{
    return [make](HostileInput& t) {
        make(t);
        t.environment["CORVA_EMULATED_STATE"] = (t.Folder() / "state.json").string();
    };
}

// The list is computed from the fixture, so it holds digests of the images this test's bundle
// really has.
Prepare DigestList(std::function<std::string(const HostileInput&)> list)
{
    return [list](HostileInput& t) { t.Replace(t.Resources() / "SHA256SUMS", list(t)); };
}

// Opens the arrays and never closes them. At 200000 levels the text is about 1.4 MB (7 bytes per
// "<array>"), under the 4 MiB limit. So only the depth limit of 32 can refuse it.
std::string NestedPlist(int levels)
{
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    return text;
}

// Starts with a blank CRLF line, and each LF becomes two CRLFs. For example, "a\nb\n" becomes
// "\r\na\r\n\r\nb\r\n\r\n".
std::string WithCrLfAndBlankLines(const std::string& list)
{
    std::string result = "\r\n";
    for (const char c : list) {
        if (c == '\n')
            result += "\r\n\r\n";
        else
            result += c;
    }
    return result;
}

// Shifted as off_t so products such as 20 * kGiB are computed in off_t, not in an int that could
// not hold them.
constexpr off_t kGiB = off_t{1} << 30;
constexpr off_t kMiB = off_t{1} << 20;

const HostileCase kFileCases[] = {
    {"DigestListPipe",
     {"--versioninfo"},
     PipeAt(&HostileInput::Resources, "SHA256SUMS"),
     1,
     {"Unable to read the firmware image digest list <bundle>/Resources/SHA256SUMS" + kPipe +
      "; the image VIDEO.bin is not used."}},
    {"InfoPlistPipe",
     {"--versioninfo"},
     PipeAt(&HostileInput::Bundle, "Info.plist"),
     0,
     {"Unable to read the information dictionary <bundle>/Info.plist" + kPipe + "."}},
    {"ProfilePipe",
     {"--versioninfo"},
     Profile(PipeAt(&HostileInput::Folder, "profile.json")),
     1,
     {"Emulated camera: profile <dir>/profile.json: is a named pipe, not a regular file"}},
    {"StatePipe",
     {"--versioninfo"},
     State(PipeAt(&HostileInput::Folder, "state.json")),
     0,
     {"Emulated camera: cannot use the state file <dir>/state.json: is a named pipe, not a regular file."}},
    {"StateOf20GiB",
     {"--versioninfo"},
     State(SparseAt(&HostileInput::Folder, "state.json", 20 * kGiB)),
     0,
     {"Emulated camera: cannot use the state file <dir>/state.json: is larger than 8 MiB"}},
    {"VideoImageOf8GiB",
     {"--versioninfo"},
     SparseAt(&HostileInput::Resources, "VIDEO.bin", 8 * kGiB),
     1,
     {"Unable to read firmware image <bundle>/Resources/VIDEO.bin: it is larger than 16 MiB"}},
    {"ProfileOf2GiB",
     {"--versioninfo"},
     Profile(SparseAt(&HostileInput::Folder, "profile.json", 2 * kGiB)),
     1,
     {"Emulated camera: profile <dir>/profile.json: is larger than 1 MiB"}},
    {"InfoPlistOf256MiB",
     {"--versioninfo"},
     SparseAt(&HostileInput::Bundle, "Info.plist", 256 * kMiB),
     0,
     {"Unable to read the information dictionary <bundle>/Info.plist: it is larger than 4 MiB"}},
    {"DigestListOf1GiB",
     {"--versioninfo"},
     SparseAt(&HostileInput::Resources, "SHA256SUMS", kGiB),
     1,
     {"Unable to read the firmware image digest list <bundle>/Resources/SHA256SUMS: it is larger than 1 MiB"}},
    {"InfoPlistNested200000Deep",
     {"--versioninfo"},
     [](HostileInput& t) { t.Replace(t.Bundle() / "Info.plist", NestedPlist(200000)); },
     0,
     {"Unable to read the information dictionary <bundle>/Info.plist: it is nested deeper than 32 levels."}},
};

// The first three lists are written in forms the program must accept: both versions show and
// "digest list" is never mentioned. The last two must be refused.
const HostileCase kDigestListCases[] = {
    {"WrittenBySha256sumB",
     {"--versioninfo"},
     DigestList([](const HostileInput& t) { return t.ShaSum("-b"); }),
     0,
     {"Target Version: 2.6.5012", "Target Version: 1.6"},
     {"digest list"}},
    {"CrLfAndBlankLines",
     {"--versioninfo"},
     DigestList([](const HostileInput& t) { return WithCrLfAndBlankLines(t.ShaSum("")); }),
     0,
     {"Target Version: 2.6.5012", "Target Version: 1.6"},
     {"digest list"}},
    {"TaggedUpperCase",
     {"--versioninfo"},
     DigestList([](const HostileInput& t) {
         // Upper-cases the tag, the hex digits and the names. The loop then puts back only ".bin".
         // For "VIDEO.BIN" at position p, the three bytes at p + 6 are replaced.
         std::string list = t.ShaSum("--tag");
         for (char& c : list)
             c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         // The names keep their case.
         for (const char* name : {"VIDEO.BIN", "EEPROM.BIN"})
             list.replace(list.find(name) + std::string(name).size() - 3, 3, "bin");
         return list;
     }),
     0,
     {"Target Version: 2.6.5012", "Target Version: 1.6"},
     {"digest list"}},
    {"MalformedLine",
     {"--versioninfo"},
     DigestList([](const HostileInput& t) { return t.ShaSum("") + "\nnot a digest\n"; }),
     1,
     {"Unable to read the firmware image digest list <bundle>/Resources/SHA256SUMS: line 4 is not a SHA-256 digest "
      "followed by a file name; the image VIDEO.bin is not used."}},
    {"ImageNotListed",
     {"--versioninfo"},
     DigestList([](const HostileInput& t) {
         // Drops the first line, which is VIDEO.bin's, because ShaSum lists it first.
         const std::string list = t.ShaSum("");
         return list.substr(list.find('\n') + 1);
     }),
     1,
     {"Firmware image VIDEO.bin is not in the digest list <bundle>/Resources/SHA256SUMS; it is not used."}},
};

const std::string kNoDisplay = "No display is available for the window.";
const std::string kUsage = " --silentupdate";

// Sets both variables on every call, so each row states both, std::nullopt included.
Prepare Display(std::optional<std::string> display, std::optional<std::string> platform)
{
    return [display, platform](HostileInput& t) {
        t.environment["DISPLAY"] = display;
        t.environment["QT_QPA_PLATFORM"] = platform;
    };
}

// Without arguments a window is wanted and the run ends 1. Help needs no display and ends 0 on
// either platform.
const HostileCase kDisplayCases[] = {
    {"WindowOnADisplayNobodyServes", {}, Display(":9347", std::nullopt), 1, {kNoDisplay}},
    {"WindowOnXcbNobodyServes", {}, Display(":9347", "xcb"), 1, {kNoDisplay}},
    {"HelpOnADisplayNobodyServes", {"-h"}, Display(":9347", std::nullopt), 0, {kUsage}},
    {"HelpOffscreen", {"-h"}, Display(std::nullopt, "offscreen"), 0, {kUsage}},
};

using Supplies = std::map<std::string, std::map<std::string, std::string>>;

Prepare Power(Supplies supplies)
{
    return [supplies](HostileInput& t) { t.PowerSupplies(supplies); };
}

std::map<std::string, std::string> Battery(std::string capacity, std::string status)
{
    return {{"type", "Battery"}, {"capacity", std::move(capacity)}, {"status", std::move(status)}};
}

std::map<std::string, std::string> Mains(std::string online)
{
    return {{"type", "Mains"}, {"online", std::move(online)}};
}

const std::string kLowBattery = "Unable to start update.";

// The rows bound the rule at 50% while discharging off mains. An online USB supply counts like
// mains even at 10%. A capacity outside the possible range is treated as no battery.
const HostileCase kPowerCases[] = {
    {"NotChargingOnMains",
     {"--silentupdate"},
     Power({{"AC", Mains("1")}, {"BAT0", Battery("40", "Not charging")}}),
     0,
     {kUpdated}},
    {"NotChargingOffMains",
     {"--silentupdate"},
     Power({{"AC", Mains("0")}, {"BAT0", Battery("40", "Not charging")}}),
     1,
     {kLowBattery},
     {kUpdated}},
    {"DischargingAtHalf",
     {"--silentupdate"},
     Power({{"AC", Mains("0")}, {"BAT0", Battery("50", "Discharging")}}),
     1,
     {kLowBattery},
     {kUpdated}},
    {"DischargingAboveHalf",
     {"--silentupdate"},
     Power({{"AC", Mains("0")}, {"BAT0", Battery("51", "Discharging")}}),
     0,
     {kUpdated}},
    {"ChargingAtHalf",
     {"--silentupdate"},
     Power({{"AC", Mains("0")}, {"BAT0", Battery("50", "Charging")}}),
     0,
     {kUpdated}},
    {"FullOffMains", {"--silentupdate"}, Power({{"AC", Mains("0")}, {"BAT0", Battery("30", "Full")}}), 0, {kUpdated}},
    {"UsbSupplyOnline",
     {"--silentupdate"},
     Power({{"USB0", {{"type", "USB"}, {"online", "1"}}}, {"BAT0", Battery("10", "Discharging")}}),
     0,
     {kUpdated}},
    {"CapacityOutOfRangeIsNoBattery",
     {"--silentupdate"},
     Power({{"AC", Mains("0")}, {"BAT0", Battery("99999", "Discharging")}}),
     0,
     {kUpdated}},
    {"NoBattery",
     {"--silentupdate"},
     Power({{"AC", Mains("0")}, {"USB0", {{"type", "USB"}, {"online", "0"}}}}),
     0,
     {kUpdated}},
    {"CapacityPipe",
     {"--silentupdate"},
     [](HostileInput& t) {
         // The supplies are written first. Pipe then replaces BAT0's capacity file, so BAT0 cannot
         // be read while BAT1 at 10% still can. A pipe with no writer must be refused, not opened
         // and waited on.
         t.PowerSupplies(
             {{"AC", Mains("0")}, {"BAT0", Battery("90", "Discharging")}, {"BAT1", Battery("10", "Discharging")}});
         t.Pipe(t.Folder() / "power" / "BAT0" / "capacity");
     },
     1,
     {"Unable to read the power-supply attribute <dir>/power/BAT0/capacity" + kPipe, kLowBattery},
     {kUpdated}},
};

// Names each instantiated test after its row. The labels use only letters and digits, as gtest
// names require.
std::string Label(const testing::TestParamInfo<HostileCase>& info)
{
    return info.param.label;
}

// The four tables share one fixture and one test body. Each is instantiated under its own prefix.
INSTANTIATE_TEST_SUITE_P(Files, HostileInput, testing::ValuesIn(kFileCases), Label);
INSTANTIATE_TEST_SUITE_P(DigestLists, HostileInput, testing::ValuesIn(kDigestListCases), Label);
INSTANTIATE_TEST_SUITE_P(Displays, HostileInput, testing::ValuesIn(kDisplayCases), Label);
INSTANTIATE_TEST_SUITE_P(Power, HostileInput, testing::ValuesIn(kPowerCases), Label);

using ProgramReports = corvane::test::EmulatedProgram;

// The suite name comes from the alias, over the plain fixture. The profile is cut off after "[",
// so it is not valid JSON. Its path must appear both on standard error and in the run's log.
TEST_F(ProgramReports, AProfileThatCannotBeUsedIsNamedInTheRunsLogToo)
{
    const auto profile = dir.Write("profile.json", "{\"cameras\": [");
    environment["CORVA_EMULATED_CAMERA"] = profile.string();
    const ProgramRun run = Run({"--versioninfo"});
    const std::string error = "Emulated camera: profile " + profile.string() + ": not valid JSON";
    EXPECT_NE(run.errors.find(error), std::string::npos) << run.errors;
    EXPECT_NE(LogFile().find("[T] ERROR:   " + error), std::string::npos) << LogFile();
}

} // namespace
