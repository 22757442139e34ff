/*
 * Lists the host's power supplies from one folder in which each subfolder is one supply, reading
 * its one-line attribute files through ReadRegularFile and parsing them into a PowerSource. An
 * attribute that is missing, unreadable or malformed becomes an empty string or an absent value;
 * only files that exist but cannot be read are reported as diagnostics. The result is sorted by
 * name, so its order does not follow the folder's listing.
 */
#include "platform/power/PowerSources.h"

#include "platform/files/RegularFile.h"
#include "platform/log/Diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace corvane::platform::power {

namespace {

constexpr int kFullCapacity = 100;

// The first line of an attribute file; nothing when it is missing or cannot
// be read.
std::optional<std::string> ReadAttribute(const std::filesystem::path& entry, const char* attribute)
{
    const auto path = entry / attribute;
    try {
        auto text = ReadRegularFile(path, FollowLinks::Yes, kAttributeLimit);
        if (!text)
            return std::nullopt;
        // Without a newline, find gives npos and min turns it into the size, so nothing is erased;
        // "1\n" becomes "1".
        text->erase(std::min(text->find('\n'), text->size()));
        return text;
    } catch (const std::runtime_error& error) {
        ReportDiagnostic(DiagnosticLevel::Error, "Unable to read the power-supply attribute " + path.string() +
                                                     ": it " + error.what() + "; it counts as not reported.");
        return std::nullopt;
    }
}

std::optional<int> ParseNumber(const std::optional<std::string>& text)
{
    int value = 0;
    if (!text)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole line must be the number: "85 " or "85%" is refused, as is a value too large for an
    // int.
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

std::optional<int> ParseCapacity(const std::optional<std::string>& text)
{
    const auto value = ParseNumber(text);
    if (!value || *value < 0 || *value > kFullCapacity)
        return std::nullopt;
    return value;
}

std::optional<bool> ParseOnline(const std::optional<std::string>& text)
{
    const auto value = ParseNumber(text);
    if (!value)
        return std::nullopt;
    // USB Type-C ports report 2 when online with a fixed supply.
    return *value != 0;
}

} // namespace

std::filesystem::path PowerSupplyDirectory()
{
    const char* directory = std::getenv("CORVA_POWER_SUPPLY_DIR");
    return directory && *directory ? directory : kPowerSupplyDirectory;
}

std::vector<PowerSource> CopyPowerSources(const std::filesystem::path& directory)
{
    std::vector<PowerSource> sources;
    std::error_code ec;
    // Any error opening or advancing the iterator ends the listing, keeping the sources found so
    // far.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        // Entries are usually symbolic links to the device's folder.
        std::error_code entryError;
        // is_directory follows links; an entry that cannot be checked counts as no folder and is
        // skipped.
        if (!std::filesystem::is_directory(it->path(), entryError))
            continue;
        // A missing scope compares unequal to "Device", so a supply that reports none counts as
        // the host's.
        if (ReadAttribute(it->path(), "scope") == "Device")
            continue;
        PowerSource source;
        source.name = it->path().filename().string();
        source.type = ReadAttribute(it->path(), "type").value_or("");
        source.status = ReadAttribute(it->path(), "status").value_or("");
        source.capacity = ParseCapacity(ReadAttribute(it->path(), "capacity"));
        source.online = ParseOnline(ReadAttribute(it->path(), "online"));
        sources.push_back(std::move(source));
    }
    std::ranges::sort(sources, {}, &PowerSource::name);
    return sources;
}

} // namespace corvane::platform::power
