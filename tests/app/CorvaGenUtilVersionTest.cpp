/*
 * Tests CorvaGenUtil's firmware version helpers: parsing dotted version strings into up to three
 * numbers, comparing them numerically, widening the minor number, building version keys from
 * product ids and component versions, the table of minimum versions per product pair, and the
 * shared instance.
 */
#include "app/CorvaGenUtil.h"

#include <gtest/gtest.h>

#include <climits>

using corvane::app::CorvaGenUtil;

namespace {

TEST(CorvaGenUtil, ConvertVersionStringStoresOnlyTheComponentsPresent)
{
    struct Case {
        QString text;
        bool parsed;
        int major, minor, build;
    };
    // -7 marks an out-pointer left untouched.
    const Case cases[] = {
        {"", false, -7, -7, -7},        {"8", true, 8, -7, -7},
        {"8.5", true, 8, 5, -7},        {"8.5.778", true, 8, 5, 778},
        {"8.5.778.9", true, 8, 5, 778}, {"1..3", true, 1, 0, 3},
        {"1.", true, 1, 0, -7},         {"v2.3b.x", true, 0, 3, 0},
        {" 4.+5.-6", true, 4, 5, -6},   {"99999999999.1", true, INT_MAX, 1, -7},
    };
    // Components are split at dots and read as numbers from their start: a missing or non-numeric
    // part reads as 0, signs are accepted, values beyond int clamp to INT_MAX and a fourth part is
    // ignored. An out-pointer is written only if its part exists, so 1. gives minor 0 and leaves
    // build untouched.
    for (const auto& c : cases) {
        int major = -7, minor = -7, build = -7;
        EXPECT_EQ(CorvaGenUtil::ConvertVersionString(c.text, &major, &minor, &build), c.parsed) << c.text.toStdString();
        EXPECT_EQ(major, c.major) << c.text.toStdString();
        EXPECT_EQ(minor, c.minor) << c.text.toStdString();
        EXPECT_EQ(build, c.build) << c.text.toStdString();
    }
    // All out-pointers may be null.
    EXPECT_TRUE(CorvaGenUtil::ConvertVersionString("1.2.3", nullptr, nullptr, nullptr));
}

TEST(CorvaGenUtil, CompareVersionStringComparesNumerically)
{
    struct Case {
        QString a, b;
        int result;
    };
    // Missing components count as 0 and a fourth is ignored, so 1.2 equals 1.2.0; numbers compare
    // as integers, so 1.10 beats 1.9 and 5012 beats 501. An empty first string compares lower,
    // even against an empty second one, while 0 and x compare equal.
    const Case cases[] = {
        {"1.2", "1.2.0", 0},     {"1.2.0", "1.2", 0}, {"1.10.0", "1.9.9", 1},
        {"1.9.9", "1.10.0", -1}, {"", "1.0", -1},     {"", "", -1},
        {"1.0", "", 1},          {"2", "1.99.99", 1}, {"1.2.3", "1.2.4", -1},
        {"1.2.3.9", "1.2.3", 0}, {"0", "x", 0},       {"2.6.5012", "2.6.501", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorvaGenUtil::CompareVersionString(c.a, c.b), c.result)
            << c.a.toStdString() << " vs " << c.b.toStdString();
}

TEST(CorvaGenUtil, PadVersionForLuWidensTheMinorNumber)
{
    // A 0 is appended to the minor number, so 2.1 becomes 2.10 and 2.10 becomes 2.100; a fourth
    // part is dropped, non-numeric parts become 0, and a single number comes back as it was.
    const std::pair<QString, QString> cases[] = {
        {"2.1", "2.10"}, {"2.1.300", "2.10.300"}, {"8.5.778", "8.50.778"},
        {"8", "8"},      {"2.10", "2.100"},       {"1.2.3.4", "1.20.3"},
        {"", ""},        {"x.y", "0.00"},
    };
    for (const auto& [version, padded] : cases)
        EXPECT_EQ(CorvaGenUtil::PadVersionForLu(version), padded) << version.toStdString();
    // A null input stays null rather than becoming empty.
    EXPECT_TRUE(CorvaGenUtil::PadVersionForLu(QString()).isNull());
}

TEST(CorvaGenUtil, VersionKeysAppendTaggedComponentsInOrder)
{
    struct Case {
        QString pid, video, mcu2, audio, codec, key;
    };
    // Tags follow the combined pid in the fixed order ca, mu, ad, cd, each only when its version
    // is non-empty; without a pid the key is empty.
    const Case cases[] = {
        {"0C01_0C21", "2.6", "", "", "1.4", "0C01_0C21_ca_2.6_cd_1.4"},
        {"0C01_0C21", "2.6", "3.1", "1.2", "1.4", "0C01_0C21_ca_2.6_mu_3.1_ad_1.2_cd_1.4"},
        {"0C01", "2.6.5012", "", "", "", "0C01_ca_2.6.5012"},
        {"0C01", "", "", "", "", "0C01"},
        {"", "2.6", "", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorvaGenUtil::GenerateVersionKeyFromCombinedPid(c.pid, c.video, c.mcu2, c.audio, c.codec), c.key)
            << c.key.toStdString();
}

TEST(CorvaGenUtil, VersionKeyFromPidsCombinesThemFirst)
{
    // The two pids are combined first, so a missing second pid empties the whole key.
    EXPECT_EQ(CorvaGenUtil::GenerateVersionKeyFromVideoPid("pid_0c01", "0c21", "2.6", "", "1.2", ""),
              "0C01_0C21_ca_2.6_ad_1.2");
    EXPECT_EQ(CorvaGenUtil::GenerateVersionKeyFromVideoPid("0C01", "", "2.6", "", "", ""), "");
}

TEST(CorvaGenUtil, VersionKeyWithoutPidStartsWithTheFirstComponentGiven)
{
    // Without a pid the key starts with the first tag whose version is given, with no leading
    // underscore.
    const std::tuple<QString, QString, QString, QString> cases[] = {
        {"2.6", "1.2", "1.4", "ca_2.6_ad_1.2_cd_1.4"},
        {"", "1.2", "1.4", "ad_1.2_cd_1.4"},
        {"", "", "1.4", "cd_1.4"},
        {"2.6", "", "1.4", "ca_2.6_cd_1.4"},
        {"", "", "", ""},
    };
    for (const auto& [video, audio, codec, key] : cases)
        EXPECT_EQ(CorvaGenUtil::GenerateVersionKeyFromVideoVersion(video, audio, codec), key) << key.toStdString();
}

TEST(CorvaGenUtil, FirmwareOneDotOneWhenAListedComponentIsBelowTheMinimum)
{
    // Each listed product pair has its own minimums, matched regardless of case, and a component
    // below its minimum gives true; for 0C04_0C24 even an empty video version counts as below,
    // while FFFF_FFFF and an empty pid give false.
    struct Case {
        QString pid, video, audio, codec;
        bool result;
    };
    // clang-format off
    const Case cases[] = {
        {"0C01_0C21", "2.6.5011", "", "", true},    {"0c01_0c21", "2.6.5011", "", "", true},
        {"0C01_0C21", "2.6.5012", "0.1", "0.1", false},
        {"0C02_0C22", "1.1.40", "1.1.39", "", true}, {"0C02_0C22", "1.1.40", "1.2", "0.1", false},
        {"0C03_0C23", "0.1", "0.1", "0.1", false},  {"0C04_0C24", "1.1.200", "1.1.200", "1.1.199", true},
        {"0C04_0C24", "1.1.200", "1.2", "2.0", false}, {"0C04_0C24", "", "1.2", "2.0", true},
        {"FFFF_FFFF", "0.1", "0.1", "0.1", false},  {"", "0.1", "0.1", "0.1", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(CorvaGenUtil::IsCorvaFirmwareVersionOneDotOne(c.pid, c.video, c.audio, c.codec), c.result)
            << c.pid.toStdString() << " " << c.video.toStdString() << " " << c.audio.toStdString() << " "
            << c.codec.toStdString();
}

TEST(CorvaGenUtil, SharedInstanceIsOne)
{
    // Two calls return the same object.
    EXPECT_EQ(&CorvaGenUtil::SharedInstance(), &CorvaGenUtil::SharedInstance());
}

} // namespace
