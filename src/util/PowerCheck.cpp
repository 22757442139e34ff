#include "util/PowerCheck.h"

#include <algorithm>

namespace corvane::util::powercheck {

namespace {

using platform::power::PowerSource;

constexpr int kMinimumCapacity = 50;

bool OnExternalPower(const std::vector<PowerSource>& sources)
{
    // A battery held at a charge threshold reports "Not charging" while the
    // adapter feeds the host; the adapter itself says so.
    return std::ranges::any_of(sources, [](const PowerSource& source) {
        if (source.IsExternalSupply())
            return source.online.value_or(false);
        return source.IsBattery() && (source.status == "Charging" || source.status == "Full");
    });
}

} // namespace

Result CanPerformUpdate(const std::filesystem::path& powerSupplyDirectory)
{
    const auto sources = platform::power::CopyPowerSources(powerSupplyDirectory);
    // A single source is allowed without looking at it.
    if (sources.size() < 2 || OnExternalPower(sources))
        return true;
    // On battery, the first battery that reports its charge decides; one
    // that does not is skipped. Without any (a desktop with more than one
    // supply) nothing can run down during the update.
    const auto battery =
        std::ranges::find_if(sources, [](const PowerSource& source) { return source.IsBattery() && source.capacity; });
    if (battery == sources.end() || *battery->capacity > kMinimumCapacity)
        return true;
    return Result(kHostBatteryLevelError);
}

} // namespace corvane::util::powercheck
