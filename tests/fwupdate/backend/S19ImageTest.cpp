/*
 * Checks S19Image against short S-record texts built with the SRecord helper. Each case of the
 * table parses one text, then compares the Parse result, Parsed(), the block count, the byte count
 * and single-byte reads. The second test checks LayoutProblem's message for images that do parse
 * but overrun 0xFFFF or cover one address twice. The last test shows that a failed Parse, and
 * Clear, drop an image parsed earlier.
 */
#include "fwupdate/backend/S19Image.h"

#include "fwupdate/backend/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using corvane::fwupdate::backend::S19Image;
using corvane::test::SRecord;

// Copies the characters unchanged and adds no line end, so each case chooses its own line ends.
std::vector<unsigned char> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Each char is cast to unsigned char before std::tolower, because passing a negative char to it is
// undefined.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An S0 header at address 0 whose one data byte is 'H'.
const std::string kHeader = SRecord('0', 0, {'H'});
// An S9 end record with no data; it closes the current block.
const std::string kEnd = SRecord('9', 0, {});
// An S1 record that puts AA 55 01 at addresses 0x10, 0x11 and 0x12. The tables below count and
// read these three bytes.
const std::string kData = SRecord('1', 0x0010, {0xAA, 0x55, 0x01});

// One table row: the text to parse and what the image must show afterwards.
struct ParseCase {
    const char* what;
    std::string text;
    // What Parse must return, and what Parsed() must report after it.
    bool parses;
    // Expected Blocks().size(). A block is closed by an end record that has its own line end.
    std::size_t blocks;
    // Expected CountImageBytes(). Bytes repeated into a later block count again, as in the 3 + 3 +
    // 1 case.
    std::size_t count;
    // Addresses looked up, with the byte expected or none.
    std::map<std::uint16_t, std::optional<std::uint8_t>> bytes;
};

