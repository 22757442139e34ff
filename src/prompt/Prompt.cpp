#include "prompt/Prompt.h"

#include "platform/usb/UsbHost.h"
#include "prompt/AttachedCamera.h"
#include "prompt/PromptSwitch.h"

#include <ctime>
#include <stdexcept>
#include <utility>

namespace corvane::prompt {

namespace {

using namespace std::chrono_literals;

// The window's exit codes.
constexpr int kUpdated = 0;
constexpr int kFailed = 1;
constexpr int kNever = 3;

// The window's exit codes that put the update off, and for how long.
std::optional<std::chrono::seconds> LaterDelay(int exitCode)
{
    switch (exitCode) {
    case 21:
        return 1h;
    case 22:
        return 24h;
    case 23:
        return 7 * 24h;
    default:
        return std::nullopt;
    }
}

std::string TimeText(WallTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

CameraLook Look(const PromptServices& services)
{
    const platform::usb::ScopedHost host(services.usbHost());
    return LookAtCamera();
}

// The kept choice that holds the window back, said in the journal.
std::optional<PromptOutcome> Withheld(const PromptServices& services, const CameraLook& look,
                                      const KeptChoices& choices)
{
    const auto kept = choices.find(look.camera);
    if (kept == choices.end())
        return std::nullopt;
    const KeptChoice& choice = kept->second;
    if (choice.kind == KeptChoice::Kind::Never && choice.images == look.images) {
        services.journal("The user chose never to update " + look.camera + " with " + look.images + ".");
        return PromptOutcome::NeverForTheseImages;
    }
    const WallTime now = services.now();
    if (choice.kind == KeptChoice::Kind::Later && now < choice.notBefore) {
        services.journal("The user put off the update of " + look.camera + " until " + TimeText(choice.notBefore) +
                         ".");
        // The reminder may have gone with an earlier login.
        services.remindAt(choice.notBefore);
        return PromptOutcome::PutOff;
    }
    return std::nullopt;
}

// The choice the window ended with, kept or cleared; false when there is
// nothing to change.
bool Keep(const PromptServices& services, const CameraLook& look, std::optional<int> exitCode, KeptChoices& choices)
{
    if (!exitCode) {
        services.journal("The window did not end on its own; the kept choices stay as they were.");
        return false;
    }
    const std::string code = std::to_string(*exitCode);
    if (const auto delay = LaterDelay(*exitCode)) {
        const WallTime notBefore = services.now() + *delay;
        choices[look.camera] = {KeptChoice::Kind::Later, {}, notBefore};
        services.journal("The window ended with " + code + ": the update of " + look.camera + " is put off until " +
                         TimeText(notBefore) + ".");
        services.remindAt(notBefore);
        return true;
    }
    switch (*exitCode) {
    case kNever:
        choices[look.camera] = {KeptChoice::Kind::Never, look.images, {}};
        services.journal("The window ended with 3: " + look.camera + " is not offered " + look.images + " again.");
        return true;
    case kUpdated:
        services.journal("The window ended with 0: " + look.camera + " was updated.");
        return choices.erase(look.camera) > 0;
    case kFailed:
        services.journal("The window ended with 1: the update of " + look.camera +
                         " failed; it is offered again at the next plug-in.");
        return choices.erase(look.camera) > 0;
    default:
        services.journal("The window ended with " + code + ", which is no choice; the kept choices stay as they were.");
        return false;
    }
}

} // namespace

PromptOutcome RunPrompt(const PromptServices& services)
{
    if (!PromptTurnedOn(services.switchFile, services.journal)) {
        services.journal("The prompt is turned off in " + services.switchFile.string() + ".");
        return PromptOutcome::TurnedOff;
    }
    const platform::SeatSessionCheck session = services.checkSession();
    if (!session.active) {
        services.journal("Not offering the update: " + session.detail + ".");
        return PromptOutcome::NotAtSeat;
    }

    const CameraLook look = Look(services);
    switch (look.found) {
    case CameraLook::Found::None:
        services.journal("No Corva camera is attached.");
        return PromptOutcome::NoCamera;
    case CameraLook::Found::Several:
        services.journal("Several Corva cameras are attached; the update is offered when one alone is.");
        return PromptOutcome::SeveralCameras;
    case CameraLook::Found::HeldElsewhere:
        services.journal("The camera " + look.camera + " is in use by another updater.");
        return PromptOutcome::CameraBusy;
    case CameraLook::Found::One:
        break;
    }
    if (!look.updateAvailable) {
        services.journal("The camera " + look.camera + " is up to date (" + look.versions + ").");
        return PromptOutcome::UpToDate;
    }

    KeptChoices choices = ReadKeptChoices(services.choicesFile, services.journal);
    if (const auto withheld = Withheld(services, look, choices))
        return *withheld;

    services.journal("Offering the update of " + look.camera + " (" + look.versions + ").");
    const std::optional<int> exitCode = services.openWindow();
    if (!Keep(services, look, exitCode, choices))
        return PromptOutcome::WindowClosed;
    try {
        WriteKeptChoices(services.choicesFile, choices);
    } catch (const std::runtime_error& error) {
        services.journal(std::string("The choice cannot be kept: ") + error.what());
        return PromptOutcome::ChoiceNotKept;
    }
    return PromptOutcome::WindowClosed;
}

} // namespace corvane::prompt
