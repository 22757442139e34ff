// Whether a plug-in opens the window, and what is kept afterwards.
#include "emulation/CameraStateFile.h"
#include "emulation/EmulatedUsbHost.h"
#include "prompt/PromptFixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <ostream>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using prompt::PromptOutcome;

// Another camera's Never is kept next to the plugged-in camera's entry to show it is left alone.
const WallTime kNow{std::chrono::seconds(1'800'000'000)};
const KeptChoice kOtherCamerasChoice = Never("video 2.6.5012, eeprom 1.6");

// One plug-in to check. The choices file before it comes as kept choices, or as raw text when
// keptText is set; switchText is the switch file's text. Also given: whether the user is at the
// seat, the expected outcome, the file afterwards (none when it must not exist), the reminders,
// and a substring the journal must contain.
struct Scene {
    const char* name;
    const char* profile;
    // The choices file before the plug-in: kept choices, or text as it is.
    std::optional<KeptChoices> kept;
    const char* keptText = nullptr;
    const char* switchText = nullptr;
    bool atSeat = true;
    PromptOutcome outcome;
    // What the choices file holds afterwards; nothing when there is none.
    std::optional<KeptChoices> after;
    std::vector<WallTime> reminders;
    const char* said;
};

// The window, when it opens, is put off for a day.
const KeptChoice kPutOffADay = Later(kNow + 24h);

// NeverForAnOlderImage kept other image text, so the window opens and the entry becomes a day's
// Later from the default exit 22. LaterNotYetDue, 50min ahead, gives PutOff and re-arms the
// reminder for that same time. LaterDue, 1s past, opens. A cut-off or wrongly shaped record is
// journaled as damaged and then replaced.
const Scene kScenes[] = {
    {"NoCamera",
     "no-camera",
     {},
     nullptr,
     nullptr,
     true,
     PromptOutcome::NoCamera,
     {},
     {},
     "No Corva camera is attached."},
    {"CurrentCamera",
     "camera-current",
     {},
     nullptr,
     nullptr,
     true,
     PromptOutcome::UpToDate,
     {},
     {},
     "The camera CV0000000001 is up to date (video 2.6.5012 -> 2.6.5012, eeprom 1.6 -> 1.6)."},
    {"OutdatedCamera",
     "camera-outdated",
     KeptChoices{{"CV0000000002", kOtherCamerasChoice}},
     nullptr,
     nullptr,
     true,
     PromptOutcome::WindowClosed,
     KeptChoices{{"CV0000000002", kOtherCamerasChoice}, {kSerial, kPutOffADay}},
     {kNow + 24h},
     "Offering the update of CV0000000001 at usb-1-2 (video 2.5.4660 -> 2.6.5012, eeprom 1.5 -> 1.6)."},
    {"NeverForThisImage",
     "camera-outdated",
     KeptChoices{{kSerial, Never(kShippedImages)}},
     nullptr,
     nullptr,
     true,
     PromptOutcome::NeverForTheseImages,
     KeptChoices{{kSerial, Never(kShippedImages)}},
     {},
     "The user chose never to update CV0000000001 with video 2.6.5012, eeprom 1.6."},
    {"NeverForAnOlderImage",
     "camera-outdated",
     KeptChoices{{kSerial, Never("video 2.5.4660, eeprom 1.6")}},
     nullptr,
     nullptr,
     true,
     PromptOutcome::WindowClosed,
     KeptChoices{{kSerial, kPutOffADay}},
     {kNow + 24h},
     "Offering the update of CV0000000001"},
    {"LaterNotYetDue",
     "camera-outdated",
     KeptChoices{{kSerial, Later(kNow + 50min)}},
     nullptr,
     nullptr,
     true,
     PromptOutcome::PutOff,
     KeptChoices{{kSerial, Later(kNow + 50min)}},
     {kNow + 50min},
     "The user put off the update of CV0000000001 until "},
    {"LaterDue",
     "camera-outdated",
     KeptChoices{{kSerial, Later(kNow - 1s)}},
     nullptr,
     nullptr,
     true,
     PromptOutcome::WindowClosed,
     KeptChoices{{kSerial, kPutOffADay}},
     {kNow + 24h},
     "Offering the update of CV0000000001"},
    {"DamagedRecord",
     "camera-outdated",
     {},
     "{\"format\": 1, \"cameras\": {\"CV0000000001\": {\"choice\": 3",
     nullptr,
     true,
     PromptOutcome::WindowClosed,
     KeptChoices{{kSerial, kPutOffADay}},
     {kNow + 24h},
     "are damaged"},
    {"RecordOfAnotherShape",
     "camera-outdated",
     {},
     "{\"format\": 1, \"cameras\": {\"CV0000000001\": {\"choice\": 3}}}",
     nullptr,
     true,
     PromptOutcome::WindowClosed,
     KeptChoices{{kSerial, kPutOffADay}},
     {kNow + 24h},
     "are damaged"},
    {"PromptTurnedOff",
     "camera-outdated",
     {},
     nullptr,
     "# managed centrally\nprompt = off\n",
     true,
     PromptOutcome::TurnedOff,
     {},
     {},
     "The prompt is turned off in "},
    {"InactiveSession",
     "camera-outdated",
     {},
     nullptr,
     nullptr,
     false,
     PromptOutcome::NotAtSeat,
     {},
     {},
     "Not offering the update: session c2."},
};

void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

class Decision : public PromptTest, public testing::WithParamInterface<Scene> {};

TEST_P(Decision, OpensTheWindowOnlyWhenAnUpdateIsDueAndKeepsTheChoice)
{
    const Scene& scene = GetParam();
    EmulatedCameras cameras(EmulatedCameras::Shipped(scene.profile));
    now = kNow;
    atSeat = scene.atSeat;
    // keptText is written to the same path as services.choicesFile, relative to the test folder.
    if (scene.kept)
        prompt::WriteKeptChoices(services.choicesFile, *scene.kept);
    if (scene.keptText)
        dir.Write("state/corva-fwupdate/choices.json", scene.keptText);
    if (scene.switchText)
        dir.Write("prompt.conf", scene.switchText);

    EXPECT_EQ(Run(), std::vector<PromptOutcome>{scene.outcome});

    const bool opens = scene.outcome == PromptOutcome::WindowClosed;
    // The window opens exactly when the outcome is WindowClosed, and never for the others.
    EXPECT_EQ(windowsOpened, opens ? 1 : 0);
    // On the camera looked at, by its place.
    EXPECT_EQ(windowPlaces, opens ? std::vector<std::string>{"usb-1-2"} : std::vector<std::string>{});
    if (scene.after) {
        EXPECT_EQ(Kept(), *scene.after);
    } else {
        EXPECT_FALSE(std::filesystem::exists(services.choicesFile));
    }
    EXPECT_EQ(reminders, scene.reminders);
    EXPECT_NE(JournalText().find(scene.said), std::string::npos) << JournalText();
    // A quiet end says one line; a damaged record adds its own.
    if (!opens) {
        // Without a window the run says one line. The damaged-record scenes all open the window,
        // so they are not checked here.
        EXPECT_EQ(journal.size(), 1u) << JournalText();
    }
    // The wait for the camera to settle is bounded.
    EXPECT_LE(cameras.Slept(), 15s);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Decision, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

// A plug-in names the camera plugged in; a reminder looks at every camera.
struct SeveralScene {
    const char* name;
    const char* profile;
    std::optional<std::string> place;
    std::vector<PromptOutcome> outcomes;
    std::vector<std::string> windows;
    KeptChoices after;
    KeptChoices before;
    // The one reminder goes off at the first time a camera was put off until.
    std::vector<WallTime> reminders;
};

void PrintTo(const SeveralScene& scene, std::ostream* out)
{
    *out << scene.name;
}

// A place names one camera; nullopt stands for a reminder run, which looks at each camera in turn.
// In ReminderWhenOnlyOneIsDue, kSerial's Later at +2h is not due (PutOff) and the other's at -1min
// is. Each of the two outcomes arms the reminder for +2h, the earliest put-off time, not +24h.
const SeveralScene kSeveralScenes[] = {
    {"PlugInOfTheSecond",
     "two-cameras",
     "usb-1-3",
     {PromptOutcome::WindowClosed},
     {"usb-1-3"},
     {{"CV0000000002", kPutOffADay}},
     {},
     {kNow + 24h}},
    {"PlugInNamedAsTheKernelDoes",
     "two-cameras",
     "usb-1-2",
     {PromptOutcome::WindowClosed},
     {"usb-1-2"},
     {{kSerial, kPutOffADay}},
     {},
     {kNow + 24h}},
    {"ReminderOffersEachInTurn",
     "two-cameras",
     std::nullopt,
     {PromptOutcome::WindowClosed, PromptOutcome::WindowClosed},
     {"usb-1-2", "usb-1-3"},
     {{kSerial, kPutOffADay}, {"CV0000000002", kPutOffADay}},
     {},
     {kNow + 24h, kNow + 24h}},
    {"ReminderSkipsTheCurrentOne",
     "two-cameras-first-current",
     std::nullopt,
     {PromptOutcome::UpToDate, PromptOutcome::WindowClosed},
     {"usb-1-3"},
     {{"CV0000000002", kPutOffADay}},
     {},
     {kNow + 24h}},
    {"PlugInOfOneWhileTheOtherIsPutOffForLess",
     "two-cameras",
     "usb-1-3",
     {PromptOutcome::WindowClosed},
     {"usb-1-3"},
     {{kSerial, Later(kNow + 50min)}, {"CV0000000002", kPutOffADay}},
     {{kSerial, Later(kNow + 50min)}},
     {kNow + 50min}},
    {"ReminderWhenOnlyOneIsDue",
     "two-cameras",
     std::nullopt,
     {PromptOutcome::PutOff, PromptOutcome::WindowClosed},
     {"usb-1-3"},
     {{kSerial, Later(kNow + 2h)}, {"CV0000000002", kPutOffADay}},
     {{kSerial, Later(kNow + 2h)}, {"CV0000000002", Later(kNow - 1min)}},
     {kNow + 2h, kNow + 2h}},
    {"PlugInOfTheCurrentOne", "two-cameras-first-current", "usb-1-2", {PromptOutcome::UpToDate}, {}, {}, {}, {}},
};

class SeveralCameras : public PromptTest, public testing::WithParamInterface<SeveralScene> {};

TEST_P(SeveralCameras, EachCameraIsOfferedOnItsOwnWithItsOwnChoice)
{
    const SeveralScene& scene = GetParam();
    EmulatedCameras cameras(EmulatedCameras::Shipped(scene.profile));
    now = kNow;
    if (!scene.before.empty())
        prompt::WriteKeptChoices(services.choicesFile, scene.before);

    // Outcomes come one per camera looked at, in order of place.
    EXPECT_EQ(Run(scene.place), scene.outcomes);
    EXPECT_EQ(windowPlaces, scene.windows);
    if (scene.after.empty()) {
        EXPECT_FALSE(std::filesystem::exists(services.choicesFile));
    } else {
        EXPECT_EQ(Kept(), scene.after);
    }
    EXPECT_EQ(reminders, scene.reminders);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SeveralCameras, testing::ValuesIn(kSeveralScenes),
                         [](const testing::TestParamInfo<SeveralScene>& info) { return info.param.name; });

// Each camera is looked at on its own: the refusal of one is its own.
TEST_F(PromptTest, CamerasHeldByAnotherUpdaterAreNotOffered)
{
    // This emulation is used only for its clock and has no camera. The runs reach cameras through
    // hosts built below on one shared state file in the test folder.
    EmulatedCameras clock(EmulatedCameras::Shipped("no-camera"));
    const auto hostOnTheStateFile = [this] {
        std::vector<std::shared_ptr<VirtualCamera>> cameras;
        for (auto& profile : EmulatedCameras::Shipped("two-cameras"))
            cameras.push_back(std::make_shared<VirtualCamera>(std::move(profile)));
        return std::make_shared<emulation::EmulatedUsbHost>(std::move(cameras),
                                                            emulation::CameraStateFile(dir / "camera.json"));
    };
    // This host is kept alive for the whole test as the other updater. Each run builds its own
    // host on the same state file and finds both cameras busy, so each is refused on its own line.
    const auto otherUpdater = hostOnTheStateFile();
    services.usbHost = hostOnTheStateFile;

    EXPECT_EQ(Run(), (Outcomes{PromptOutcome::CameraBusy, PromptOutcome::CameraBusy}));
    EXPECT_EQ(windowsOpened, 0);
    ASSERT_EQ(journal.size(), 2u) << JournalText();
    EXPECT_THAT(journal, testing::Each(testing::HasSubstr("is in use by another updater.")));
}

TEST_F(PromptTest, APlugInAtAPlaceWithoutACameraIsQuiet)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("two-cameras"));
    // A place with no camera gives NoCamera and exactly one journal line that names the place.
    EXPECT_EQ(Run("usb-1-4"), std::vector<PromptOutcome>{PromptOutcome::NoCamera});
    EXPECT_EQ(windowsOpened, 0);
    EXPECT_EQ(journal, std::vector<std::string>{"No Corva camera is attached at usb-1-4."});
}

} // namespace
} // namespace corvane::test
