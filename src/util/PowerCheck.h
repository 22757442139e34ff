#pragma once

#include "platform/power/PowerSources.h"
#include "util/Result.h"

#include <filesystem>

namespace corvane::util::powercheck {

// The host-battery error of the updater's error table.
inline constexpr unsigned long kHostBatteryLevelError = 223;

// Whether the host's power situation allows an update: success, or failure
// with kHostBatteryLevelError when the battery is low and not charging.
Result CanPerformUpdate(const std::filesystem::path& powerSupplyDirectory = platform::power::PowerSupplyDirectory());

} // namespace corvane::util::powercheck
