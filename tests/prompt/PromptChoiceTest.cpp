// What each of the window's exit codes leaves in the choices file, and the
// file itself.
#include "prompt/PromptFixture.h"

#include "fwupdate/ImageDigests.h"
#include "product/CameraImages.h"
#include "support/LogText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using prompt::PromptOutcome;

// One way the window can end: the exit code it returns (none when it ends without one), the choice
// expected for kSerial afterwards (none when the entry is dropped), and the reminders expected to
// be scheduled.
struct Ending {
    const char* name;
    std::optional<int> exitCode;
    // This camera's choice afterwards; it had a "later" that came due.
    std::optional<KeptChoice> kept;
    std::vector<WallTime> reminders;
};

// The wall time is fixed so that Later times and reminders compare exactly; kDue lies a minute in
// the past, so the prompt treats it as due and opens the window in every case.
const WallTime kNow{std::chrono::seconds(1'900'000'000)};
const KeptChoice kDue = Later(kNow - 1min);

// Codes 0 and 1 drop the camera's entry, and 3 keeps Never for the shipped images. Codes 21, 22
// and 23 keep a Later and schedule a reminder at that time; for example, 23 at kNow gives
// Later(kNow + 168h). Code 2 and a missing code leave the due Later as it was, with no reminder.
const Ending kEndings[] = {
    {"Updated", 0, std::nullopt, {}},
    {"Failed", 1, std::nullopt, {}},
    {"Never", 3, Never(kShippedImages), {}},
    {"LaterOneHour", 21, Later(kNow + 1h), {kNow + 1h}},
    {"LaterOneDay", 22, Later(kNow + 24h), {kNow + 24h}},
    {"LaterOneWeek", 23, Later(kNow + 7 * 24h), {kNow + 7 * 24h}},
    {"NoChoiceCode", 2, kDue, {}},
    {"EndedBySignal", std::nullopt, kDue, {}},
};

// gtest prints the parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class ExitCode : public PromptTest, public testing::WithParamInterface<Ending> {};

TEST_P(ExitCode, KeepsWhatTheWindowEndedWith)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    now = kNow;
    // The second camera's Never must come through every ending unchanged, which shows that only
    // the plugged-in camera's entry is rewritten.
    prompt::WriteKeptChoices(services.choicesFile, {{kSerial, kDue}, {"CV0000000009", Never("video 2.6.5012")}});
    windowExit = GetParam().exitCode;

    EXPECT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});

    KeptChoices expected{{"CV0000000009", Never("video 2.6.5012")}};
    if (GetParam().kept)
        expected.emplace(kSerial, *GetParam().kept);
    EXPECT_EQ(Kept(), expected);
    EXPECT_EQ(reminders, GetParam().reminders);
}

// Test names come from Ending::name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Codes, ExitCode, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

// The first run's exit 3 keeps Never(kShippedImages), so the second run opens no window. A Never
// whose image text differs from the shipped images no longer applies, which makes two windows in
// all.
TEST_F(PromptTest, ANeverForOneImageAsksAgainWhenANewerImageShips)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    windowExit = 3;
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::NeverForTheseImages});

    // The record as an older release of the program left it.
    prompt::WriteKeptChoices(services.choicesFile, {{kSerial, Never("video 2.6.4000, eeprom 1.6")}});
    EXPECT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});
    EXPECT_EQ(windowsOpened, 2);
}

TEST_F(PromptTest, TheChoicesFileIsPrivateToTheUser)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});
    namespace fs = std::filesystem;
    // After the first save the file is 0600 and its folder 0700.
    EXPECT_EQ(fs::status(services.choicesFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(services.choicesFile.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A file opened up to others is private again once replaced.
    fs::permissions(services.choicesFile, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    // The default exit 22 put the update off for 24h, so 25h later the window opens again and the
    // file is rewritten without the added group and other read bits.
    now += 25h;
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});
    EXPECT_EQ(fs::status(services.choicesFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PromptTest, AChoiceThatCannotBeKeptIsSaid)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    // A folder that is not empty stands where the file goes, so it cannot be replaced; the run
    // reports ChoiceNotKept and journals the reason.
    std::filesystem::create_directories(services.choicesFile / "something");
    EXPECT_EQ(Run(), Outcomes{PromptOutcome::ChoiceNotKept});
    EXPECT_NE(JournalText().find("The choice cannot be kept: "), std::string::npos) << JournalText();
}

// Each odd entry at the file's path is replaced by a regular file, never followed. A linked target
// keeps its text, a dangling link's target is never created, and a FIFO or an empty folder is
// swapped out.
TEST_F(PromptTest, AnEntryThatIsNoFileIsReplacedNeverWrittenThrough)
{
    namespace fs = std::filesystem;
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    windowExit = 3;
    const fs::path target = dir / "elsewhere.json";
    const std::string untouched = "not the prompt's\n";
    struct Odd {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Odd> odds{
        {"a link to a file", [&] { fs::create_symlink(dir.Write("elsewhere.json", untouched), services.choicesFile); }},
        {"a link to nothing", [&] { fs::create_symlink(dir / "nothing.json", services.choicesFile); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(services.choicesFile.c_str(), 0600), 0); }},
        {"an empty folder", [&] { fs::create_directory(services.choicesFile); }},
    };
    for (const auto& odd : odds) {
        fs::create_directories(services.choicesFile.parent_path());
        // fs::remove deletes a link itself, not its target, so the previous case's entry is
        // cleared before the next one is made.
        fs::remove(services.choicesFile);
        odd.make();
        EXPECT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed}) << odd.what << "\n" << JournalText();
        // symlink_status does not follow links, so a link left in place fails this check.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(services.choicesFile))) << odd.what;
        EXPECT_EQ(Kept(), (KeptChoices{{kSerial, Never(kShippedImages)}})) << odd.what;
        EXPECT_FALSE(fs::exists(dir / "nothing.json")) << odd.what;
    }
    EXPECT_EQ(ReadFile(target.string()), untouched);
}

