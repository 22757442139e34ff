/*
 * Tests ActionProgress, which turns a phase's done/total into a whole percent on a shared atomic.
 * It writes base plus the truncated share of span, with done clamped to total. Zero or negative
 * totals and negative done values throw and write nothing.
 */
#include "fwupdate/backend/ActionProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace {

using corvane::fwupdate::backend::ActionProgress;

struct ProgressCase {
    int span;
    int base;
    int done;
    int total;
    int expected;
};

void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.done << " of " << c.total;
}

class ActionProgressUpdate : public testing::TestWithParam<ProgressCase> {};

TEST_P(ActionProgressUpdate, WritesBasePlusTheWholePercentOfTheSpan)
{
    const auto& c = GetParam();
    // Starts at -1 so a missing write would show.
    std::atomic<std::int32_t> progress{-1};
    ActionProgress(&progress, c.span, c.base).Update(c.done, c.total);
    EXPECT_EQ(progress, c.expected);
}

// Traces: 50/200 is 25 %; 25 % of 55 is 13.75, truncated to 13, plus 1 gives 14. 300/200 is
// clamped to 200/200, giving 1 + 55 = 56. 0/5 gives the base, 1.
INSTANTIATE_TEST_SUITE_P(Phases, ActionProgressUpdate,
                         testing::Values(ProgressCase{55, 1, 50, 200, 14}, ProgressCase{55, 1, 300, 200, 56},
                                         ProgressCase{55, 1, 200, 200, 56}, ProgressCase{55, 1, 0, 5, 1},
                                         // 1 of 3 is 33 %, not a third.
                                         ProgressCase{100, 0, 1, 3, 33},
                                         // 199 of 200 is 99 %: the phase never rounds up to its end.
                                         ProgressCase{40, 60, 199, 200, 99}));

TEST(ActionProgress, RefusesNegativeDoneAndEmptyTotalWithoutWriting)
{
    std::atomic<std::int32_t> progress{7};
    const ActionProgress phase(&progress, 55, 1);
    // Done of 0 is accepted (0 of 5 above) despite the message; only a negative done, a zero total
    // or a negative total throws.
    for (const auto& [done, total] : {std::pair{0, 0}, std::pair{-1, 5}, std::pair{3, -2}}) {
        try {
            phase.Update(done, total);
            ADD_FAILURE() << done << " of " << total << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Numerator and denominator must be positive");
        }
    }
    EXPECT_EQ(progress, 7);
}

} // namespace
