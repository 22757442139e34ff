#include "prompt/PromptSwitch.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace corvane::prompt {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "on", "On", "ON", "\"on\"" and "'on'" alike.
std::optional<bool> Boolean(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = Trimmed(value.substr(1, value.size() - 2));
    value = Lower(value);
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
    std::optional<std::string> text;
    try {
        text = platform::ReadRegularFile(file, platform::FollowLinks::Yes, platform::kTextListLimit);
    } catch (const std::runtime_error& error) {
        journal(file.string() + " cannot be read (" + error.what() + "); the prompt stays off.");
        return false;
    }
    if (!text) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)))
            return true;
        journal(file.string() + " is a link to nothing; the prompt stays off.");
        return false;
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text->starts_with(kByteOrderMark))
        text->erase(0, kByteOrderMark.size());
    bool on = true;
    bool understood = true;
    std::istringstream lines(*text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto equals = line.find('=');
        const std::string key = Lower(equals == std::string::npos ? line : Trimmed(line.substr(0, equals)));
        const std::optional<bool> value =
            equals == std::string::npos ? std::nullopt : Boolean(Trimmed(line.substr(equals + 1)));
        if (key != "prompt" || !value) {
            journal(file.string() + ":" + std::to_string(number) + ": \"" + line +
                    "\" is not understood; the prompt stays off.");
            understood = false;
            continue;
        }
        on = *value;
    }
    return understood && on;
}

} // namespace corvane::prompt