TEST_F(PromptTest, ChoicesKeptByPromptsRunningAtOnceAreAllKept)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    windowExit = 3;
    // Another prompt, for another camera, keeps its choice while this one's
    // window is open.
    services.openWindow = [this](const std::string&) {
        ++windowsOpened;
        prompt::UpdateKeptChoices(
            services.choicesFile,
            [](KeptChoices& choices) {
                choices["CV0000000009"] = Later(WallTime(std::chrono::seconds(2'000'000'000)));
                return true;
            },
            [](const std::string&) {});
        return windowExit;
    };
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});
    EXPECT_EQ(Kept(), (KeptChoices{{kSerial, Never(kShippedImages)},
                                   {"CV0000000009", Later(WallTime(std::chrono::seconds(2'000'000'000)))}}));
}

TEST_F(PromptTest, ANeverForAVersionThatIsNotUtf8IsKeptEscapedAndHonoured)
{
    namespace fs = std::filesystem;
    // A bundle of links to the staged one, with a video image whose version
    // text is no UTF-8, vouched for by its digest list.
    const fs::path staged = CORVA_STAGED_BUNDLE;
    // Each file of the staged bundle is linked in except the video image and the digest list,
    // which are written fresh below.
    const fs::path bundle = dir / "bundle";
    fs::create_directories(bundle / "Resources");
    fs::create_symlink(staged / "Info.plist", bundle / "Info.plist");
    for (const auto& entry : fs::directory_iterator(staged / "Resources")) {
        const auto name = entry.path().filename();
        if (name != "VIDEO.bin" && name != "SHA256SUMS")
            fs::create_symlink(entry.path(), bundle / "Resources" / name);
    }
    // The version text holds the bytes 0xFF and 0xFE and a backslash.
    const std::string video = product::WriteFirmwareImage({"2.7.\xff\xfe\\1"});
    dir.Write("bundle/Resources/VIDEO.bin", video);
    const std::string eeprom = ReadFile((staged / "Resources" / "EEPROM.bin").string());
    const auto digest = [](const std::string& bytes) {
        return fwupdate::Sha256Text({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    };
    // The digest list is rebuilt so the new video image is vouched for; the eeprom image is the
    // staged one, so its digest is computed from its bytes.
    dir.Write("bundle/Resources/SHA256SUMS", digest(video) + "  VIDEO.bin\n" + digest(eeprom) + "  EEPROM.bin\n");
    ScopedEnv env;
    env.Set("CORVA_BUNDLE_DIR", bundle.string());

    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    windowExit = 3;
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed}) << JournalText();
    // In the kept text each byte that is not UTF-8 becomes \xNN in upper case and the backslash is
    // doubled, so the record stays readable. Reading it back must still match the image, because
    // the second run says Never and opens no window.
    const std::string images = "video 2.7.\\xFF\\xFE\\\\1, eeprom 1.6";
    EXPECT_EQ(Kept(), (KeptChoices{{kSerial, Never(images)}}));
    EXPECT_EQ(Run(), Outcomes{PromptOutcome::NeverForTheseImages}) << JournalText();
    EXPECT_EQ(windowsOpened, 1);
}

TEST_F(PromptTest, ACameraInRecoveryModeIsOfferedTheRepair)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("recovery"));
    windowExit = 3;
    ASSERT_EQ(Run(), Outcomes{PromptOutcome::WindowClosed});
    // A camera in recovery reports eeprom 0.0, and the offer still goes ahead to the shipped 1.6.
    EXPECT_NE(JournalText().find("eeprom 0.0 -> 1.6"), std::string::npos) << JournalText();
    EXPECT_EQ(Kept(), (KeptChoices{{kSerial, Never(kShippedImages)}}));
    EXPECT_EQ(Run(), Outcomes{PromptOutcome::NeverForTheseImages});
}

} // namespace
} // namespace corvane::test
