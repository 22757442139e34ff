#pragma once

#include "platform/power/PowerSources.h"
#include "util/Result.h"

#include <filesystem>

namespace corvane::util::powercheck {

// The host-battery error of the updater's error table.
inline constexpr unsigned long kHostBatteryLevelError = 223;

// Whether the host's power situation allows an update: success, or failure
// with kHostBatteryLevelError when the host runs on a battery at 50 % or
// less. The host is on external power when a mains or USB supply is online
// or a battery is charging or full; a host that lists a single source, or no
// battery that reports its charge (0 to 100), may update.
Result CanPerformUpdate(const std::filesystem::path& powerSupplyDirectory = platform::power::PowerSupplyDirectory());

} // namespace corvane::util::powercheck
