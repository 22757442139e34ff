#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::prompt {

// /etc/corva-fwupdate/prompt.conf, or CORVA_PROMPT_CONF when that is set and
// not empty.
std::filesystem::path PromptSwitchFile();

// Whether the prompt is on for this machine. The file holds "key = value"
// lines and '#' comments (whole lines or after a value), perhaps after a
// byte-order mark; "prompt" takes on/off, yes/no, true/false or 1/0 in any
// case, quoted or not. A missing file or key leaves it on. A file that is
// there but cannot be read or understood (a line or value not understood, a
// link to nothing) turns the prompt off, as an administrator's file was meant
// to say something, and says why through `journal`.
bool PromptTurnedOn(const std::filesystem::path& file, const std::function<void(const std::string&)>& journal);

} // namespace corvane::prompt
