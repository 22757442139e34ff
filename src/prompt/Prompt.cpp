/*
 * Decides for each attached camera whether to open the update window, and keeps what the user
 * chose there. RunPrompt checks the switch file and the seat session, then looks at the cameras
 * with the USB host installed only for that look, and hands each look to Offer. Offer passes over
 * busy or current cameras and consults the kept choices. It then opens the window, maps the exit
 * code to a change of the kept choices and writes that change under the file's lock. Future Later
 * choices feed one reminder, set to the earliest of them.
 */
#include "prompt/Prompt.h"

#include "platform/usb/UsbHost.h"
#include "prompt/AttachedCamera.h"
#include "prompt/PromptSwitch.h"

#include <ctime>
#include <exception>
#include <functional>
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
    // 21, 22 and 23 put the update off for an hour, a day and a week; 22 ended at 10:00 gives a
    // notBefore of 10:00 the next day.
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
    // Local time with its offset, for the journal only; the file keeps seconds since the epoch.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

std::vector<CameraLook> Look(const PromptServices& services, const std::optional<std::string>& place)
{
    // The host is held only while LookAtCameras runs, so the camera is let go before any window
    // opens.
    const platform::usb::ScopedHost host(services.usbHost());
    return LookAtCameras(place);
}

// There is one reminder for all cameras: it goes off at the first time a
// camera was put off until, and looks at every camera then.
void RemindOfTheFirst(const PromptServices& services, const KeptChoices& choices)
{
    const WallTime now = services.now();
    std::optional<WallTime> first;
    for (const auto& [camera, choice] : choices) {
        // Only Later times still ahead count; Never choices and past times are skipped, so no
        // reminder is asked for when none is left.
        if (choice.kind == KeptChoice::Kind::Later && choice.notBefore > now && (!first || choice.notBefore < *first))
            first = choice.notBefore;
    }
    if (first)
        services.remindAt(*first);
}

// The kept choice that holds the window back, said in the journal.
std::optional<PromptOutcome> Withheld(const PromptServices& services, const CameraLook& look,
                                      const KeptChoices& choices)
{
    const auto kept = choices.find(look.camera);
    if (kept == choices.end())
        return std::nullopt;
    const KeptChoice& choice = kept->second;
    // A Never choice holds only while the program's images text equals the one it was made for;
    // other images let the window open again.
    if (choice.kind == KeptChoice::Kind::Never && choice.images == look.images) {
        services.journal("The user chose never to update " + look.camera + " with " + look.images + ".");
        return PromptOutcome::NeverForTheseImages;
    }
    const WallTime now = services.now();
    // A Later time that has passed no longer holds the window back, though it stays in the file
    // until the window's next choice replaces or clears it.
    if (choice.kind == KeptChoice::Kind::Later && now < choice.notBefore) {
        services.journal("The user put off the update of " + look.camera + " until " + TimeText(choice.notBefore) +
                         ".");
        // The reminder may have gone with an earlier login.
        RemindOfTheFirst(services, choices);
        return PromptOutcome::PutOff;
    }
    return std::nullopt;
}

// How the choice the window ended with changes the kept choices (true when
// it did); nothing when there is nothing to change.
using ChoiceChange = std::function<bool(KeptChoices&)>;

