#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::platform::power {

// Where the kernel lists the power supplies it knows.
inline constexpr const char* kPowerSupplyDirectory = "/sys/class/power_supply";

// CORVA_POWER_SUPPLY_DIR when set and not empty, so that a run can be shown
// a host of another shape (a laptop on a low battery); otherwise
// kPowerSupplyDirectory.
std::filesystem::path PowerSupplyDirectory();

// One power source of the host: a mains adapter, a battery, a USB port that
// feeds it.
struct PowerSource {
    std::string name;
    // The kernel's type: "Mains", "Battery", "USB", "UPS", ...
    std::string type;
    // Percent; 0 when the source does not report it.
    std::int16_t currentCapacity = 0;
    bool isCharging = false;

    bool IsBattery() const { return type == "Battery"; }
};

// The power sources of the host found in `directory`, in name order. Supplies
// of attached devices (scope "Device", such as a wireless mouse's battery) are
// not the host's and are left out. A missing or unreadable directory yields
// no source.
std::vector<PowerSource> CopyPowerSources(const std::filesystem::path& directory = PowerSupplyDirectory());

} // namespace corvane::platform::power
