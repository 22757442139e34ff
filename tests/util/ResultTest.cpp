/*
 * Checks how Result and MacError turn a boolean or numeric status into a truth value, an error
 * code and text, and how MacException builds its message from a MacError record. A Result built
 * from true or false carries code 0. A Result built from any number, even 0, tests as a failure.
 * The text always shows the code in upper-case hex, using only its low 32 bits.
 */
#include "util/Result.h"
#include "util/MacError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

using corvane::util::MacError;
using corvane::util::MacException;
using corvane::util::Result;

TEST(Result, ConstructionFromBoolAndFromCode)
{
    const Result ok(true);
    EXPECT_TRUE(static_cast<bool>(ok));
    EXPECT_EQ(ok.GetError(), 0u);

    const Result failed(false);
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.GetError(), 0u);

    const Result code(0xE00002EDul);
    EXPECT_FALSE(static_cast<bool>(code));
    EXPECT_EQ(code.GetError(), 0xE00002EDu);

    const Result zero(0ul);
    EXPECT_FALSE(static_cast<bool>(zero)) << "a code, even 0, is a failure";

    // An int argument takes the numeric path rather than the bool one, so 31 is a failure whose
    // code reads back as 31.
    const Result fromInt(31);
    EXPECT_FALSE(static_cast<bool>(fromInt));
    EXPECT_EQ(fromInt.GetError(), 31u);
    const Result fromStatus(std::uint32_t{0xE00002ED});
    EXPECT_EQ(fromStatus.GetError(), 0xE00002EDu);
}

TEST(Result, TextIsTheErrorCodeWhateverTheOutcome)
{
    struct Case {
        Result result;
        const char* text;
    };
    // Success and failure make no difference to the text, so true and false both print the code
    // 0x0.
    const Case cases[] = {
        {Result(true), " (Error: 0x0)"},
        {Result(false), " (Error: 0x0)"},
        {Result(31ul), " (Error: 0x1F)"},
        {Result(0xE00002EDul), " (Error: 0xE00002ED)"},
        // Only the low 32 bits are shown.
        {Result(0x1'0000'00ABul), " (Error: 0xAB)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result.ToString(), c.text);
}

TEST(MacError, TextHasTwoBlanksAfterTheColonAndUpperCaseHex)
{
    EXPECT_EQ((MacError{0xE00002ED, "Failed to write XU control"}.ToString()),
              "Failed to write XU control:  (Error: 0xE00002ED)");
    // With an empty message the colon and its blank are left out, and the text starts with the
    // blank before "(Error".
    EXPECT_EQ((MacError{0xab, ""}.ToString()), " (Error: 0xAB)");
}

TEST(MacError, StreamInsertionLeavesTheStreamDecimal)
{
    std::ostringstream out;
    // Printing 255 after the record proves the hex formatting does not stay on the stream: the
    // number must come out as 255, not as ff.
    out << MacError{255, "x"} << ' ' << 255;
    EXPECT_EQ(out.str(), "x:  (Error: 0xFF) 255");
}

TEST(MacException, WhatIsComposedFromTheRecord)
{
    const MacException fromParts(0xE00002ED, "Failed to read XU control");
    EXPECT_STREQ(fromParts.what(), "Failed to read XU control:  (Error: 0xE00002ED)");
    EXPECT_EQ(fromParts.code(), 0xE00002EDu);
    EXPECT_EQ(fromParts.error().message, "Failed to read XU control");

    const MacException fromRecord(MacError{0x10, ""});
    EXPECT_STREQ(fromRecord.what(), " (Error: 0x10)");
}
