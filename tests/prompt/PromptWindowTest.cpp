// The prompt with the real window, drawn off screen: the user puts the update
// off with the window's own buttons.
#include "Frontends/common/WindowFixture.h"
#include "prompt/PromptFixture.h"

#include <QRadioButton>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

using PromptWithWindow = WindowTest;

// The real window is opened off screen. The test clicks Later, picks the one-day option and clicks
// Later again to confirm. Any failed click, or a window that did not end, returns no exit code.
// Otherwise the controller's exit code drives the prompt to keep Later(now + 24h) and to schedule
// a reminder at that time.
TEST_F(PromptWithWindow, UpdateLaterInTheWindowIsKeptAndRemindedOf)
{
    cameras.emplace(EmulatedCameras::Shipped("camera-outdated"));
    const TempDir state;
    const WallTime now{std::chrono::seconds(1'800'000'000)};
    std::vector<WallTime> reminders;
    prompt::PromptServices services;
    services.switchFile = state / "prompt.conf";
    services.choicesFile = state / "choices.json";
    services.checkSession = [] { return platform::SeatSessionCheck{true, "session c2"}; };
    services.now = [&] { return now; };
    services.usbHost = [] { return platform::usb::Host(); };
    services.remindAt = [&](WallTime time) { reminders.push_back(time); };
    services.journal = [](const std::string&) {};
    services.openWindow = [this](const std::string&) -> std::optional<int> {
        Open("camera-outdated");
        if (!Click(Ui().laterButton) || !Click(Window().findChild<QRadioButton*>("oneDayOption")) ||
            !Click(Ui().laterButton) || !terminated)
            return std::nullopt;
        return Controller().exitCode();
    };

    EXPECT_EQ(prompt::RunPrompt(services, "usb-1-2"),
              std::vector<prompt::PromptOutcome>{prompt::PromptOutcome::WindowClosed});
    EXPECT_TRUE(terminated);
    // The read is given a journal that drops lines, so a damaged record would show only as a wrong
    // map.
    const KeptChoices kept = prompt::ReadKeptChoices(services.choicesFile, [](const std::string&) {});
    EXPECT_EQ(kept, (KeptChoices{{kSerial, Later(now + 24h)}}));
    EXPECT_EQ(reminders, std::vector<WallTime>{now + 24h});
}

} // namespace
} // namespace corvane::test
