/*
 * Checks the console logger's level prefixes and its level filter, and the synchronized stream it
 * writes through. Lines from several threads must stay whole. The shared console mutex must be
 * held from the start to the end of a single output expression.
 */
#include "Frontends/common/ConsoleLogger.h"
#include "Frontends/common/sync_basic_ostream.h"

#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::fwupdate::clifrontend::ConsoleLogger;
using corvane::fwupdate::clifrontend::getPrefixFromLogLevel;
using corvane::fwupdate::clifrontend::sync_basic_ostream;
using corvane::util::LogLevel;

TEST(ConsoleLogger, PrefixesByLevel)
{
    EXPECT_STREQ(getPrefixFromLogLevel(LogLevel::Error), "ERROR: ");
    EXPECT_STREQ(getPrefixFromLogLevel(LogLevel::Warning), "Warning: ");
    EXPECT_STREQ(getPrefixFromLogLevel(LogLevel::Info), "Info: ");
    EXPECT_STREQ(getPrefixFromLogLevel(LogLevel::Debug), "Debug: ");
    // Levels outside the named ones get no prefix.
    EXPECT_STREQ(getPrefixFromLogLevel(static_cast<LogLevel>(0)), "");
    EXPECT_STREQ(getPrefixFromLogLevel(static_cast<LogLevel>(7)), "");
}

TEST(ConsoleLogger, WritesOneLinePerMessageUpToItsLevel)
{
    // At level 3 the Debug message is dropped while Error and Info pass; messages at levels
    // outside the named ones are written without a prefix.
    ConsoleLogger logger(3);
    testing::internal::CaptureStdout();
    logger.Log(LogLevel::Error, "broken");
    logger.Log(LogLevel::Debug, "detail");
    // A message that already ends in a line feed still gets one more, leaving a blank line.
    logger.Log(LogLevel::Info, "Tasks:\n");
    logger.Log(static_cast<LogLevel>(0), "level zero");
    // An empty message yields a bare line feed.
    logger.Log(static_cast<LogLevel>(-2), "");
    std::cout.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: broken\nInfo: Tasks:\n\nlevel zero\n\n");
}

TEST(SyncOstream, LinesFromSeveralThreadsStayWhole)
{
    std::ostringstream sink;
    sync_basic_ostream<char> out(sink);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    {
        // The jthreads join at the end of this block, so the sink is complete before it is read.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&out, t] {
                for (int line = 0; line < kLines; ++line)
                    out << "writer " << t << " line " << line << std::string(20, '-') << "\n";
            });
        }
    }
    std::istringstream lines(sink.str());
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.ends_with(std::string(20, '-'))) << line;
        seen.insert(line);
    }
    // 4 × 500 = 2000 distinct whole lines: none lost, split or merged.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

bool ConsoleLockIsFree()
{
    // The lock is tried from another thread, so the answer shows whether some other thread holds
    // it rather than making a recursive attempt.
    return std::async(std::launch::async,
                      [] {
                          std::unique_lock lock(corvane::fwupdate::clifrontend::ConsoleMutex(), std::try_to_lock);
                          return lock.owns_lock();
                      })
        .get();
}

// Looks, from another thread, whether the console lock is free at the moment
// it is written.
struct LockProbe {
    bool* free;
};

// Writes nothing; it only records the lock state at the moment the chain reaches it.
std::ostream& operator<<(std::ostream& out, const LockProbe& probe)
{
    *probe.free = ConsoleLockIsFree();
    return out;
}

TEST(SyncOstream, TheLockIsHeldUntilTheEndOfTheExpression)
{
    std::ostringstream sink;
    sync_basic_ostream<char> out(sink);
    bool freeWhileWriting = true;
    out << "a" << 1 << LockProbe{&freeWhileWriting} << "\n";
    // The lock was held while the chain was still being written and is free once the full
    // expression ended.
    EXPECT_FALSE(freeWhileWriting);
    EXPECT_TRUE(ConsoleLockIsFree());
    EXPECT_EQ(sink.str(), "a1\n");
}

} // namespace
