#pragma once

#include <filesystem>
#include <optional>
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
// feeds it. Attributes the source does not report, or that cannot be read,
// are absent.
struct PowerSource {
    std::string name;
    // The kernel's type: "Mains", "Battery", "USB", "UPS", ...
    std::string type;
    // "Charging", "Discharging", "Not charging", "Full", "Unknown".
    std::string status;
    // Percent, 0 to 100; a value outside that range is no capacity.
    std::optional<int> capacity;
    // Whether an adapter or port supplies power.
    std::optional<bool> online;

    bool IsBattery() const { return type == "Battery"; }
    // A mains adapter, or a USB port of any kind ("USB", "USB_C", "USB_PD", ...).
    bool IsExternalSupply() const { return type == "Mains" || type.starts_with("USB"); }
};

// The power sources of the host found in `directory`, in name order. Supplies
// of attached devices (scope "Device", such as a wireless mouse's battery) are
// not the host's and are left out. A missing or unreadable directory yields
// no source. An attribute that is there but no regular file (a named pipe
// put in a test tree) is reported naming it, and counts as absent.
std::vector<PowerSource> CopyPowerSources(const std::filesystem::path& directory = PowerSupplyDirectory());

} // namespace corvane::platform::power
