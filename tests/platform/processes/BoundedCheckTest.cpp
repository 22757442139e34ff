/*
 * Checks that CheckWithin gives the check's answer when the check returns within the bound, and no
 * answer when the check dies by a signal or never returns. The SIGKILL case leaves the test
 * running, so the check runs in a process apart from the test. The blocked case ends only once the
 * 200 ms bound has passed.
 */
#include "platform/processes/BoundedCheck.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace corvane::platform {
namespace {

TEST(BoundedCheck, GivesTheAnswerOfACheckThatAnsweredInTime)
{
    struct Case {
        std::string label;
        std::function<bool()> check;
        std::optional<bool> answer;
    };
    const Case cases[] = {
        {"yes", [] { return true; }, true},
        {"no", [] { return false; }, false},
        {"died", [] { return raise(SIGKILL) == 0; }, std::nullopt},
        // Never answers: ends only because the bound has passed.
        {"blocked",
         []() -> bool {
             for (;;)
                 pause();
         },
         std::nullopt},
    };
    for (const auto& [label, check, answer] : cases)
        EXPECT_EQ(CheckWithin(std::chrono::milliseconds(200), check), answer) << label;
}

} // namespace
} // namespace corvane::platform
