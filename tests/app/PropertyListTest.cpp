/*
 * Checks ReadPropertyList on temporary files. A well-formed XML list reads back as nested values
 * with no report. A file that is too deep, too large or not a regular file gives an invalid value
 * and exactly one diagnostic naming its path. The fixture collects every diagnostic text in
 * reports through a sink scope that lives as long as the test.
 */
#include "app/PropertyList.h"

#include "platform/log/Diagnostics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using corvane::test::TempDir;

class PropertyListFile : public testing::Test {
protected:
    // The sink lambda captures this and appends to reports. reports is declared before sink_, so
    // it already exists when the sink is built.
    PropertyListFile()
        : sink_([this](corvane::platform::DiagnosticLevel, const std::string& text) { reports.push_back(text); })
    {
        reports.clear();
    }

    // The file's value, which must be invalid, and the one report about it.
    std::string Refusal(const std::filesystem::path& path)
    {
        // Clears earlier reports so that the count checked below covers this one read only.
        reports.clear();
        EXPECT_FALSE(corvane::app::ReadPropertyList(QString::fromStdString(path.string())).isValid());
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? "" : reports.front();
    }

    TempDir dir;
    std::vector<std::string> reports;

private:
    corvane::platform::DiagnosticSinkScope sink_;
};

TEST_F(PropertyListFile, ReadsAnHonestList)
{
    const auto path = dir.Write("versionMap.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                    "<key>a</key><array><string>b</string></array></dict></plist>");
    const auto value = corvane::app::ReadPropertyList(QString::fromStdString(path.string())).toMap();
    EXPECT_EQ(value.value("a").toList().value(0).toString(), "b");
    EXPECT_TRUE(reports.empty());
}

TEST_F(PropertyListFile, RefusesDeepHugeAndUnreadableFilesNamingThem)
{
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Opens 200000 dict levels and never closes them, far past the 32-level limit. The report
    // names the depth, not the missing end tags.
    for (int i = 0; i < 200000; ++i)
        deep += "<dict><key>k</key>";
    const auto nested = dir.Write("versionMap.plist", deep);
    EXPECT_EQ(Refusal(nested),
              "Unable to read the property list " + nested.string() + ": it is nested deeper than 32 levels.");

    const auto huge = dir.Write("Info.plist", "");
    // truncate gives the file a size of 56 << 20 bytes, that is 56 MiB, without writing any data,
    // which is above the 4 MiB limit.
    ASSERT_EQ(truncate(huge.c_str(), off_t{56} << 20), 0);
    EXPECT_EQ(Refusal(huge), "Unable to read the property list " + huge.string() +
                                 ": it is larger than 4 MiB, more than such a file ever holds.");

    const auto pipe = dir / "pipe.plist";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Refusal(pipe),
              "Unable to read the property list " + pipe.string() + ": it is a named pipe, not a regular file.");

    reports.clear();
    // A file that does not exist gives an invalid value but no report at all.
    EXPECT_FALSE(corvane::app::ReadPropertyList(QString::fromStdString((dir / "absent").string())).isValid());
    EXPECT_TRUE(reports.empty());
}

} // namespace
