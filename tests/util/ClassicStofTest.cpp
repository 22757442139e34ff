/*
 * Checks that classic_stof parses the longest numeric prefix and throws exactly as std::stof does,
 * and that it keeps '.' as the decimal point even when the C locale uses ','.
 */
#include "util/ClassicStof.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

using corvane::util::classic_stof;

TEST(ClassicStof, ReadsTheLongestNumberPrefixLikeStof)
{
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"114", 114.0f}, {" 09", 9.0f}, {"3a", 3.0f}, {"0.5", 0.5f}, {"2.0.0", 2.0f}, {"+1", 1.0f}, {"-2", -2.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classic_stof(c.text), c.value) << c.text;
        // Each case is also compared with std::stof itself, under the test's default locale.
        EXPECT_EQ(classic_stof(c.text), std::stof(c.text)) << c.text;
    }
}

TEST(ClassicStof, ThrowsLikeStof)
{
    // Inputs with no numeric prefix throw invalid_argument. Magnitudes beyond the range of float
    // throw out_of_range.
    for (const char* text : {"", "a", ".", " ", "(unknown)"})
        EXPECT_THROW(classic_stof(text), std::invalid_argument) << text;
    for (const char* text : {"1e39", "-1e39"})
        EXPECT_THROW(classic_stof(text), std::out_of_range) << text;
}

TEST(ClassicStof, DecimalPointStaysADotUnderAnotherLocale)
{
    corvane::test::CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no de_DE locale sources on this machine";
    // This first proves the comma locale is in force, so the check that follows shows classic_stof
    // ignoring it.
    ASSERT_EQ(std::strtof("0.5", nullptr), 0.0f) << "the locale reads ',' as the decimal point";
    EXPECT_EQ(classic_stof("0.5"), 0.5f);
}
