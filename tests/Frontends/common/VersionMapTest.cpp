/*
 * Tests VersionMap, which reads a plist of display versions and turns device and image component
 * maps into display versions. Keys join the camera's product id, "_ca_" and the video version,
 * with "_ad_" and the audio version when there is audio. Read returns false and empties the map
 * when the file cannot be read or its top element is no dictionary. Map returns false and leaves
 * its outputs alone when either side or the map itself is empty. Otherwise it writes each display
 * version, or "1.1" where none is known, to each output that is not null.
 */
#include "Frontends/common/VersionMap.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

namespace {

using corvane::frontend::CameraProductIdText;
using corvane::frontend::VersionMap;
using corvane::test::TempDir;

// The body goes between this head and the closing plist tag.
const std::string kPlistHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)";

std::string Plist(const std::string& body)
{
    return kPlistHead + body + "\n</plist>\n";
}

QString Text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Builds a component map from id to version string, both read as Latin-1.
QVariantMap Components(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    QVariantMap components;
    for (const auto& [id, version] : entries)
        components.insert(QString::fromLatin1(id), QString::fromLatin1(version));
    return components;
}

// Display versions of two camera firmwares, one with an audio component, and
// entries that hold no usable display version.
const std::string kMap = Plist(R"(<dict>
  <key>0C01_ca_2.6.5012</key><dict><key>Version</key><string>1.2</string></dict>
  <key>0C01_ca_2.5.4660</key><dict><key>Version</key><string>1.0.9</string></dict>
  <key>0C01_ca_2.6.5012_ad_3.1</key><dict><key>Version</key><string>1.2a</string></dict>
  <key>0C01_ca_2.0.1</key><dict><key>Version</key><string></string></dict>
  <key>0C01_ca_2.0.2</key><dict><key>Other</key><string>9.9</string></dict>
  <key>0C01_ca_2.0.3</key><string>9.9</string>
</dict>)");

class VersionMapFile : public testing::Test {
protected:
    // EXPECT rather than ASSERT, since a constructor cannot stop the test; later checks then fail
    // on their own.
    VersionMapFile() { EXPECT_TRUE(map.Read(Text(dir.Write("versionMap.plist", kMap)))); }

    TempDir dir;
    VersionMap map;
};

// The expected display versions for the device and the image.
struct MapCase {
    std::string label;
    QVariantMap device;
    QVariantMap image;
    QString deviceVersion;
    QString imageVersion;

    friend void PrintTo(const MapCase& c, std::ostream* out) { *out << c.label; }
};

class VersionMapLookup : public VersionMapFile, public testing::WithParamInterface<MapCase> {};