std::optional<ChoiceChange> Keep(const PromptServices& services, const CameraLook& look, std::optional<int> exitCode)
{
    if (!exitCode) {
        services.journal("The window did not end on its own; the kept choices stay as they were.");
        return std::nullopt;
    }
    const std::string code = std::to_string(*exitCode);
    // `set` stores the choice for this camera and always reports a change, even when the same
    // choice was already kept.
    const auto set = [camera = look.camera](KeptChoice choice) -> ChoiceChange {
        return [camera, choice](KeptChoices& choices) {
            choices[camera] = choice;
            return true;
        };
    };
    // `clear` reports a change only when the camera had an entry, so a camera with no kept choice
    // causes no write.
    const ChoiceChange clear = [camera = look.camera](KeptChoices& choices) { return choices.erase(camera) > 0; };
    if (const auto delay = LaterDelay(*exitCode)) {
        const WallTime notBefore = services.now() + *delay;
        services.journal("The window ended with " + code + ": the update of " + look.camera + " is put off until " +
                         TimeText(notBefore) + ".");
        return set({KeptChoice::Kind::Later, {}, notBefore});
    }
    switch (*exitCode) {
    case kNever:
        services.journal("The window ended with 3: " + look.camera + " is not offered " + look.images + " again.");
        return set({KeptChoice::Kind::Never, look.images, {}});
    // Success and failure both clear the camera's choice, so the next plug-in decides afresh.
    case kUpdated:
        services.journal("The window ended with 0: " + look.camera + " was updated.");
        return clear;
    case kFailed:
        services.journal("The window ended with 1: the update of " + look.camera +
                         " failed; it is offered again at the next plug-in.");
        return clear;
    default:
        services.journal("The window ended with " + code + ", which is no choice; the kept choices stay as they were.");
        return std::nullopt;
    }
}

PromptOutcome Offer(const PromptServices& services, const CameraLook& look)
{
    if (look.heldElsewhere) {
        services.journal("The camera " + look.camera + " is in use by another updater.");
        return PromptOutcome::CameraBusy;
    }
    if (!look.updateAvailable) {
        services.journal("The camera " + look.camera + " is up to date (" + look.versions + ").");
        return PromptOutcome::UpToDate;
    }

    // Read without the lock only to decide whether to open the window; a damaged file is reported
    // here, once.
    const KeptChoices choices = ReadKeptChoices(services.choicesFile, services.journal);
    if (const auto withheld = Withheld(services, look, choices))
        return *withheld;

    services.journal("Offering the update of " + look.camera + " at " + look.place + " (" + look.versions + ").");
    // On the camera looked at, also when another is plugged in meanwhile.
    const std::optional<int> exitCode = services.openWindow(look.place);
    const auto change = Keep(services, look, exitCode);
    // No change means the window did not end by itself or ended with an unknown code; the outcome
    // is still WindowClosed.
    if (!change)
        return PromptOutcome::WindowClosed;
    try {
        // Read again under the lock: another prompt may have kept a choice
        // while the window was open. What is wrong with the file was said.
        std::optional<KeptChoices> kept;
        UpdateKeptChoices(
            services.choicesFile,
            [&](KeptChoices& choices) {
                const bool changed = (*change)(choices);
                // The map as written is copied out, including choices other prompts kept, so that
                // the reminder follows the file and not this prompt's own view.
                kept = choices;
                return changed;
            },
            [](const std::string&) {});
        // `kept` stays empty when UpdateKeptChoices throws before the change runs; the throw lands
        // in the catch below.
        if (kept)
            RemindOfTheFirst(services, *kept);
    } catch (const std::exception& error) {
        services.journal(std::string("The choice cannot be kept: ") + error.what());
        return PromptOutcome::ChoiceNotKept;
    }
    return PromptOutcome::WindowClosed;
}

} // namespace

std::vector<PromptOutcome> RunPrompt(const PromptServices& services, const std::optional<std::string>& place)
{
    // The switch comes first, so a prompt turned off neither checks the session nor touches USB.
    if (!PromptTurnedOn(services.switchFile, services.journal)) {
        services.journal("The prompt is turned off in " + services.switchFile.string() + ".");
        return {PromptOutcome::TurnedOff};
    }
    const platform::SeatSessionCheck session = services.checkSession();
    if (!session.active) {
        services.journal("Not offering the update: " + session.detail + ".");
        return {PromptOutcome::NotAtSeat};
    }

    // With a place, only that camera is looked at; without one, every attached camera.
    const std::vector<CameraLook> looks = Look(services, place);
    if (looks.empty()) {
        services.journal(place ? "No Corva camera is attached at " + *place + "." : "No Corva camera is attached.");
        return {PromptOutcome::NoCamera};
    }
    std::vector<PromptOutcome> outcomes;
    // The windows open one after another, in the order of the looks, and each camera gets its own
    // outcome.
    for (const CameraLook& look : looks)
        outcomes.push_back(Offer(services, look));
    return outcomes;
}

} // namespace corvane::prompt
