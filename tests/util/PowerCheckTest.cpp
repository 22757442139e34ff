/*
 * Builds fake power_supply trees in a temporary directory and checks powercheck::CanPerformUpdate
 * against them. The result converts to true when the update may run and otherwise carries error
 * 223. Each supply becomes a directory of one-line attribute files, linked into class/power_supply
 * as the kernel's tree is. The cases pin down which batteries count, how capacity, status, scope
 * and the online attribute decide, how unreadable attributes are reported, and where the directory
 * comes from.
 */
#include "util/PowerCheck.h"

#include "platform/log/Diagnostics.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::test::TempDir;
namespace powercheck = corvane::util::powercheck;

// Each field becomes an attribute file of the same name. Capacity and online are written only when
// set, status and scope only when not empty, and type always.
struct Supply {
    std::string name;
    std::string type;
    std::optional<std::string> capacity;
    std::string status;
    std::string scope;
    std::optional<std::string> online;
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
        if (supply.online)
            dir.Write(device + "online", *supply.online + "\n");
        // The entry is a directory symlink to the supply's folder under devices, so the code under
        // test has to follow links.
        std::filesystem::create_directory_symlink(dir / device, root / supply.name);
    }
    return root;
}

// Mains with no online file, with online 0, and with online 1.
const Supply kMains{"AC", "Mains", std::nullopt, "", "", std::nullopt};
const Supply kMainsOff{"AC", "Mains", std::nullopt, "", "", "0"};
const Supply kMainsOn{"AC", "Mains", std::nullopt, "", "", "1"};
// A USB-C port with a programmable supply reports 2.
const Supply kUsbCOn{"ucsi-source-psy-USBC000:001", "USB", std::nullopt, "", "", "2"};
const Supply kUsbCOff{"ucsi-source-psy-USBC000:001", "USB", std::nullopt, "", "", "0"};

// Host batteries carry scope System and no online attribute.
Supply Battery(std::string name, std::optional<std::string> capacity, std::string status)
{
    return {std::move(name), "Battery", std::move(capacity), std::move(status), "System", std::nullopt};
}

// A wireless mouse's battery: a supply of a device, not of the host.
const Supply kMouse{"0003:046D:4082.0001", "Battery", "5", "Discharging", "Device", std::nullopt};

// Lets gtest print a case by its label instead of its bytes.
void PrintTo(const PowerCase& c, std::ostream* out)
{
    *out << c.label;
}

class PowerCheck : public testing::TestWithParam<PowerCase> {};

// Whenever the update is refused, GetError reports 223; when it is allowed, 0.
TEST_P(PowerCheck, DecidesOnTheFirstHostBattery)
{
    TempDir dir;
    const auto root = MakePowerSupplyTree(dir, GetParam().supplies);
    const auto result = powercheck::CanPerformUpdate(root);
    EXPECT_EQ(static_cast<bool>(result), GetParam().allowed);
    EXPECT_EQ(result.GetError(), GetParam().allowed ? 0u : 223u);
}

