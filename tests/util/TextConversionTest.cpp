#include "util/TextConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using corvane::util::utf16_to_utf8;
using corvane::util::utf8_to_utf16;

TEST(TextConversion, ConvertsBothWays)
{
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    const Case cases[] = {
        {"", L""},
        {"Corva Camera", L"Corva Camera"},
        {"K\xC3\xA4mera \xE2\x82\xAC", {L'K', 0xE4, L'm', L'e', L'r', L'a', L' ', 0x20AC}},
        // Beyond the basic plane: a surrogate pair, and back to the same four bytes.
        {"\xF0\x9F\x93\xB7", {0xD83D, 0xDCF7}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(TextConversion, MalformedUtf8IsARangeError)
{
    const std::string inputs[] = {
        "\x80", // a continuation byte without a lead
        "\xC3", // cut short
        "abc\xE2\x82", // cut short at the end
        "\xC0\xAF", // overlong
        "\xED\xA0\x80", // an encoded surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xFF",
    };
    for (const auto& input : inputs) {
        try {
            utf8_to_utf16(input);
            ADD_FAILURE() << "accepted " << input.size() << " bytes";
        } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "wstring_convert: from_bytes error");
        }
    }
}

TEST(TextConversion, MalformedUtf16IsARangeError)
{
    const std::wstring inputs[] = {
        {0xD83D}, // a lead surrogate at the end
        {0xD83D, L'a'}, // a lead surrogate without its trail
        {L'a', 0xDCF7}, // a trail surrogate alone
        {static_cast<wchar_t>(0x1F4F7)}, // not a 16-bit unit
    };
    for (const auto& input : inputs) {
        try {
            utf16_to_utf8(input);
            ADD_FAILURE() << "accepted " << input.size() << " units";
        } catch (const std::range_error& error) {
            EXPECT_STREQ(error.what(), "wstring_convert: to_bytes error");
        }
    }
}
