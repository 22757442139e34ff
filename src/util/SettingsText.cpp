/*
 * Parses small key = value settings text into SettingsLine entries. A leading byte-order mark is
 * dropped, and each line loses its comment and the spaces around it. The part before the first '='
 * becomes the lower-case key. ReadSettingsFile reads the file through the platform reader and
 * returns none for a missing file, but throws for a link whose target is gone.
 */
#include "util/SettingsText.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace corvane::util {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    // For an all-space text, first reaches the end while last stays at the start, so the check
    // returns an empty string instead of building from a reversed range.
    return first < last ? std::string(first, last) : std::string();
}

// "on", "\"on\"" and "'on'" alike.
std::string Unquoted(std::string value)
{
    // Only a matching pair of quotes is removed, so 'on" keeps both. The inner text is trimmed
    // again, so " on " gives on.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = Trimmed(value.substr(1, value.size() - 2));
    return value;
}

} // namespace

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<SettingsLine> SettingsLines(const std::string& text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream lines(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text);
    std::vector<SettingsLine> result;
    std::string line;
    // number counts every line read, including blank and comment-only lines, so it matches the
    // line in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        SettingsLine entry{number, line, {}, std::nullopt};
        const auto equals = line.find('=');
        // With no '=', substr(0, npos) takes the whole line as the key, and value stays empty.
        entry.key = LowerCase(Trimmed(line.substr(0, equals)));
        if (equals != std::string::npos)
            entry.value = Unquoted(Trimmed(line.substr(equals + 1)));
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<std::vector<SettingsLine>> ReadSettingsFile(const std::filesystem::path& file)
{
    const auto text = platform::ReadRegularFile(file, platform::FollowLinks::Yes, platform::kTextListLimit);
    if (text)
        return SettingsLines(*text);
    std::error_code error;
    // symlink_status looks at the link itself, so a link to nothing is told apart from no file at
    // all. The error_code overload keeps this check from throwing.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)))
        throw std::runtime_error("is a link to nothing");
    return std::nullopt;
}

} // namespace corvane::util
