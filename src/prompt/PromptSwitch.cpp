/*
 * Reads the administrator's switch file and decides whether the prompt may run, keeping it off
 * whenever the file is there but not fully understood.
 */
#include "prompt/PromptSwitch.h"

#include "util/SettingsText.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace corvane::prompt {

namespace {

std::optional<bool> Boolean(const std::string& text)
{
    // Case is folded first, so "ON" and "Off" are both taken.
    const std::string value = util::LowerCase(text);
    if (value == "on" || value == "yes" || value == "true" || value == "1")
        return true;
    if (value == "off" || value == "no" || value == "false" || value == "0")
        return false;
    return std::nullopt;
}

} // namespace

std::filesystem::path PromptSwitchFile()
{
    const char* file = std::getenv("CORVA_PROMPT_CONF");
    return file && *file ? file : "/etc/corva-fwupdate/prompt.conf";
}

bool PromptTurnedOn(const std::filesystem::path& file, const std::function<void(const std::string&)>& journal)
{
    std::optional<std::vector<util::SettingsLine>> lines;
    try {
        lines = util::ReadSettingsFile(file);
    } catch (const std::runtime_error& error) {
        journal(file.string() + " cannot be read (" + error.what() + "); the prompt stays off.");
        return false;
    }
    // No lines means no file, which leaves the prompt on.
    if (!lines)
        return true;
    bool on = true;
    bool understood = true;
    for (const util::SettingsLine& line : *lines) {
        const std::optional<bool> value = line.value ? Boolean(*line.value) : std::nullopt;
        // Every line not understood is reported rather than stopping at the first; the last valid
        // "prompt" line wins, but any bad line keeps the prompt off.
        if (line.key != "prompt" || !value) {
            journal(file.string() + ":" + std::to_string(line.number) + ": \"" + line.text +
                    "\" is not understood; the prompt stays off.");
            understood = false;
            continue;
        }
        on = *value;
    }
    return understood && on;
}

} // namespace corvane::prompt
