/*
 * Exercises TextFileLogProvider against real files in a temporary directory. It checks the layout
 * of each line, appending across instances, the timestamp name used when no name is given, and the
 * error for a path that cannot be opened. It also checks that lines stay whole under two writers,
 * that writes go through a descriptor handed in already open, and that failing writes give a
 * single warning. The helpers read a file back and split it on newlines, so each test can match
 * lines against the stamp regex plus a level prefix.
 */
#include "util/TextFileLogProvider.h"
#include "support/TempDir.h"
#include "util/Timestamp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using corvane::platform::FileDescriptor;
using corvane::test::TempDir;
using corvane::util::LogLevel;
using corvane::util::OpenedLogFile;
using corvane::util::TextFileLogProvider;
using testing::MatchesRegex;

namespace {

// Binary mode returns the bytes exactly as written, line breaks included.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// getline drops each newline, and a final newline adds no empty entry, so a file of n terminated
// lines yields n strings.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "[YYYY-mm-dd HH:MM:SS] " (POSIX extended regular expressions)
const std::string kStamp = R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\] )";

// Runs the body with the working directory switched to `dir`.
class WorkingDirectory {
public:
    // The previous directory is saved before switching, and the destructor restores it, so the
    // process gets its directory back even when an ASSERT leaves the test early.
    explicit WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

} // namespace

TEST(TextFileLogProvider, WritesOneStampedPrefixedLinePerMessage)
{
    TempDir dir;
    const auto path = dir / "run.log";
    {
        TextFileLogProvider sink(path.string());
        EXPECT_EQ(sink.GetFileName(), path.string());
        sink.Log(LogLevel::Error, "Unable to open video device.");
        sink.Log(LogLevel::Warning, "Multiple devices detected");
        sink.Log(LogLevel::Info, "Update started");
        sink.Log(LogLevel::Debug, "Video device image verification succeeded.");
        sink.Log(static_cast<LogLevel>(7), "level seven");
        sink.Log(static_cast<LogLevel>(0), "level zero");
        sink.Log(LogLevel::Info, "");
        sink.Log(LogLevel::Info, "two\nlines");
    }
    // Each prefix is nine characters wide: the name, the colon, then padding. The unnamed levels 7
    // and 0 get nine blanks. Dots are escaped because these strings are regex patterns appended to
    // kStamp.
    const std::string expected[] = {
        "ERROR:   Unable to open video device\\.",
        "Warning: Multiple devices detected",
        "Info:    Update started",
        "Debug:   Video device image verification succeeded\\.",
        "         level seven",
        "         level zero",
        "Info:    ",
        "Info:    two",
        "lines",
    };
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), std::size(expected));
    // The last line is the tail of the two-line message and has no stamp, so the loop stops one
    // line short and that line is checked separately.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_THAT(lines[i], MatchesRegex(kStamp + expected[i]));
    EXPECT_EQ(lines.back(), "lines") << "a line break inside a message goes to the file unchanged";
}

TEST(TextFileLogProvider, AppendsToAnExistingFile)
{
    TempDir dir;
    const auto path = dir.Write("run.log", "earlier run\n");
    // Each temporary provider is destroyed at the end of its statement, so the second opens the
    // file after the first is gone. Both must append rather than truncate, which leaves three
    // lines.
    TextFileLogProvider(path.string()).Log(LogLevel::Info, "first");
    TextFileLogProvider(path.string()).Log(LogLevel::Info, "second");
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_THAT(lines[1], MatchesRegex(kStamp + "Info:    first"));
    EXPECT_THAT(lines[2], MatchesRegex(kStamp + "Info:    second"));
}

TEST(TextFileLogProvider, EmptyNameMakesATimestampFileInTheWorkingDirectory)
{
    TempDir dir;
    WorkingDirectory cwd(dir.Path());
    // The name is sampled before and after construction because the clock may tick in between, and
    // the file name must equal one of the two samples.
    const std::string before = corvane::util::GetTimestampString("%Y%m%d-%H%M%S") + ".log";
    TextFileLogProvider sink("");
    const std::string after = corvane::util::GetTimestampString("%Y%m%d-%H%M%S") + ".log";

    const std::string name = sink.GetFileName();
    EXPECT_THAT(name, MatchesRegex(R"([0-9]{8}-[0-9]{6}\.log)"));
    EXPECT_TRUE(name == before || name == after) << name;
    sink.Log(LogLevel::Info, "hello");
    // The file is found under the bare name, relative to the directory the test switched into.
    EXPECT_TRUE(std::filesystem::exists(dir / name));
}

TEST(TextFileLogProvider, MissingDirectoryThrowsWithTheName)
{
    TempDir dir;
    const auto path = (dir / "missing" / "run.log").string();
    try {
        TextFileLogProvider sink(path);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to open log file: " + path);
    }
}

TEST(TextFileLogProvider, LinesFromTwoThreadsNeverInterleave)
{
    TempDir dir;
    const auto path = dir / "run.log";
    // Each thread writes 2000 lines of 200 identical letters. A line that mixed letters or was
    // split apart would fail the regex or change the count of 4000.
    constexpr int kLines = 2000;
    {
        TextFileLogProvider sink(path.string());
        auto writer = [&sink](char letter) {
            const std::string message(200, letter);
            for (int i = 0; i < kLines; ++i)
                sink.Log(LogLevel::Info, message);
        };
        std::thread worker(writer, 'w');
        // The main thread writes 'f' while the worker writes 'w', so both call Log on the same
        // provider at the same time.
        writer('f');
        worker.join();
    }
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 2u * kLines);
    const auto whole = MatchesRegex(kStamp + "Info:    (w{200}|f{200})");
    for (const auto& line : lines)
        ASSERT_THAT(line, whole);
}

TEST(TextFileLogProvider, WritesToTheDescriptorItWasGiven)
{
    TempDir dir;
    const auto path = dir.Write("run.log", "earlier run\n");
    {
        // The provider gets an already open descriptor with a different name, and GetFileName
        // reports that name rather than the path.
        TextFileLogProvider sink(OpenedLogFile{"checked.log", FileDescriptor(open(path.c_str(), O_WRONLY | O_APPEND))});
        EXPECT_EQ(sink.GetFileName(), "checked.log");
        // Removing the path and then creating a new file under it shows that the provider keeps
        // writing to the original file. The new file ends up holding only its own text.
        std::filesystem::remove(path);
        sink.Log(LogLevel::Info, "after the name went");
        dir.Write("run.log", "another file\n");
        sink.Log(LogLevel::Info, "still the first file");
    }
    EXPECT_EQ(ReadFile(path), "another file\n") << "the name is not opened again";
}

TEST(TextFileLogProvider, AFullDiskIsReportedOnceAndLoggingGoesOn)
{
    // /dev/full opens but fails every write with no space left, so all three calls fail. Only one
    // warning must reach stderr.
    TextFileLogProvider sink(OpenedLogFile{"/dev/full", FileDescriptor(open("/dev/full", O_WRONLY | O_CLOEXEC))});
    testing::internal::CaptureStderr();
    sink.Log(LogLevel::Info, "first");
    sink.Log(LogLevel::Error, "second");
    sink.Log(LogLevel::Info, "third");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: Unable to write to the log file /dev/full: No space left on device. The run goes on; lines may "
              "be missing from the log file.\n");
}
