#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::util {

// One line of a small "key = value" settings file that says something.
struct SettingsLine {
    // Counted from 1.
    int number = 0;
    // The line without its comment and the spaces around it.
    std::string text;
    // In lower case.
    std::string key;
    // Without the quotes around it; none when the line has no "=".
    std::optional<std::string> value;
};

// The lines of the text, perhaps after a byte-order mark; '#' starts a
// comment (a whole line or after a value), and empty lines say nothing.
std::vector<SettingsLine> SettingsLines(const std::string& text);

// The lines of the file (a link followed); none when there is no file.
// Throws std::runtime_error with the reason when something is there but
// cannot be read as a small text file, a link to nothing among them: an
// administrator's file was meant to say something.
std::optional<std::vector<SettingsLine>> ReadSettingsFile(const std::filesystem::path& file);

std::string LowerCase(std::string text);

} // namespace corvane::util
