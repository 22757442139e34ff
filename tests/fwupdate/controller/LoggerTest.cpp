/*
 * Checks how the logger fans each message out to its log providers, in the order they were added.
 * The tests use sinks that append "name:level:message" lines to one shared journal, so the order
 * across sinks shows directly. They also check that messages logged before any sink exists are
 * kept in a bounded buffer and replayed after the next message. Further checks cover filtering by
 * maximum detail, duplicate and removed sinks, shared ownership of sinks, the text file provider's
 * line format, and timestamp formatting.
 */
#include "fwupdate/controller/Logger.h"
#include "support/TempDir.h"
#include "util/TextFileLogProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using corvane::fwupdate::controller::Logger;
using corvane::test::TempDir;
using corvane::util::ILogProvider;
using corvane::util::LogLevel;

namespace {

// Records what it receives into a journal shared by several sinks, so that
// the order across sinks is visible.
class RecordingSink : public ILogProvider {
public:
    using Journal = std::vector<std::string>;

    // All sinks made by one fixture share one journal, so one vector shows the order across sinks.
    RecordingSink(std::string name, std::shared_ptr<Journal> journal)
        : name_(std::move(name)), journal_(std::move(journal))
    {
    }

    // For example, sink "a" receiving Info "one" appends "a:3:one". The tests' expected strings
    // put Error at 1, Warning at 2, Info at 3 and Debug at 4.
    void Log(LogLevel level, const std::string& message) override
    {
        journal_->push_back(name_ + ":" + std::to_string(static_cast<int>(level)) + ":" + message);
    }

private:
    std::string name_;
    std::shared_ptr<Journal> journal_;
};

class LoggerTest : public testing::Test {
protected:
    std::shared_ptr<RecordingSink> Sink(const std::string& name)
    {
        return std::make_shared<RecordingSink>(name, journal_);
    }

    std::shared_ptr<RecordingSink::Journal> journal_ = std::make_shared<RecordingSink::Journal>();
    Logger logger_;
};

} // namespace

// The null provider adds no output. Each message reaches every sink before the next message is
// sent.
TEST_F(LoggerTest, FansOutInTheOrderTheSinksWereAdded)
{
    logger_.AddLogProvider(Sink("a"));
    logger_.AddLogProvider(nullptr);
    logger_.AddLogProvider(Sink("b"));
    logger_.Log(LogLevel::Info, "one");
    logger_.Log(LogLevel::Error, "two");
    EXPECT_THAT(*journal_, testing::ElementsAre("a:3:one", "b:3:one", "a:1:two", "b:1:two"));
}

// Of 40 early messages, only the first 32 (early 0 to early 31) are kept. They are replayed to
// both sinks right after "banner", the first message logged once sinks exist. That gives 2 + 2 ×
// 32 + 2 = 68 lines.
TEST_F(LoggerTest, MessagesBeforeTheFirstSinkFollowItsFirstMessage)
{
    for (int i = 0; i < 40; ++i)
        logger_.Log(LogLevel::Error, "early " + std::to_string(i));
    logger_.AddLogProvider(Sink("a"));
    logger_.AddLogProvider(Sink("b"));
    logger_.Log(LogLevel::Info, "banner");
    logger_.Log(LogLevel::Info, "next");
    ASSERT_EQ(journal_->size(), 2u + 2 * 32 + 2) << "a few dozen are kept";
    EXPECT_THAT(std::vector<std::string>(journal_->begin(), journal_->begin() + 4),
                testing::ElementsAre("a:3:banner", "b:3:banner", "a:1:early 0", "b:1:early 0"));
    EXPECT_THAT(std::vector<std::string>(journal_->end() - 4, journal_->end()),
                testing::ElementsAre("a:1:early 31", "b:1:early 31", "a:3:next", "b:3:next"));
}

