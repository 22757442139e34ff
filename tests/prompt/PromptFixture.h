#pragma once

#include "platform/usb/UsbHost.h"
#include "prompt/Prompt.h"
#include "support/EmulatedCameras.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

using prompt::KeptChoice;
using prompt::KeptChoices;
using prompt::WallTime;
using Outcomes = std::vector<prompt::PromptOutcome>;

// The shipped camera's name and the images the bundle carries.
inline constexpr const char* kSerial = "CV0000000001";
inline constexpr const char* kShippedImages = "video 2.6.5012, eeprom 1.6";

inline KeptChoice Never(std::string images)
{
    return {KeptChoice::Kind::Never, std::move(images), {}};
}

inline KeptChoice Later(WallTime notBefore)
{
    return {KeptChoice::Kind::Later, {}, notBefore};
}

// The prompt's services in a private folder on a fixed wall time: the user at
// the seat, the process's USB host (the test's emulated cameras), a window
// that ends with `windowExit` and reminders and journal lines recorded.
class PromptTest : public testing::Test {
protected:
    PromptTest()
    {
        services.switchFile = dir / "prompt.conf";
        services.choicesFile = dir / "state" / "corva-fwupdate" / "choices.json";
        services.checkSession = [this] { return platform::SeatSessionCheck{atSeat, "session c2"}; };
        services.now = [this] { return now; };
        services.usbHost = [] { return platform::usb::Host(); };
        services.openWindow = [this](const std::string& place) {
            windowPlaces.push_back(place);
            ++windowsOpened;
            return windowExit;
        };
        services.remindAt = [this](WallTime time) { reminders.push_back(time); };
        services.journal = [this](const std::string& line) { journal.push_back(line); };
    }

    std::vector<prompt::PromptOutcome> Run(const std::optional<std::string>& place = std::nullopt)
    {
        return prompt::RunPrompt(services, place);
    }

    KeptChoices Kept()
    {
        std::vector<std::string> damaged;
        KeptChoices kept =
            prompt::ReadKeptChoices(services.choicesFile, [&](const std::string& line) { damaged.push_back(line); });
        EXPECT_TRUE(damaged.empty()) << damaged.front();
        return kept;
    }

    std::string JournalText() const
    {
        std::string text;
        for (const auto& line : journal)
            text += line + "\n";
        return text;
    }

    TempDir dir;
    prompt::PromptServices services;
    WallTime now{std::chrono::seconds(1'800'000'000)};
    bool atSeat = true;
    std::optional<int> windowExit = 22;
    int windowsOpened = 0;
    // Where each window was opened (--camera).
    std::vector<std::string> windowPlaces;
    std::vector<WallTime> reminders;
    std::vector<std::string> journal;
};

} // namespace corvane::test
