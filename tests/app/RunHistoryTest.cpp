/*
 * Checks the run history that AppendToHistory writes and ReadHistory reads back: one JSON line per
 * record in history.jsonl inside a private folder, with optional fields kept as absent. It covers
 * the size limit that drops the oldest records and appends from two threads at once. It also
 * covers a partly written line that reading passes over, and the refusal of a folder others may
 * write to or of a history file that is a symbolic link.
 */
#include "app/RunHistory.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::app::AppendToHistory;
using corvane::app::HistoryRecord;
using corvane::app::HistoryTask;
using corvane::app::ReadHistory;
using corvane::test::TempDir;

// Builds a full record in which only the serial and the outcome vary. The outcome "updated" gets
// exit status 0 and error code -1; any other outcome gets 1 and 229.
HistoryRecord Record(const std::string& serial, const std::string& outcome = "updated")
{
    HistoryRecord record;
    record.time = "2026-12-14T01:02:03Z";
    record.user = "root";
    record.sudoUser = "alice";
    record.programVersion = "1.2.3";
    record.startedFrom = "console";
    record.cameraSerial = serial;
    record.cameraPlace = "usb-3-1.4";
    // The first task has before and after versions and the second has neither, so both present and
    // absent optional values are written.
    record.tasks = {{"VIDEO", "2.5.4660", "2.6.5012"}, {"EEPROM", std::nullopt, std::nullopt}};
    record.outcome = outcome;
    record.exitStatus = outcome == "updated" ? 0 : 1;
    record.errorCode = outcome == "updated" ? -1 : 229;
    return record;
}

// Returns only the permission bits, including setuid, setgid and sticky, so that the checks
// compare exact modes such as 0700.
mode_t Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(RunHistory, KeepsEveryFieldOfEachRecordInItsOwnPrivateFiles)
{
    TempDir dir;
    const fs::path history = dir.Path() / "state" / "corva-fwupdate";
    // Reading a folder that does not exist yet gives no records rather than an error.
    EXPECT_TRUE(ReadHistory(history).empty());

    // Appending creates the missing state and corva-fwupdate folders. The mode checks at the end
    // show that the folder is made 0700 and the file 0600.
    AppendToHistory(history, Record("SN1"));
    HistoryRecord failed = Record("SN2", "cameraNotBack");
    // The second record leaves out sudoUser and the first task's after version, to show that both
    // come back as nullopt.
    failed.sudoUser.reset();
    failed.tasks[0].after.reset();
    AppendToHistory(history, failed);

    const auto records = ReadHistory(history);
    ASSERT_EQ(records.size(), 2u);
    const HistoryRecord& first = records[0];
    EXPECT_EQ(first.time, "2026-12-14T01:02:03Z");
    EXPECT_EQ(first.user, "root");
    EXPECT_EQ(first.sudoUser, "alice");
    EXPECT_EQ(first.programVersion, "1.2.3");
    EXPECT_EQ(first.startedFrom, "console");
    EXPECT_EQ(first.cameraSerial, "SN1");
    EXPECT_EQ(first.cameraPlace, "usb-3-1.4");
    ASSERT_EQ(first.tasks.size(), 2u);
    EXPECT_EQ(first.tasks[0].name, "VIDEO");
    EXPECT_EQ(first.tasks[0].before, "2.5.4660");
    EXPECT_EQ(first.tasks[0].after, "2.6.5012");
    EXPECT_EQ(first.tasks[1].before, std::nullopt);
    EXPECT_EQ(first.outcome, "updated");
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.errorCode, -1);
    EXPECT_EQ(records[1].cameraSerial, "SN2");
    EXPECT_EQ(records[1].sudoUser, std::nullopt);
    EXPECT_EQ(records[1].tasks[0].after, std::nullopt);
    EXPECT_EQ(records[1].outcome, "cameraNotBack");
    EXPECT_EQ(records[1].errorCode, 229);

    EXPECT_EQ(Mode(history), 0700u);
    EXPECT_EQ(Mode(history / "history.jsonl"), 0600u);
}

TEST(RunHistory, DropsTheOldestRecordsPastItsLimit)
{
    TempDir dir;
    const std::size_t limit = 4096;
    for (int run = 0; run < 40; ++run)
        AppendToHistory(dir.Path(), Record("SN" + std::to_string(run)), limit);
    EXPECT_LE(fs::file_size(dir.Path() / "history.jsonl"), limit);
    const auto records = ReadHistory(dir.Path());
    ASSERT_GT(records.size(), 5u);
    EXPECT_LT(records.size(), 40u);
    EXPECT_EQ(records.back().cameraSerial, "SN39");
    // The records kept are the newest ones in an unbroken row: with n left, the first is SN(40 -
    // n) and the last is SN39.
    EXPECT_EQ(records.front().cameraSerial, "SN" + std::to_string(40 - records.size()));
}

TEST(RunHistory, TwoUpdatersWritingAtOnceLoseNoRecord)
{
    TempDir dir;
    constexpr int kEach = 25;
    const auto writer = [&](const std::string& name) {
        for (int run = 0; run < kEach; ++run)
            AppendToHistory(dir.Path(), Record(name + std::to_string(run)));
    };
    std::thread first(writer, "A");
    std::thread second(writer, "B");
    first.join();
    second.join();
    const auto records = ReadHistory(dir.Path());
    // All 50 appends must be in the file, 25 from each thread, counted by their serial prefix.
    ASSERT_EQ(records.size(), 2u * kEach);
    for (const char* name : {"A", "B"}) {
        int seen = 0;
        for (const HistoryRecord& record : records)
            seen += record.cameraSerial.starts_with(name) ? 1 : 0;
        EXPECT_EQ(seen, kEach) << name;
    }
}

TEST(RunHistory, PassesOverALineThatIsNotAWholeRecord)
{
    TempDir dir;
    AppendToHistory(dir.Path(), Record("SN1"));
    // Appends a line that is not a whole JSON object. The next append and the read both still
    // work, and the broken line is not counted as a record.
    std::ofstream(dir.Path() / "history.jsonl", std::ios::app) << "{\"time\": \"cut short\n";
    AppendToHistory(dir.Path(), Record("SN2"));
    const auto records = ReadHistory(dir.Path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].cameraSerial, "SN2");
}

TEST(RunHistory, RefusesAFolderOthersMayWriteToOrAHistoryThatIsALink)
{
    TempDir dir;
    const fs::path open = dir.Path() / "open";
    fs::create_directory(open);
    // fs::perms::all gives 0777, writable by group and others, so the append throws and no history
    // file is created inside.
    fs::permissions(open, fs::perms::all);
    EXPECT_THROW(AppendToHistory(open, Record("SN1")), std::runtime_error);
    EXPECT_FALSE(fs::exists(open / "history.jsonl"));

    const fs::path linked = dir.Path() / "linked";
    fs::create_directory(linked);
    fs::permissions(linked, fs::perms::owner_all);
    const fs::path target = dir.Path() / "target";
    std::ofstream(target) << "kept\n";
    // The history file is a symbolic link to a file outside the folder. Both writing and reading
    // throw, and the target keeps its one line.
    fs::create_symlink(target, linked / "history.jsonl");
    EXPECT_THROW(AppendToHistory(linked, Record("SN1")), std::runtime_error);
    EXPECT_THROW(ReadHistory(linked), std::runtime_error);
    std::ifstream in(target);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "kept");
}

} // namespace
