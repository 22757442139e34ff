// The version fields through the version map: display versions where the
// map knows the raw ones, "1.1" where it does not, raw versions without map.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/VersionMap.h"
#include "Frontends/common/WindowText.h"

#include <optional>
#include <ostream>

namespace corvane::test {
namespace {

using frontend::Text;

// Builds a plist whose keys are the camera's product id, "_ca_" and a raw video version, each
// mapping to a dict with a Version string.
std::string VersionMap(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
)";
    for (const auto& [video, display] : entries)
        plist += "<key>" + frontend::CameraProductIdText().toStdString() + "_ca_" + video +
                 "</key><dict><key>Version</key><string>" + display + "</string></dict>\n";
    return plist + "</dict>\n</plist>\n";
}

struct VersionCase {
    const char* label;
    std::optional<std::string> versionMap;
    std::string current;
    std::string target;
    std::string mappedVersion;

    friend void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.label; }
};

class VersionDisplay : public WindowTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionDisplay, ShowsTheVersionsTheMapGives)
{
    const VersionCase& c = GetParam();
    Resources resources;
    // Without a map, the bundle is built without one and the default file is then deleted, so no
    // map file exists at all. This differs from EmptyMap, which ships an empty dictionary.
    if (c.versionMap)
        resources["versionMap.plist"] = *c.versionMap;
    const TestBundle bundle(resources);
    if (!c.versionMap)
        std::filesystem::remove(std::filesystem::path(std::getenv("CORVA_BUNDLE_DIR")) / "Resources/versionMap.plist");
    Open("camera-outdated");

    // The current version view shows the version followed by the Info link text.
    EXPECT_EQ(Shown(Ui().currentVersionView), c.current + " " + Text("Info").toStdString());
    EXPECT_EQ(Shown(Ui().targetVersionField), c.target);
    // The mapped version is the target's display version, or empty when the map gives none.
    EXPECT_EQ(Controller().mappedVersion().toStdString(), c.mappedVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, VersionDisplay,
    testing::Values(
        VersionCase{"BothKnown", VersionMap({{"2.5.4660", "6.9"}, {"2.6.5012", "7.0"}}), "6.9", "7.0", "7.0"},
        VersionCase{"DeviceUnknown", VersionMap({{"2.6.5012", "7.0"}}), "1.1", "7.0", "7.0"},
        VersionCase{"EmptyDisplayVersion", VersionMap({{"2.5.4660", ""}, {"2.6.5012", "7.0"}}), "1.1", "7.0", "7.0"},
        VersionCase{"NoMap", std::nullopt, "2.5.4660", "2.6.5012", ""},
        VersionCase{"EmptyMap", VersionMap({}), "2.5.4660", "2.6.5012", ""}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.label; });

} // namespace
} // namespace corvane::test
