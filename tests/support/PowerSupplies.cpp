/*
 * Builds a fake power-supply tree in the temporary folder: each supply's attribute files go under
 * power/devices, and power/class holds directory symlinks to them, so a reader walking the class
 * folder must follow links to reach the files.
 */
#include "support/PowerSupplies.h"

namespace corvane::test {

std::filesystem::path WriteLowBatteryPowerSupplies(const TempDir& dir)
{
    namespace fs = std::filesystem;
    dir.Write("power/devices/AC/type", "Mains\n");
    dir.Write("power/devices/BAT0/type", "Battery\n");
    dir.Write("power/devices/BAT0/capacity", "12\n");
    dir.Write("power/devices/BAT0/status", "Discharging\n");
    fs::create_directories(dir / "power/class");
    // Linked as sysfs links its class entries to the devices.
    fs::create_directory_symlink(dir / "power/devices/AC", dir / "power/class/AC");
    fs::create_directory_symlink(dir / "power/devices/BAT0", dir / "power/class/BAT0");
    return dir / "power/class";
}

} // namespace corvane::test
