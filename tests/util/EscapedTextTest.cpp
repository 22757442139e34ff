#include "util/EscapedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::util::EscapedText;

TEST(EscapedText, KeepsCharactersAndEscapesEveryOtherByte)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    const std::vector<Case> cases{
        {"2.6.5012", "2.6.5012"},
        {"Kamera \xC3\xA4 \xE3\x82\xAB", "Kamera \xC3\xA4 \xE3\x82\xAB"},
        {"2.7.\xFF\xFE", "2.7.\\xFF\\xFE"},
        {"a\\b", "a\\\\b"},
        // The escape of a byte and the bytes of its escape stay apart.
        {"\\xFF", "\\\\xFF"},
        {"\x1B[2J\x07\x7F", "\\x1B[2J\\x07\\x7F"},
        // A C1 control character, well-formed but not shown.
        {"\xC2\x9B", "\\xC2\\x9B"},
        // Cut short, and overlong.
        {"\xE3\x82", "\\xE3\\x82"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedText(c.text), c.escaped) << c.text;
}

} // namespace
