#pragma once

#include "platform/session/SeatSession.h"
#include "platform/usb/IUsbHost.h"
#include "prompt/KeptChoices.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::prompt {

// What the prompt reaches of the system; the program's own are in
// SystemPromptServices, tests hand in theirs.
struct PromptServices {
    std::filesystem::path switchFile;
    std::filesystem::path choicesFile;
    std::function<platform::SeatSessionCheck()> checkSession;
    std::function<WallTime()> now;
    // The USB host to look at the camera through, installed as the process's
    // host for the look only, so that the camera is free for the window.
    std::function<std::shared_ptr<platform::usb::IUsbHost>()> usbHost;
    // Opens the window on the camera at the place ("usb-1-4.2") and waits
    // for it: its exit code, nothing when it did not end on its own.
    std::function<std::optional<int>(const std::string& place)> openWindow;
    // Asks for the prompt to run again at that time (replacing an earlier
    // request), whether or not the camera is still attached then.
    std::function<void(WallTime)> remindAt;
    // One line for the journal.
    std::function<void(const std::string&)> journal;
};

enum class PromptOutcome {
    TurnedOff,
    NotAtSeat,
    NoCamera,
    CameraBusy,
    UpToDate,
    NeverForTheseImages,
    PutOff,
    WindowClosed,
    // The window ended but its choice could not be kept.
    ChoiceNotKept,
};

// One plug-in of the camera at `place` ("usb-1-4.2"), or a reminder for
// every attached camera: offers the update in the window, camera by camera,
// when this user is at the seat, the camera has an older part and the user
// has not put it off or declined these images; keeps the window's choice.
// Any other end is quiet, with one journal line. What came of each camera,
// or the one reason none was looked at.
std::vector<PromptOutcome> RunPrompt(const PromptServices& services, const std::optional<std::string>& place);

} // namespace corvane::prompt
