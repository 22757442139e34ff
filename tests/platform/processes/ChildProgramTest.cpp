/*
 * Checks that RunChildProgram gives the exit status of a program that exited by itself. It gives
 * nullopt when the program is killed by a signal, cannot be found, or the argument list is empty.
 * Bare "sh" is found through the search path and "/bin/sh" by its full path.
 */
#include "platform/processes/ChildProgram.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {
namespace {

TEST(ChildProgram, GivesTheExitStatusOfAProgramThatEndedOnItsOwn)
{
    const std::pair<std::vector<std::string>, std::optional<int>> cases[] = {
        {{"sh", "-c", "exit 0"}, 0},
        {{"sh", "-c", "exit 23"}, 23},
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "kill -TERM $$"}, std::nullopt},
        {{"/nonexistent/corva-fwupdate"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [argv, status] : cases)
        EXPECT_EQ(RunChildProgram(argv), status) << (argv.empty() ? "(nothing)" : argv.back());
}

} // namespace
} // namespace corvane::platform
