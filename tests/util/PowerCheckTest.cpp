#include "util/PowerCheck.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::test::TempDir;
namespace powercheck = corvane::util::powercheck;

struct Supply {
    std::string name;
    std::string type;
    std::optional<std::string> capacity;
    std::string status;
    std::string scope;
};

struct PowerCase {
    std::string label;
    std::vector<Supply> supplies;
    bool allowed;
};

// Builds a power_supply folder shaped like the kernel's: every entry is a
// symbolic link to the supply's folder elsewhere in the tree.
std::filesystem::path MakePowerSupplyTree(const TempDir& dir, const std::vector<Supply>& supplies)
{
    const auto root = dir / "class/power_supply";
    std::filesystem::create_directories(root);
    for (const auto& supply : supplies) {
        const std::string device = "devices/" + supply.name + "/";
        dir.Write(device + "type", supply.type + "\n");
        if (supply.capacity)
            dir.Write(device + "capacity", *supply.capacity + "\n");
        if (!supply.status.empty())
            dir.Write(device + "status", supply.status + "\n");
        if (!supply.scope.empty())
            dir.Write(device + "scope", supply.scope + "\n");
        std::filesystem::create_directory_symlink(dir / device, root / supply.name);
    }
    return root;
}

const Supply kMains{"AC", "Mains", std::nullopt, "", ""};

Supply Battery(std::string name, std::optional<std::string> capacity, std::string status)
{
    return {std::move(name), "Battery", std::move(capacity), std::move(status), "System"};
}

// A wireless mouse's battery: a supply of a device, not of the host.
const Supply kMouse{"0003:046D:4082.0001", "Battery", "5", "Discharging", "Device"};

void PrintTo(const PowerCase& c, std::ostream* out)
{
    *out << c.label;
}

class PowerCheck : public testing::TestWithParam<PowerCase> {};

TEST_P(PowerCheck, DecidesOnTheFirstHostBattery)
{
    TempDir dir;
    const auto root = MakePowerSupplyTree(dir, GetParam().supplies);
    const auto result = powercheck::CanPerformUpdate(root);
    EXPECT_EQ(static_cast<bool>(result), GetParam().allowed);
    EXPECT_EQ(result.GetError(), GetParam().allowed ? 0u : 223u);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PowerCheck,
    testing::Values(
        PowerCase{"NoSupplies", {}, true}, PowerCase{"DesktopWithOneAdapter", {kMains}, true},
        PowerCase{"SingleLowBatteryIsNotLookedAt", {Battery("BAT0", "10", "Discharging")}, true},
        PowerCase{"LaptopAtHalfDischarging", {kMains, Battery("BAT0", "50", "Discharging")}, false},
        PowerCase{"LaptopAboveHalf", {kMains, Battery("BAT0", "51", "Discharging")}, true},
        PowerCase{"LaptopAtHalfCharging", {kMains, Battery("BAT0", "50", "Charging")}, true},
        PowerCase{"LaptopLowNotCharging", {kMains, Battery("BAT0", "20", "Not charging")}, false},
        PowerCase{"LaptopFull", {kMains, Battery("BAT0", "100", "Full")}, true},
        PowerCase{"BatteryWithoutCapacityCountsAsEmpty", {kMains, Battery("BAT0", std::nullopt, "Discharging")}, false},
        PowerCase{"UnreadableCapacityCountsAsEmpty", {kMains, Battery("BAT0", "n/a", "Discharging")}, false},
        PowerCase{"FirstBatteryDecides",
                  {kMains, Battery("BAT0", "40", "Discharging"), Battery("BAT1", "90", "Discharging")},
                  false},
        PowerCase{"DeviceBatteryIsSkipped", {kMouse, kMains, Battery("BAT0", "80", "Discharging")}, true},
        PowerCase{"DeviceBatteryDoesNotMakeASecondSource", {kMouse, Battery("BAT0", "10", "Discharging")}, true},
        PowerCase{"SeveralSuppliesNoBattery",
                  {Supply{"ucsi-source-psy-USBC000:001", "USB", std::nullopt, "", ""},
                   Supply{"ucsi-source-psy-USBC000:002", "USB", std::nullopt, "", ""}},
                  true}),
    [](const testing::TestParamInfo<PowerCase>& info) { return info.param.label; });

TEST(PowerCheckDirectory, MissingDirectoryAllowsTheUpdate)
{
    TempDir dir;
    EXPECT_TRUE(powercheck::CanPerformUpdate(dir / "absent"));
}

TEST(PowerCheckDirectory, TheEnvironmentCanNameAnotherTree)
{
    TempDir dir;
    corvane::test::ScopedEnv env;
    env.Set("CORVA_POWER_SUPPLY_DIR", MakePowerSupplyTree(dir, {kMains, Battery("BAT0", "10", "Discharging")}));
    EXPECT_EQ(powercheck::CanPerformUpdate().GetError(), 223u);
    env.Set("CORVA_POWER_SUPPLY_DIR", "");
    EXPECT_EQ(corvane::platform::power::PowerSupplyDirectory(), "/sys/class/power_supply");
}

} // namespace
