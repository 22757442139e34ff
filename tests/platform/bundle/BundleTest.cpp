/*
 * Builds bundle directories in a temporary folder and checks Bundle's lookups. It covers resource
 * files under Resources, localised ones under a language's .lproj folder, typed values of the
 * Info.plist dictionary, and the main bundle chosen by the CORVA_BUNDLE_DIR variable. Missing
 * files, wrong types and unreadable lists give an empty result rather than an error.
 */
#include "platform/bundle/Bundle.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using corvane::platform::Bundle;
using corvane::test::TempDir;

namespace {

const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleShortVersionString</key><string>1.2.3</string>
<key>Flag</key><true/>
</dict></plist>
)";

} // namespace

TEST(Bundle, FindsResourcesAndLocalisedResources)
{
    TempDir dir;
    dir.Write("Resources/VIDEO.bin", "x");
    dir.Write("Resources/de.lproj/License.txt", "y");
    const Bundle bundle(dir.Path());
    EXPECT_EQ(bundle.PathForResource("VIDEO", "bin"), dir / "Resources/VIDEO.bin");
    // A language looks only in its own .lproj folder, so the French lookup below finds nothing
    // although a German copy exists.
    EXPECT_EQ(bundle.PathForResource("License", "txt", "de"), dir / "Resources/de.lproj/License.txt");
    EXPECT_FALSE(bundle.PathForResource("EEPROM", "bin"));
    EXPECT_FALSE(bundle.PathForResource("License", "txt", "fr"));
    EXPECT_FALSE(bundle.PathForResource("de", "lproj")) << "a directory is not a resource file";
}

TEST(Bundle, ReadsTheInformationDictionary)
{
    TempDir dir;
    dir.Write("Info.plist", kInfo);
    const Bundle bundle(dir.Path());
    EXPECT_EQ(bundle.InfoString("CFBundleShortVersionString"), "1.2.3");
    EXPECT_EQ(bundle.InfoBool("Flag"), true);
    // A key of another type than asked for gives nothing, not a converted value.
    EXPECT_FALSE(bundle.InfoString("Flag")) << "wrong type";
    EXPECT_FALSE(bundle.InfoString("Missing"));
}

TEST(Bundle, UnreadableDictionaryYieldsNothing)
{
    TempDir dir;
    dir.Write("Info.plist", "not a property list");
    EXPECT_FALSE(Bundle(dir.Path()).InfoString("CFBundleName"));
    EXPECT_FALSE(Bundle(dir / "missing").InfoString("CFBundleName"));
}

TEST(Bundle, MainBundleIsTheStagedCopyUnlessOverridden)
{
    // The variable is process-wide, so it is cleared before and after to keep other tests on the
    // staged bundle.
    unsetenv("CORVA_BUNDLE_DIR");
    EXPECT_EQ(Bundle::Main().InfoString("CFBundleName"), "corva-fwupdate");
    TempDir dir;
    setenv("CORVA_BUNDLE_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(Bundle::Main().Root(), dir.Path());
    unsetenv("CORVA_BUNDLE_DIR");
}
