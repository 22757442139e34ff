/*
 * Tests guid: parsing text in either case, the exact messages for texts of the wrong length or
 * with bad content, round trips through lowercase and uppercase text, the canonical 16-byte form
 * in text order, and ordering by stored bytes, including its use as a std::map key.
 */
#include "util/guid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

using corvane::util::guid;

namespace {

// Returns the message of the invalid_argument thrown while parsing, or "parsed" if construction
// succeeds, so each case can name the error it expects.
std::string ParseError(const char* text)
{
    try {
        guid parsed(text);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "parsed";
}

} // namespace

TEST(Guid, ParsesFieldsInEitherCase)
{
    const guid lower("69678ee4-410f-40db-a850-7420d7d8240e");
    EXPECT_EQ(lower.Data1, 0x69678ee4u);
    EXPECT_EQ(lower.Data2, 0x410f);
    EXPECT_EQ(lower.Data3, 0x40db);
    EXPECT_EQ(lower.Data4, (std::array<std::uint8_t, 8>{0xa8, 0x50, 0x74, 0x20, 0xd7, 0xd8, 0x24, 0x0e}));
    EXPECT_EQ(guid("69678EE4-410F-40DB-A850-7420D7D8240E"), lower);
}

TEST(Guid, RejectsMalformedTexts)
{
    const std::string length = "Invalid GUID format (unexpected length)";
    const std::string parse = "Invalid GUID format (unable to parse)";
    struct Case {
        const char* text;
        std::string message;
    };
    // Braces and texts that are one character short or long fail the length check, and so does the
    // empty text. Texts of the right length fail parsing when they hold a non-hex digit, a wrong
    // separator, or a dash in the wrong place.
    const Case cases[] = {
        {"{69678ee4-410f-40db-a850-7420d7d8240e}", length}, {"69678ee4-410f-40db-a850-7420d7d8240", length},
        {"69678ee4-410f-40db-a850-7420d7d8240e0", length},  {"", length},
        {"x9678ee4-410f-40db-a850-7420d7d8240e", parse},    {"69678ee4-410f-40db-a850-74z0d7d8240e", parse},
        {"69678ee4+410f-40db-a850-7420d7d8240e", parse},    {"69678ee4-410f-40db-a8507-420d7d8240e", parse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST(Guid, TextFormsRoundTrip)
{
    const guid id("69678EE4-410F-40DB-A850-7420D7D8240E");
    // ToString writes lowercase whatever case was parsed.
    EXPECT_EQ(id.ToString(), "69678ee4-410f-40db-a850-7420d7d8240e");
    EXPECT_EQ(id.ToUpperString(), "69678EE4-410F-40DB-A850-7420D7D8240E");
    EXPECT_EQ(guid(id.ToString().c_str()), id);
    EXPECT_EQ(guid().ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, CanonicalBytesFollowTheTextOrder)
{
    // CanonicalBytes follows the text order, even though Data1 is stored least significant byte
    // first.
    const guid id("00112233-4455-6677-8899-aabbccddeeff");
    const std::array<std::uint8_t, 16> expected{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(id.CanonicalBytes(), expected);
    EXPECT_EQ(guid::FromCanonicalBytes(expected), id);
}

TEST(Guid, OrderingComparesTheStoredLittleEndianBytes)
{
    // Data1 is stored least significant byte first, so 0x00000100 (stored
    // 00 01 00 00) sorts after 0x01000000 (stored 00 00 00 01).
    const guid a("01000000-0000-0000-0000-000000000000");
    const guid b("00000100-0000-0000-0000-000000000000");
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);

    // Data4 bytes are stored as written.
    const guid c("00000000-0000-0000-0001-000000000000");
    const guid d("00000000-0000-0000-0100-000000000000");
    EXPECT_TRUE(c < d);

    EXPECT_FALSE(a < a);
    EXPECT_FALSE(a == b);

    // emplace keeps an existing equal key, so b keeps 1 and the map holds two entries. begin() is
    // a, since a < b.
    std::map<guid, int> index;
    index.emplace(b, 1);
    index.emplace(a, 0);
    index.emplace(guid("00000100-0000-0000-0000-000000000000"), 2);
    ASSERT_EQ(index.size(), 2u) << "an equal key keeps its first entry";
    EXPECT_EQ(index.begin()->first, a);
    EXPECT_EQ(index.at(b), 1);
}
