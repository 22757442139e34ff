#pragma once

#include "support/TempDir.h"

#include <filesystem>

namespace corvane::test {

// A host's power-supply class folder, shaped like /sys/class/power_supply,
// in `dir`: a mains adapter that says nothing of being online and a battery
// at 12 % discharging, a laptop the power check refuses. Returns the folder
// for CORVA_POWER_SUPPLY_DIR.
std::filesystem::path WriteLowBatteryPowerSupplies(const TempDir& dir);

} // namespace corvane::test
