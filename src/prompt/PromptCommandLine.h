#pragma once

#include <string>
#include <vector>

namespace corvane::prompt {

// The prompt is started without arguments by the service manager; a person
// who runs it by hand learns what it is.
enum class PromptRequest { Run, Help, Version, Misused };

PromptRequest ReadPromptArguments(const std::vector<std::string>& arguments);

// For --help, and for standard error after a misuse.
std::string PromptUsage();

} // namespace corvane::prompt
