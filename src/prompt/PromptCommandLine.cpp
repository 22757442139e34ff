#include "prompt/PromptCommandLine.h"

namespace corvane::prompt {

PromptRequest ReadPromptArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return PromptRequest::Run;
    if (arguments.size() > 1)
        return PromptRequest::Misused;
    if (arguments[0] == "--help" || arguments[0] == "-h")
        return PromptRequest::Help;
    if (arguments[0] == "--version")
        return PromptRequest::Version;
    return PromptRequest::Misused;
}

std::string PromptUsage()
{
    return "Usage: corva-fwupdate-prompt [--help | --version]\n"
           "\n"
           "Offers the Corva camera's firmware update in a window when a camera that needs it\n"
           "is plugged in. The user's service manager starts it (corva-fwupdate-prompt.service)\n"
           "at each plug-in and when a reminder comes due; it is not meant to be run by hand.\n"
           "It reads the camera's versions without disturbing it, keeps \"Never\" and \"Later\"\n"
           "per camera in $XDG_STATE_HOME/corva-fwupdate/choices.json, and does nothing when\n"
           "/etc/corva-fwupdate/prompt.conf says prompt = off. What each run did:\n"
           "  journalctl --user -u corva-fwupdate-prompt\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "      --version  show the version and end\n"
           "\n"
           "See corva-fwupdate-prompt(1).\n";
}

} // namespace corvane::prompt