// Messages pass only when their level is at most the maximum detail. The default lets Debug (4)
// through but not level 5. After setting Warning (2), levels 4 and 3 are dropped, while 0 and -1
// pass.
TEST_F(LoggerTest, FiltersByMaximumDetail)
{
    logger_.AddLogProvider(Sink("a"));
    logger_.Log(LogLevel::Debug, "debug by default");
    logger_.Log(static_cast<LogLevel>(5), "above debug");
    logger_.SetMaximumDetail(LogLevel::Warning);
    logger_.Log(LogLevel::Debug, "dropped");
    logger_.Log(LogLevel::Info, "dropped");
    logger_.Log(LogLevel::Warning, "warning");
    logger_.Log(static_cast<LogLevel>(0), "level zero");
    logger_.Log(static_cast<LogLevel>(-1), "negative");
    EXPECT_THAT(*journal_,
                testing::ElementsAre("a:4:debug by default", "a:2:warning", "a:0:level zero", "a:-1:negative"));
}

TEST_F(LoggerTest, SameSinkTwiceReceivesEveryMessageTwice)
{
    const auto sink = Sink("a");
    logger_.AddLogProvider(sink);
    logger_.AddLogProvider(sink);
    logger_.Log(LogLevel::Info, "m");
    EXPECT_THAT(*journal_, testing::ElementsAre("a:3:m", "a:3:m"));
}

// Removing drops both entries of "a" and keeps the order of the rest. Removing a sink that was
// never added, or null, changes nothing.
TEST_F(LoggerTest, RemoveTakesOutEveryEntryOfTheSinkAndKeepsTheOrder)
{
    const auto a = Sink("a");
    logger_.AddLogProvider(a);
    logger_.AddLogProvider(Sink("b"));
    logger_.AddLogProvider(a);
    logger_.AddLogProvider(Sink("c"));
    logger_.RemoveLogProvider(a);
    logger_.RemoveLogProvider(Sink("not added"));
    logger_.RemoveLogProvider(nullptr);
    logger_.Log(LogLevel::Info, "m");
    EXPECT_THAT(*journal_, testing::ElementsAre("b:3:m", "c:3:m"));
}

// Once the local pointer is gone, only the logger's list holds the sink. Removing it from the list
// lets the sink be destroyed.
TEST_F(LoggerTest, KeepsASinkAliveWhileItIsInTheList)
{
    std::weak_ptr<RecordingSink> weak;
    {
        auto sink = Sink("a");
        weak = sink;
        logger_.AddLogProvider(sink);
    }
    ASSERT_FALSE(weak.expired());
    logger_.Log(LogLevel::Info, "m");
    logger_.RemoveLogProvider(weak.lock());
    EXPECT_TRUE(weak.expired());
    EXPECT_THAT(*journal_, testing::ElementsAre("a:3:m"));
}

TEST(Logger, LevelSevenReachesTheFileWithANineBlankPrefix)
{
    TempDir dir;
    const auto path = dir / "run.log";
    {
        // The logger and its file provider are destroyed before the file is read. The first
        // level-7 message is dropped, so exactly one line is expected.
        Logger logger;
        logger.AddLogProvider(std::make_shared<corvane::util::TextFileLogProvider>(path.string()));
        logger.Log(static_cast<LogLevel>(7), "dropped at the default detail");
        logger.SetMaximumDetail(static_cast<LogLevel>(7));
        logger.Log(static_cast<LogLevel>(7), "seven");
    }
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_THAT(line, testing::MatchesRegex(R"(\[[0-9-]{10} [0-9:]{8}\]          seven)"));
    EXPECT_FALSE(std::getline(in, line));
}

TEST(Logger, TimestampUsesTheGivenFormat)
{
    // Format characters are expanded to date and time digits. A string without any is returned
    // unchanged.
    EXPECT_THAT(Logger::GetTimestampString("%Y%m%d-%H%M%S"), testing::MatchesRegex("[0-9]{8}-[0-9]{6}"));
    EXPECT_EQ(Logger::GetTimestampString("literal"), "literal");
}