// The expected results follow these rules. A lone host battery, with no other supply, is allowed
// whatever its charge. With another supply present, a discharging battery at 50 or below is
// refused and one at 51 is allowed. Charging or Full allows. Not charging and discharging are
// allowed only when mains or USB-C reports a non-zero online value. A capacity that is missing,
// unparsable, negative or above 100 skips that battery and leaves the next one to decide. A
// charging second battery allows. Device-scope batteries are ignored.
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
        PowerCase{"LowFullBatteryIsOnMains", {kMainsOff, Battery("BAT0", "40", "Full")}, true},
        // A charge threshold: the battery neither charges nor discharges.
        PowerCase{"NotChargingOnMainsOnline", {kMainsOn, Battery("BAT0", "40", "Not charging")}, true},
        PowerCase{"NotChargingMainsOffline", {kMainsOff, Battery("BAT0", "40", "Not charging")}, false},
        PowerCase{"DischargingMainsOnline", {kMainsOn, Battery("BAT0", "10", "Discharging")}, true},
        PowerCase{"UsbCOnline", {kUsbCOn, Battery("BAT0", "10", "Discharging")}, true},
        PowerCase{"UsbCOffline", {kUsbCOff, Battery("BAT0", "10", "Discharging")}, false},
        PowerCase{"MainsOfflineAboveHalf", {kMainsOff, Battery("BAT0", "80", "Discharging")}, true},
        PowerCase{"BatteryWithoutCapacityIsSkipped", {kMains, Battery("BAT0", std::nullopt, "Discharging")}, true},
        PowerCase{"UnreadableCapacityIsSkipped", {kMains, Battery("BAT0", "n/a", "Discharging")}, true},
        PowerCase{"CapacityAboveFullIsSkipped", {kMainsOff, Battery("BAT0", "99999", "Discharging")}, true},
        PowerCase{"NegativeCapacityIsSkipped", {kMainsOff, Battery("BAT0", "-1", "Discharging")}, true},
        PowerCase{"SkippedBatteryLeavesTheNextToDecide",
                  {kMainsOff, Battery("BAT0", "99999", "Discharging"), Battery("BAT1", "30", "Discharging")},
                  false},
        PowerCase{"FirstBatteryDecides",
                  {kMains, Battery("BAT0", "40", "Discharging"), Battery("BAT1", "90", "Discharging")},
                  false},
        PowerCase{"SecondBatteryChargingMeansMains",
                  {Battery("BAT0", "40", "Discharging"), Battery("BAT1", "90", "Charging")},
                  true},
        PowerCase{"DeviceBatteryIsSkipped", {kMouse, kMains, Battery("BAT0", "80", "Discharging")}, true},
        PowerCase{"DeviceBatteryDoesNotMakeASecondSource", {kMouse, Battery("BAT0", "10", "Discharging")}, true},
        PowerCase{"SeveralSuppliesNoBattery",
                  {Supply{"ucsi-source-psy-USBC000:001", "USB", std::nullopt, "", "", std::nullopt},
                   Supply{"ucsi-source-psy-USBC000:002", "USB", std::nullopt, "", "", std::nullopt}},
                  true}),
    [](const testing::TestParamInfo<PowerCase>& info) { return info.param.label; });

// Both online and capacity are replaced with named pipes. Each is reported once and treated as
// absent, so BAT0 is skipped and the update is allowed.
TEST(PowerCheckDirectory, AnAttributeThatIsNoFileIsReportedAndSkipped)
{
    TempDir dir;
    const auto root = MakePowerSupplyTree(dir, {kMainsOff, Battery("BAT0", "10", "Discharging")});
    // A named pipe nobody writes to would hold a reader forever.
    const auto online = root / "AC" / "online";
    std::filesystem::remove(online);
    ASSERT_EQ(mkfifo(online.c_str(), 0600), 0);
    const auto capacity = root / "BAT0" / "capacity";
    std::filesystem::remove(capacity);
    ASSERT_EQ(mkfifo(capacity.c_str(), 0600), 0);
    std::vector<std::string> reports;
    const corvane::platform::DiagnosticSinkScope sink(
        [&reports](corvane::platform::DiagnosticLevel, const std::string& text) { reports.push_back(text); });
    reports.clear();
    EXPECT_TRUE(powercheck::CanPerformUpdate(root));
    // The reports are sorted so the comparison does not depend on which attribute is read first.
    std::ranges::sort(reports);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"Unable to read the power-supply attribute " + online.string() +
                                            ": it is a named pipe, not a regular file; it counts as not reported.",
                                        "Unable to read the power-supply attribute " + capacity.string() +
                                            ": it is a named pipe, not a regular file; it counts as not reported."}));
}

// A tree that does not exist allows the update.
TEST(PowerCheckDirectory, MissingDirectoryAllowsTheUpdate)
{
    TempDir dir;
    EXPECT_TRUE(powercheck::CanPerformUpdate(dir / "absent"));
}

// With no argument, CanPerformUpdate reads the tree named by CORVA_POWER_SUPPLY_DIR, here one
// whose battery at 10% is refused. An empty value falls back to /sys/class/power_supply.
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
