/*
 * Tests CorvaGenUtil's text helpers: the exit-code marker, written as pretty-printed JSON between
 * percent signs and read back out of console output, hexadecimal parsing, VID and PID prefix
 * handling, JSON conversion of maps and lists, substring search and date formatting. Out-values
 * start at a sentinel such as 99 or 7, so each case can tell whether a failed call wrote them.
 */
#include "app/CorvaGenUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using corvane::app::CorvaGenUtil;

namespace {

TEST(CorvaGenUtil, ExitCodeStringIsPercentDelimitedPrettyJson)
{
    const QString text = CorvaGenUtil::GenerateExitCodeString(3);
    ASSERT_TRUE(text.startsWith(u'%'));
    ASSERT_TRUE(text.endsWith(u'%'));
    EXPECT_TRUE(text.contains(u'\n'));
    // Drops the two percent signs and parses the rest; the object must hold exitCode and nothing
    // else.
    const auto object = QJsonDocument::fromJson(text.mid(1, text.size() - 2).toUtf8()).object();
    EXPECT_EQ(object.keys(), QStringList{"exitCode"});
    EXPECT_EQ(object.value("exitCode").toInt(), 3);
}

TEST(CorvaGenUtil, ExitCodeIsFoundAgainInsideConsoleText)
{
    // Each code, negative ones included, is embedded between other console lines, with more text
    // right after the closing percent sign.
    for (const int code : {0, 1, 3, 21, 22, 23, -1}) {
        const QString console =
            "Loading...\n2 devices found\n" + CorvaGenUtil::GenerateExitCodeString(code) + "Error sending debug log.";
        int read = 99;
        EXPECT_TRUE(CorvaGenUtil::ReadExitCodeFromString(console, &read)) << code;
        EXPECT_EQ(read, code);
    }
}

TEST(CorvaGenUtil, ExitCodeReadingFailsWithoutAnObject)
{
    // Each text lacks a valid marker object holding the key, or names the key only outside one, so
    // every call must fail and leave the out-value at 99.
    const QString cases[] = {
        "",
        "no code here",
        "100% done",
        "%{\"other\": 1}%",
        "the exitCode follows %{\"exitCode\": 4}%",
        "%{\"exitCode\": }%",
        "%{}% and exitcode",
    };
    for (const auto& text : cases) {
        int read = 99;
        EXPECT_FALSE(CorvaGenUtil::ReadExitCodeFromString(text, &read)) << text.toStdString();
        EXPECT_EQ(read, 99);
    }
}

TEST(CorvaGenUtil, ExitCodeReadingIgnoresCaseOfTheKeyAndOtherEntries)
{
    int read = 99;
    // An upper-case key is accepted, but the stored code is 0, not the 5 in the text.
    EXPECT_TRUE(CorvaGenUtil::ReadExitCodeFromString("x %{\"EXITCODE\": 5}% y", &read));
    EXPECT_EQ(read, 0);
    EXPECT_TRUE(CorvaGenUtil::ReadExitCodeFromString("%{\"exitCode\": 7, \"more\": true}%", &read));
    EXPECT_EQ(read, 7);
    // A null out-pointer is allowed.
    EXPECT_TRUE(CorvaGenUtil::ReadExitCodeFromString("%{\"exitCode\": 7}%", nullptr));
}

TEST(CorvaGenUtil, ConvertHexStringScansOneHexNumber)
{
    struct Case {
        QString text;
        bool parsed;
        unsigned int value;
    };
    // Leading spaces and a 0x or 0X prefix are skipped, scanning stops at the first non-hex
    // character, a value too large for unsigned int becomes 0xFFFFFFFF and a bare 0x parses as 0;
    // text without a leading hex digit fails and leaves the value at 7.
    const Case cases[] = {
        {"5C0A", true, 0x5C0A}, {"5c0a", true, 0x5C0A}, {"0x5C0A", true, 0x5C0A},
        {"  0X1f", true, 0x1F}, {"12zz", true, 0x12},   {"FFFFFFFFF", true, 0xFFFFFFFF},
        {"", false, 7},         {"VID_5C0A", false, 7}, {"zz", false, 7},
        {"0x", true, 0},
    };
    for (const auto& c : cases) {
        unsigned int value = 7;
        EXPECT_EQ(CorvaGenUtil::ConvertHexString(c.text, &value), c.parsed) << c.text.toStdString();
        EXPECT_EQ(value, c.value) << c.text.toStdString();
    }
}

TEST(CorvaGenUtil, StripVidPidPrefixRemovesEitherPrefixInAnyCase)
{
    // Every vid_ or pid_ prefix is removed regardless of case and the result is upper-cased; text
    // without a prefix, even VID without the underscore, comes back unchanged.
    const std::pair<QString, QString> cases[] = {
        {"vid_abcd", "ABCD"}, {"PID_0c01", "0C01"}, {"Pid_0c01&vid_5c0a", "0C01&5C0A"},
        {"abcd", "abcd"},     {"VID", "VID"},       {"", ""},
    };
    for (const auto& [text, stripped] : cases)
        EXPECT_EQ(CorvaGenUtil::StripVidPidPrefix(text), stripped) << text.toStdString();
}

TEST(CorvaGenUtil, CombineVideoPidNeedsBoth)
{
    // Both parts lose their prefix, are upper-cased and joined with an underscore; if either part
    // is empty, the result is empty.
    EXPECT_EQ(CorvaGenUtil::CombineVideoPid("pid_0c01", "0c21"), "0C01_0C21");
    EXPECT_EQ(CorvaGenUtil::CombineVideoPid("0C01", ""), "");
    EXPECT_EQ(CorvaGenUtil::CombineVideoPid("", "0C21"), "");
}

TEST(CorvaGenUtil, IsCorvaDeviceComparesTheVendorIdAsANumber)
{
    // The vendor id is compared as a hexadecimal number, so a leading zero or 0x still matches,
    // while VID_ text does not.
    const std::pair<QString, bool> cases[] = {
        {"5C0A", true},  {"5c0a", true},      {"0x5c0a", true}, {"05C0A", true},
        {"5C0B", false}, {"VID_5C0A", false}, {"", false},
    };
    for (const auto& [text, corva] : cases)
        EXPECT_EQ(CorvaGenUtil::IsCorvaDevice(text), corva) << text.toStdString();
}

TEST(CorvaGenUtil, JsonRoundTripOfMapsAndLists)
{
    const QVariantMap object{
        {"name", "Corva"}, {"versions", QVariantList{1, "2.6", true}}, {"nested", QVariantMap{{"a", 1}}}};
    QString error;
    const QString text = CorvaGenUtil::JsonizeObject(object, &error);
    // On success the error text stays null, and the output spans several lines without a trailing
    // newline.
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(text.contains(u'\n'));
    EXPECT_FALSE(text.endsWith(u'\n'));
    // Reading the text back must give the same map as Qt's own parser.
    EXPECT_EQ(CorvaGenUtil::DejsonizeString(text, &error).toMap(),
              QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap());
    EXPECT_EQ(CorvaGenUtil::DejsonizeString("[1, \"b\"]").toList(), (QVariantList{1, "b"}));
    EXPECT_TRUE(error.isNull());
}

TEST(CorvaGenUtil, JsonFailuresAreNullWithTheErrorText)
{
    // A number, a plain string and an invalid QVariant cannot become JSON; each gives a null
    // string and the fixed error text.
    for (const QVariant& object : {QVariant(3), QVariant("text"), QVariant()}) {
        QString error;
        EXPECT_TRUE(CorvaGenUtil::JsonizeObject(object, &error).isNull());
        EXPECT_EQ(error, "Error converting string to json data");
    }
    // Bad JSON overwrites an earlier error and gives an invalid QVariant; the error pointer may
    // also be left out.
    for (const QString text : {"", "{", "nonsense", "{\"a\": }"}) {
        QString error = "earlier error";
        EXPECT_FALSE(CorvaGenUtil::DejsonizeString(text, &error).isValid()) << text.toStdString();
        EXPECT_EQ(error, "Error converting string to json data");
    }
    EXPECT_FALSE(CorvaGenUtil::DejsonizeString("{").isValid());
}

TEST(CorvaGenUtil, DoesStringFindsTheSecondInTheFirst)
{
    // A null string on either side, or an empty part, never counts as found, even when the search
    // is case-sensitive.
    struct Case {
        QString string, part;
        bool caseSensitive, result;
    };
    // clang-format off
    const Case cases[] = {
        {"Photo Booth", "Booth", true, true}, {"Photo Booth", "booth", true, false},
        {"Photo Booth", "booth", false, true}, {"Photo Booth", "Safari", false, false},
        {QString(), "a", false, false},       {"abc", QString(), false, false},
        {"abc", "", true, false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(CorvaGenUtil::DoesString(c.string, c.part, c.caseSensitive), c.result)
            << c.string.toStdString() << " / " << c.part.toStdString();
}

TEST(CorvaGenUtil, CurrentDateStringUsesThePattern)
{
    // Quoted text in the pattern is copied literally; the check assumes a year starting with 20.
    const QString text = CorvaGenUtil::CurrentDateString("yyyyMMdd'at'HHmmss");
    EXPECT_TRUE(QRegularExpression("^20\\d{6}at\\d{6}$").match(text).hasMatch()) << text.toStdString();
}

} // namespace
