/*
 * Turns the prompt's arguments into a request. A camera place is accepted only in a strict
 * bus-and-ports form, since it goes on to the window's command line, and it always comes out in
 * the "usb-" form.
 */
#include "prompt/PromptCommandLine.h"

namespace corvane::prompt {

namespace {

// A run of 1 to 3 digits at `at`, which is moved past it.
bool Number(const std::string& text, std::size_t& at)
{
    const std::size_t start = at;
    // At most three digits are taken; in "1234" the fourth digit is left for the caller, which
    // then rejects it.
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at > start;
}

// "usb-1-4.2", or the kernel's "1-4.2" that the udev rule hands over: the
// bus, a dash and the ports joined by dots. The place goes on to the
// window's command line, so nothing else is taken.
std::optional<std::string> CameraPlace(const std::string& text)
{
    const std::string kernelName = text.starts_with("usb-") ? text.substr(4) : text;
    std::size_t at = 0;
    // The bus: digits, a dash, then the first port's digits.
    if (!Number(kernelName, at) || at >= kernelName.size() || kernelName[at++] != '-' || !Number(kernelName, at))
        return std::nullopt;
    for (int ports = 1; at < kernelName.size(); ++ports) {
        // Each further port needs a dot and digits. The loop allows seven ports in all:
        // "1-1.2.3.4.5.6.7" passes, and "1-1.2.3.4.5.6.7.8" does not.
        if (ports == 7 || kernelName[at++] != '.' || !Number(kernelName, at))
            return std::nullopt;
    }
    // The prefix is put back whichever form came in, so "1-4.2" becomes "usb-1-4.2".
    return "usb-" + kernelName;
}

} // namespace

PromptArguments ReadPromptArguments(const std::vector<std::string>& arguments)
{
    // No arguments is the reminder's run over every attached camera.
    if (arguments.empty())
        return {PromptRequest::Run, std::nullopt};
    // --camera must come alone with its place; a place that fails the check is a misuse, never a
    // run over every camera.
    if (arguments.size() == 2 && arguments[0] == "--camera") {
        if (auto place = CameraPlace(arguments[1]))
            return {PromptRequest::Run, std::move(place)};
        return {PromptRequest::Misused, std::nullopt};
    }
    if (arguments.size() > 1)
        return {PromptRequest::Misused, std::nullopt};
    if (arguments[0] == "--help" || arguments[0] == "-h")
        return {PromptRequest::Help, std::nullopt};
    if (arguments[0] == "--version")
        return {PromptRequest::Version, std::nullopt};
    return {PromptRequest::Misused, std::nullopt};
}

std::string PromptUsage()
{
    return "Usage: corva-fwupdate-prompt [--camera PLACE | --help | --version]\n"
           "\n"
           "Offers the Corva camera's firmware update in a window when a camera that needs it\n"
           "is plugged in. The user's service manager starts it at each plug-in for the camera\n"
           "plugged in (corva-fwupdate-prompt@PLACE.service) and, for every attached camera,\n"
           "when a reminder comes due (corva-fwupdate-prompt.service); it is not meant to be\n"
           "run by hand. It reads the cameras' versions without disturbing them, keeps \"Never\"\n"
           "and \"Later\" per camera in $XDG_STATE_HOME/corva-fwupdate/choices.json, and does\n"
           "nothing when /etc/corva-fwupdate/prompt.conf says prompt = off. What each run did:\n"
           "  journalctl --user -u 'corva-fwupdate-prompt*'\n"
           "\n"
           "      --camera PLACE  look at the camera plugged in at PLACE (\"usb-1-4.2\" or \"1-4.2\")\n"
           "                      only\n"
           "  -h, --help          show this text and end\n"
           "      --version       show the version and end\n"
           "\n"
           "See corva-fwupdate-prompt(1).\n";
}

} // namespace corvane::prompt