// In the last-end-record case, the trailing S1 at 0 is left out, so a read at 0 finds nothing. In
// the repeat case, the second block holds kData's three bytes again plus the new byte at 0x20,
// giving 7.
TEST(S19Image, ParsesRecordsIntoBlocksOrRejectsTheWholeImage)
{
    // A rejected text must leave 0 blocks and 0 bytes even when its earlier lines were valid. The
    // blank-at-line-end case checks that 0x10 is then unreadable.
    const std::string crlf = "\r\n";
    // clang-format off
    const std::vector<ParseCase> cases{
        {"header, data, end with CR LF", kHeader + crlf + kData + crlf + kEnd + crlf, true, 1, 3,
         {{0x10, 0xAA}, {0x12, 0x01}, {0x0F, std::nullopt}, {0x13, std::nullopt}}},
        {"LF ends and blank lines", "\n" + kHeader + "\n\n" + kData + "\r\r\n" + kEnd + "\n", true, 1, 3,
         {{0x11, 0x55}}},
        {"lower-case digits", "S" + Lower(kData.substr(1)) + "\n" + kEnd + "\n", true, 1, 3, {{0x10, 0xAA}}},
        {"an empty data record", SRecord('1', 5, {}) + crlf + kEnd + crlf, true, 1, 0, {{5, std::nullopt}}},
        // The end record has no line end, so it is no line: nothing is ended.
        {"end record without line end", kHeader + crlf + kData + crlf + kEnd, true, 0, 0, {{0x10, std::nullopt}}},
        {"records after the last end record", kData + crlf + kEnd + crlf + SRecord('1', 0, {9}) + crlf, true, 1, 3,
         {{0, std::nullopt}}},
        {"two records on one address: the earlier supplies the byte",
         kData + crlf + SRecord('1', 0x0011, {0x77}) + crlf + kEnd + crlf, true, 1, 4, {{0x11, 0x55}}},
        {"records after an end without a header repeat the block",
         kData + crlf + kEnd + crlf + SRecord('1', 0x20, {1}) + crlf + kEnd + crlf, true, 2, 3 + 3 + 1,
         {{0x20, 1}}},
        {"a header starts a new block", kData + crlf + kEnd + crlf + kHeader + crlf + SRecord('1', 0x20, {1}) + crlf +
                                            kEnd + crlf,
         true, 2, 4, {{0x10, 0xAA}, {0x20, 1}}},
        {"a blank at a line's end", kData + " " + crlf + kEnd + crlf, false, 0, 0, {{0x10, std::nullopt}}},
        {"a tab between lines", kData + crlf + "\t" + kEnd + crlf, false, 0, 0, {}},
        {"a byte above 7F", kData + crlf + kEnd + crlf + "\x80", false, 0, 0, {}},
        {"an S5 record", kData + crlf + SRecord('5', 1, {}) + crlf + kEnd + crlf, false, 0, 0, {}},
        {"a lower-case s", "s" + kData.substr(1) + crlf + kEnd + crlf, false, 0, 0, {}},
        {"a wrong checksum", SRecord('1', 0, {1, 2}, 1) + crlf + kEnd + crlf, false, 0, 0, {}},
        {"a count one too large", "S107" + kData.substr(4) + crlf + kEnd + crlf, false, 0, 0, {}},
        {"a count below three", "S1020000FD" + crlf + kEnd + crlf, false, 0, 0, {}},
        {"a digit that is not hexadecimal", "S1060010AG5501E9" + crlf + kEnd + crlf, false, 0, 0, {}},
        {"a line shorter than its address", "S10300" + crlf, false, 0, 0, {}},
        {"no lines at all", "\r\n\n", false, 0, 0, {}},
        {"nothing", "", false, 0, 0, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh image for each case, so no bytes carry over from the case before.
        S19Image image;
        EXPECT_EQ(image.Parse(Text(c.text)), c.parses) << c.what;
        EXPECT_EQ(image.Parsed(), c.parses) << c.what;
        EXPECT_EQ(image.Blocks().size(), c.blocks) << c.what;
        // For rejected cases this must be 0, which shows that the whole image was dropped, not
        // just the bad line.
        EXPECT_EQ(image.CountImageBytes(), c.count) << c.what;
        for (const auto& [address, byte] : c.bytes)
            EXPECT_EQ(image.ReadImageByte(address), byte) << c.what << " at " << address;
    }
}

// LayoutProblem is empty for a valid layout. Otherwise its text names the records in lower-case
// four-digit hex.
TEST(S19Image, RecordsMustFitTheEepromWithoutSharingAnAddress)
{
    const std::string crlf = "\r\n";
    // Wraps the records between kHeader and kEnd, each with CR LF, so they form a single block.
    const auto image = [&](const std::vector<std::string>& records) {
        std::string text = kHeader + crlf;
        for (const auto& record : records)
            text += record + crlf;
        return Text(text + kEnd + crlf);
    };
    struct Case {
        const char* what;
        std::vector<std::string> records;
        std::optional<std::string> problem;
    };
    // 0xFFF0 plus 16 bytes ends exactly on 0xFFFF, but 0xFFF1 plus 16 needs 0x10000. An empty
    // record at 0x11 covers no address, so it clashes with nothing.
    const std::vector<Case> cases{
        {"apart", {kData, SRecord('1', 0x13, {1}), SRecord('1', 0xFFFF, {2})}, std::nullopt},
        {"an empty record inside another", {kData, SRecord('1', 0x11, {})}, std::nullopt},
        {"up to the last address", {SRecord('1', 0xFFF0, std::vector<std::uint8_t>(16, 7))}, std::nullopt},
        {"one byte past the end",
         {SRecord('1', 0xFFF1, std::vector<std::uint8_t>(16, 7))},
         "the record at 0xfff1 reaches past the end of the EEPROM at 0xffff"},
        {"the same address twice",
         {kData, SRecord('1', 0x12, {1})},
         "the records at 0x0010 and 0x0012 both cover address 0x0012"},
        {"one inside another, later in the file",
         {SRecord('1', 0x13, {1}), kData, SRecord('1', 0x11, {2})},
         "the records at 0x0010 and 0x0011 both cover address 0x0011"},
    };
    for (const auto& c : cases) {
        S19Image parsed;
        // Layout is only checked on text that parsed, so a parse failure stops the case here.
        ASSERT_TRUE(parsed.Parse(image(c.records))) << c.what;
        EXPECT_EQ(parsed.LayoutProblem(), c.problem) << c.what;
    }
    // A block repeated by records after its end record covers its addresses twice.
    S19Image repeated;
    // The second block repeats kData at 0x10 to 0x12, so those addresses are covered twice. Only
    // the presence of a problem is checked, not its text.
    ASSERT_TRUE(repeated.Parse(Text(kData + crlf + kEnd + crlf + SRecord('1', 0x20, {1}) + crlf + kEnd + crlf)));
    EXPECT_NE(repeated.LayoutProblem(), std::nullopt);
}

// Reuses one image so that what a failed parse leaves behind can be seen.
TEST(S19Image, AFailedParseForgetsTheEarlierImage)
{
    S19Image image;
    ASSERT_TRUE(image.Parse(Text(kData + "\n" + kEnd + "\n")));
    // The blank before the line end makes this parse fail.
    EXPECT_FALSE(image.Parse(Text(kData + " \n")));
    EXPECT_EQ(image.CountImageBytes(), 0u);
    EXPECT_EQ(image.ReadImageByte(0x10), std::nullopt);
    ASSERT_TRUE(image.Parse(Text(kData + "\n" + kEnd + "\n")));
    // Clear must also drop a successfully parsed image.
    image.Clear();
    EXPECT_EQ(image.ReadImageByte(0x10), std::nullopt);
}

} // namespace
