#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::prompt {

// /etc/corva-fwupdate/prompt.conf, or CORVA_PROMPT_CONF when that is set and
// not empty.
std::filesystem::path PromptSwitchFile();

// Whether the prompt is on for this machine. The file holds "key = value"
// lines and '#' comments; "prompt" takes on/off, yes/no, true/false or 1/0.
// A missing file or key leaves it on; a line or value not understood is said
// through `journal` and skipped, and a file that cannot be read turns the
// prompt off, as an administrator's file was meant to say something.
bool PromptTurnedOn(const std::filesystem::path& file, const std::function<void(const std::string&)>& journal);

} // namespace corvane::prompt
