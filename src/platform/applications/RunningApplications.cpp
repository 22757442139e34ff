/*
 * Collects display names for the current user's processes by reading the numeric entries of /proc,
 * sorting them by id and naming each one in turn. A process is named from the Name key of the
 * desktop entry its environment points to, otherwise from its comm file. Processes owned by other
 * users, and processes that end during the scan, get empty names and are left out of the list.
 */
#include "platform/applications/RunningApplications.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

namespace fs = std::filesystem;

// Set by desktop launchers for the programs they start from a desktop entry.
constexpr std::string_view kLaunchedDesktopFile = "GIO_LAUNCHED_DESKTOP_FILE=";

// Returns the whole contents as bytes, or nothing when the file cannot be opened, as happens when
// the process has ended or its files cannot be read.
std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The untranslated Name of the [Desktop Entry] group.
std::optional<std::string> DesktopEntryName(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        // A group header turns the search on only inside the [Desktop Entry] group, so a Name key
        // in any later group is not taken.
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // Trailing spaces are trimmed from the key, so "Name = Editor" gives "Editor"; a localised
        // key such as "Name[de]" does not match and is skipped.
        key.erase(key.find_last_not_of(' ') + 1);
        if (key != "Name")
            continue;
        std::string value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(' '));
        // An empty value does not end the search, which goes on to later lines.
        if (!value.empty())
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> LaunchedDesktopFile(const fs::path& process)
{
    const auto environment = ReadFile(process / "environ");
    if (!environment)
        return std::nullopt;
    std::string_view rest = *environment;
    while (!rest.empty()) {
        // Entries are separated by NUL bytes. When the last entry has no closing NUL, find returns
        // npos and min limits the end to the size, so that entry is still checked.
        const auto end = std::min(rest.find('\0'), rest.size());
        const std::string_view entry = rest.substr(0, end);
        if (entry.starts_with(kLaunchedDesktopFile))
            return std::string(entry.substr(kLaunchedDesktopFile.size()));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return std::nullopt;
}

bool OwnedByUs(const fs::path& process)
{
    struct stat info {};
    // Compares the owner of the /proc/<id> directory with the effective user id.
    return ::stat(process.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::string NameOf(const fs::path& process)
{
    if (!OwnedByUs(process))
        return {};
    if (const auto desktopFile = LaunchedDesktopFile(process)) {
        if (auto name = DesktopEntryName(*desktopFile))
            return *name;
    }
    auto command = ReadFile(process / "comm");
    if (!command)
        return {};
    // The comm file ends with a newline, which is removed so the name is bare.
    if (command->ends_with('\n'))
        command->pop_back();
    return *command;
}

} // namespace

std::vector<std::string> RunningApplicationNames()
{
    std::vector<int> processIds;
    std::error_code error;
    // With the error_code form, a /proc that cannot be opened leaves the loop empty, and the
    // result is an empty list rather than an exception.
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        int id = 0;
        const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), id);
        // Only names made entirely of digits count: "self" fails to parse, and "12ab" parses but
        // leaves end short of the end of the name.
        if (parsed == std::errc() && end == name.data() + name.size())
            processIds.push_back(id);
    }
    // Directory order is unspecified, so sorting is what gives callers process-id order.
    std::sort(processIds.begin(), processIds.end());
    std::vector<std::string> names;
    for (const int id : processIds) {
        // A process may end while the list is read.
        std::string name = RunningApplicationName(id);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

std::string RunningApplicationName(int processId)
{
    // Zero and negative ids name no process and would build paths such as /proc/-1.
    if (processId <= 0)
        return {};
    return NameOf(fs::path("/proc") / std::to_string(processId));
}

} // namespace corvane::platform
