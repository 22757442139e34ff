/*
 * Feeds NestsDeeperThan generated XML and binary property lists of known depth and checks them
 * against the limit, 32 by default. XML depth counts only elements, with <plist> itself one level.
 * Binary depth counts containers by following object references, so a list containing itself
 * counts as endless. Lists too damaged to walk report not deep, leaving the reader to reject them.
 * The last test checks that Bundle::Info refuses a deep file with one diagnostic naming it.
 */
#include "platform/bundle/PropertyListDepth.h"

#include "platform/bundle/Bundle.h"
#include "platform/bundle/InfoDictionary.h"
#include "platform/log/Diagnostics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using corvane::platform::InfoDictionary;
using corvane::platform::NestsDeeperThan;

std::string NestedXml(std::size_t levels)
{
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (std::size_t i = 0; i < levels; ++i)
        text += "<array>";
    for (std::size_t i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</plist>";
}

// Writes the low `bytes` bytes of value, most significant first, as the binary format's big-endian
// integers are stored.
void Append(std::string& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = bytes; i-- > 0;)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// A binary list of one-element arrays, each holding the next (the last
// empty), or the array given by `loopTo` when set.
std::string NestedBinary(std::size_t levels, std::optional<std::size_t> loopTo = {})
{
    // Objects follow the eight-byte header directly, each a one-element array with a four-byte
    // reference or the empty array; for two levels they sit at offsets 8 and 13, and the offset
    // table at 14.
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < levels; ++i) {
        offsets.push_back(out.size());
        const bool last = i + 1 == levels;
        if (last && !loopTo) {
            out.push_back(static_cast<char>(0xA0));
            continue;
        }
        out.push_back(static_cast<char>(0xA1));
        // The last array points back at `loopTo` when given, closing a cycle; otherwise each
        // points at the next index.
        Append(out, last ? *loopTo : i + 1, 4);
    }
    const std::uint64_t table = out.size();
    for (const auto offset : offsets)
        Append(out, offset, 4);
    // The 32-byte trailer: six unused bytes, offset and reference sizes of four, the object count,
    // top object 0, and where the offset table starts.
    out.append(6, '\0');
    out.push_back(4);
    out.push_back(4);
    Append(out, levels, 8);
    Append(out, 0, 8);
    Append(out, table, 8);
    return out;
}

TEST(PropertyListDepth, CountsXmlElementsAndBinaryContainers)
{
    // 31 arrays with their <plist> reach exactly 32 levels and pass, while 32 reach 33 and fail;
    // binary containers have no wrapper, so 32 pass and 33 fail.
    EXPECT_FALSE(NestsDeeperThan(NestedXml(30)));
    // With <plist> around them.
    EXPECT_FALSE(NestsDeeperThan(NestedXml(31)));
    EXPECT_TRUE(NestsDeeperThan(NestedXml(32)));
    EXPECT_TRUE(NestsDeeperThan(NestedXml(200000)));
    EXPECT_FALSE(NestsDeeperThan(NestedBinary(32)));
    EXPECT_TRUE(NestsDeeperThan(NestedBinary(33)));
    EXPECT_TRUE(NestsDeeperThan(NestedBinary(200000)));
}

TEST(PropertyListDepth, WhatIsNoElementDoesNotCount)
{
    // Arrays inside a comment, inside CDATA and inside an entity's text are not elements; the
    // deepest real path is plist, dict, then array, key, true or string, three levels.
    const std::string inside = "<array><array><array><array>";
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"<array>\">]><plist><dict>"
                            "<!--" +
                            inside + "--><key><![CDATA[" + inside +
                            "]]></key><array/><true/>"
                            "<string>a &lt; b</string></dict></plist>";
    EXPECT_FALSE(NestsDeeperThan(xml, 3));
    EXPECT_TRUE(NestsDeeperThan(xml, 2));
}

TEST(PropertyListDepth, ABinaryListThatContainsItselfIsEndless)
{
    // One array holding itself, and five arrays whose last points back at the third.
    EXPECT_TRUE(NestsDeeperThan(NestedBinary(1, 0)));
    EXPECT_TRUE(NestsDeeperThan(NestedBinary(5, 2)));
    // The reader rejects the same cyclic list.
    EXPECT_FALSE(InfoDictionary::Parse(NestedBinary(5, 2)));
}

TEST(PropertyListDepth, DamagedBinaryListsAreLeftToTheReader)
{
    std::string list = NestedBinary(40);
    // An offset table beyond the end, then references past the last object.
    std::string far = list;
    // The trailer's last byte is the low byte of the offset-table position; raising it pushes the
    // table past the end of the data.
    far[far.size() - 1] = static_cast<char>(0xFF);
    EXPECT_FALSE(NestsDeeperThan(far));
    std::string wild = list;
    // Byte 9 is the high byte of the first array's reference, so it now names object 0x7F000001,
    // far past the 40 objects.
    wild[9] = static_cast<char>(0x7F);
    EXPECT_FALSE(NestsDeeperThan(wild));
    // The bare header has no trailer at all.
    EXPECT_FALSE(NestsDeeperThan("bplist00"));
    EXPECT_FALSE(InfoDictionary::Parse(far));
}

TEST(PropertyListDepth, TheInformationDictionaryRefusesADeepFileNamingIt)
{
    corvane::test::TempDir dir;
    const auto path = dir.Write("Info.plist", NestedXml(200000));
    std::vector<std::string> reports;
    const corvane::platform::DiagnosticSinkScope sink(
        [&reports](corvane::platform::DiagnosticLevel, const std::string& text) { reports.push_back(text); });
    // Cleared so that only what the failed Info call reports is compared, as exactly one message.
    reports.clear();
    EXPECT_FALSE(corvane::platform::Bundle(dir.Path()).Info());
    EXPECT_EQ(reports, std::vector<std::string>{"Unable to read the information dictionary " + path.string() +
                                                ": it is nested deeper than 32 levels."});
}

} // namespace
