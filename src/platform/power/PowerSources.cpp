#include "platform/power/PowerSources.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace corvane::platform::power {

namespace {

// The first line of an attribute file, empty when it cannot be read.
std::string ReadAttribute(const std::filesystem::path& entry, const char* attribute)
{
    std::ifstream in(entry / attribute);
    std::string line;
    std::getline(in, line);
    return line;
}

std::int16_t ParseCapacity(const std::string& text)
{
    std::int16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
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
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        // Entries are usually symbolic links to the device's folder.
        std::error_code entryError;
        if (!std::filesystem::is_directory(it->path(), entryError))
            continue;
        if (ReadAttribute(it->path(), "scope") == "Device")
            continue;
        PowerSource source;
        source.name = it->path().filename().string();
        source.type = ReadAttribute(it->path(), "type");
        source.currentCapacity = ParseCapacity(ReadAttribute(it->path(), "capacity"));
        source.isCharging = ReadAttribute(it->path(), "status") == "Charging";
        sources.push_back(std::move(source));
    }
    std::ranges::sort(sources, {}, &PowerSource::name);
    return sources;
}

} // namespace corvane::platform::power