TEST_P(VersionMapLookup, ShowsTheDisplayVersionOrOneDotOne)
{
    const MapCase& c = GetParam();
    // Preset so the test shows Map overwrote both outputs.
    QString device = QStringLiteral("untouched");
    QString image = QStringLiteral("untouched");
    ASSERT_TRUE(map.Map(c.device, &device, c.image, &image));
    EXPECT_EQ(device, c.deviceVersion);
    EXPECT_EQ(image, c.imageVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionMapLookup,
    testing::Values(
        MapCase{"BothKnown", Components({{"video", "2.5.4660"}, {"eeprom", "1.5"}}),
                Components({{"video", "2.6.5012"}, {"eeprom", "1.6"}}), "1.0.9", "1.2"},
        MapCase{"DeviceUnknown", Components({{"video", "2.4.1"}}), Components({{"video", "2.6.5012"}}), "1.1", "1.2"},
        MapCase{"AudioIsPartOfTheKey", Components({{"video", "2.6.5012"}, {"audio", "3.1"}}),
                Components({{"video", "2.6.5012"}, {"audio", "3.2"}}), "1.2a", "1.1"},
        MapCase{"NoVideoComponent", Components({{"eeprom", "1.5"}}), Components({{"eeprom", "1.6"}}), "1.1", "1.1"},
        MapCase{"EmptyDisplayVersion", Components({{"video", "2.0.1"}}), Components({{"video", "2.0.2"}}), "1.1",
                "1.1"},
        MapCase{"EntryIsNoDictionary", Components({{"video", "2.0.3"}}), Components({{"video", "2.6.5012"}}), "1.1",
                "1.2"}),
    [](const auto& info) { return info.param.label; });

TEST_F(VersionMapFile, EmptySideMapsNothingAndLeavesTheOutputsAlone)
{
    const QVariantMap known = Components({{"video", "2.6.5012"}});
    QString device = QStringLiteral("untouched");
    QString image = QStringLiteral("untouched");
    // An empty component map on either side makes Map return false without writing.
    EXPECT_FALSE(map.Map({}, &device, known, &image));
    EXPECT_FALSE(map.Map(known, &device, {}, &image));
    EXPECT_EQ(device, "untouched");
    EXPECT_EQ(image, "untouched");

    // A map that was never read is empty and maps nothing.
    EXPECT_FALSE(VersionMap().Map(known, &device, known, &image));
    EXPECT_EQ(device, "untouched");
}

TEST_F(VersionMapFile, EitherOutputMayBeLeftOut)
{
    const QVariantMap known = Components({{"video", "2.6.5012"}});
    QString image;
    // A null output is skipped and the other is still written; Map returns true even when both are
    // null.
    EXPECT_TRUE(map.Map(known, nullptr, known, &image));
    EXPECT_EQ(image, "1.2");
    EXPECT_TRUE(map.Map(known, nullptr, known, nullptr));
}

TEST_F(VersionMapFile, FileWithoutADictionaryEmptiesTheMap)
{
    EXPECT_FALSE(map.Empty());
    for (const auto& [name, contents] :
         {std::pair{"array.plist", Plist("<array><string>0C01_ca_2.6.5012</string></array>")},
          std::pair{"string.plist", Plist("<string>1.2</string>")},
          std::pair{"broken.plist", Plist("<dict><key>0C01_ca_2.6.5012</key>")}}) {
        SCOPED_TRACE(name);
        // The map is refilled before each bad file so each failed read is seen emptying a full
        // map.
        ASSERT_TRUE(map.Read(Text(dir.Write("versionMap.plist", kMap))));
        EXPECT_FALSE(map.Read(Text(dir.Write(name, contents))));
        EXPECT_TRUE(map.Empty());
    }
    ASSERT_TRUE(map.Read(Text(dir.Write("versionMap.plist", kMap))));
    // A missing file also fails and empties the map.
    EXPECT_FALSE(map.Read(Text(dir / "missing.plist")));
    EXPECT_TRUE(map.Empty());
}

TEST_F(VersionMapFile, EmptyDictionaryIsReadButMapsNothing)
{
    // An empty dictionary is a valid file, yet the map is empty and maps nothing.
    EXPECT_TRUE(map.Read(Text(dir.Write("none.plist", Plist("<dict/>")))));
    EXPECT_TRUE(map.Empty());
    const QVariantMap known = Components({{"video", "2.6.5012"}});
    EXPECT_FALSE(map.Map(known, nullptr, known, nullptr));
}

TEST(VersionMap, KeysNameTheCameraByItsProductId)
{
    // The product id that starts every key in kMap.
    EXPECT_EQ(CameraProductIdText(), "0C01");
}

// The map shipped in the bundle: the shipped firmware has a display version;
// the older firmware of the emulated cameras is left out, so it shows as 1.1.
TEST(ShippedVersionMap, MapsTheShippedFirmwareAndLeavesTheOlderOneAtOneDotOne)
{
    VersionMap map;
    // Read with no argument reads the map shipped in the bundle.
    ASSERT_TRUE(map.Read());
    QString device;
    QString image;
    ASSERT_TRUE(map.Map(Components({{"video", "2.5.4660"}, {"eeprom", "1.5"}}), &device,
                        Components({{"video", "2.6.5012"}, {"eeprom", "1.6"}}), &image));
    EXPECT_EQ(device, "1.1");
    EXPECT_EQ(image, "1.2");
}

} // namespace
