// What each of the window's exit codes leaves in the choices file, and the
// file itself.
#include "prompt/PromptFixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using prompt::PromptOutcome;

struct Ending {
    const char* name;
    std::optional<int> exitCode;
    // This camera's choice afterwards; it had a "later" that came due.
    std::optional<KeptChoice> kept;
    std::vector<WallTime> reminders;
};

const WallTime kNow{std::chrono::seconds(1'900'000'000)};
const KeptChoice kDue = Later(kNow - 1min);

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

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class ExitCode : public PromptTest, public testing::WithParamInterface<Ending> {};

TEST_P(ExitCode, KeepsWhatTheWindowEndedWith)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    now = kNow;
    prompt::WriteKeptChoices(services.choicesFile, {{kSerial, kDue}, {"CV0000000009", Never("video 2.6.5012")}});
    windowExit = GetParam().exitCode;

    EXPECT_EQ(Run(), PromptOutcome::WindowClosed);

    KeptChoices expected{{"CV0000000009", Never("video 2.6.5012")}};
    if (GetParam().kept)
        expected.emplace(kSerial, *GetParam().kept);
    EXPECT_EQ(Kept(), expected);
    EXPECT_EQ(reminders, GetParam().reminders);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCode, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST_F(PromptTest, ANeverForOneImageAsksAgainWhenANewerImageShips)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    windowExit = 3;
    ASSERT_EQ(Run(), PromptOutcome::WindowClosed);
    ASSERT_EQ(Run(), PromptOutcome::NeverForTheseImages);

    // The record as an older release of the program left it.
    prompt::WriteKeptChoices(services.choicesFile, {{kSerial, Never("video 2.6.4000, eeprom 1.6")}});
    EXPECT_EQ(Run(), PromptOutcome::WindowClosed);
    EXPECT_EQ(windowsOpened, 2);
}

TEST_F(PromptTest, TheChoicesFileIsPrivateToTheUser)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    ASSERT_EQ(Run(), PromptOutcome::WindowClosed);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(services.choicesFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(services.choicesFile.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A file opened up to others is private again once replaced.
    fs::permissions(services.choicesFile, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    now += 25h;
    ASSERT_EQ(Run(), PromptOutcome::WindowClosed);
    EXPECT_EQ(fs::status(services.choicesFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PromptTest, AChoiceThatCannotBeKeptIsSaid)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    std::filesystem::create_directories(services.choicesFile);
    EXPECT_EQ(Run(), PromptOutcome::ChoiceNotKept);
    EXPECT_NE(JournalText().find("The choice cannot be kept: "), std::string::npos) << JournalText();
}

TEST_F(PromptTest, ACameraInRecoveryModeIsOfferedTheRepair)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("recovery"));
    windowExit = 3;
    ASSERT_EQ(Run(), PromptOutcome::WindowClosed);
    EXPECT_NE(JournalText().find("eeprom 0.0 -> 1.6"), std::string::npos) << JournalText();
    EXPECT_EQ(Kept(), (KeptChoices{{kSerial, Never(kShippedImages)}}));
    EXPECT_EQ(Run(), PromptOutcome::NeverForTheseImages);
}

} // namespace
} // namespace corvane::test
