#include "util/PowerCheck.h"

#include <algorithm>

namespace corvane::util::powercheck {

namespace {

constexpr int kMinimumCapacity = 50;

} // namespace

Result CanPerformUpdate(const std::filesystem::path& powerSupplyDirectory)
{
    const auto sources = platform::power::CopyPowerSources(powerSupplyDirectory);
    // A single source is allowed without looking at it.
    if (sources.size() < 2)
        return true;
    const auto battery = std::ranges::find_if(sources, &platform::power::PowerSource::IsBattery);
    // Several sources but no battery (a desktop with more than one supply):
    // nothing can run down during the update.
    if (battery == sources.end())
        return true;
    if (battery->currentCapacity > kMinimumCapacity || battery->isCharging)
        return true;
    return Result(kHostBatteryLevelError);
}

} // namespace corvane::util::powercheck
