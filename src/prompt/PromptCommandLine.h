#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::prompt {

// The service manager starts the prompt with the place of the camera that was
// plugged in, and without one for a reminder; a person who runs it by hand
// learns what it is.
enum class PromptRequest { Run, Help, Version, Misused };

struct PromptArguments {
    PromptRequest request = PromptRequest::Run;
    // --camera: the place of the camera to look at, as the window takes it
    // ("usb-1-4.2"); every attached camera without it.
    std::optional<std::string> camera;
};

PromptArguments ReadPromptArguments(const std::vector<std::string>& arguments);

// For --help, and for standard error after a misuse.
std::string PromptUsage();

} // namespace corvane::prompt
