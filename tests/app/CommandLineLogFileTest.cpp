/*
 * Tests how the command-line log file is found and opened. UsableLogFile accepts a folder only if
 * it belongs to the given user, is no symbolic link and is not writable by group or others, and
 * then yields LogFile.log in it, which must be a regular file. CommandLineLogFile tries the folder
 * named by CORVA_LOG_DIR first and otherwise falls back to the user state folder, which it creates
 * privately. Writes keep going to the file that was checked, even if its path is swapped
 * afterwards.
 */
#include "app/CommandLineLogFile.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using corvane::app::CommandLineLogFile;
using corvane::app::CreatePrivateDirectories;
using corvane::app::UsableLogFile;
using corvane::app::UserStateLogDirectory;
using corvane::test::ScopedEnv;
using corvane::test::TempDir;

// Reads the whole file into a string.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name of the file found, or "" for none.
std::string Name(const std::optional<corvane::util::OpenedLogFile>& file)
{
    return file ? file->name : "";
}

fs::perms Permissions(const fs::path& path)
{
    // symlink_status reports a link's own mode rather than its target's, and masking with
    // perms::all keeps only the nine rwx bits, dropping set-id and sticky bits, so a folder made
    // with mode 0700 compares equal to owner_all.
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

TEST(CommandLineLogFile, AnOwnFolderIsUsedAndAnExistingLogKept)
{
    TempDir dir;
    // The first call creates an empty LogFile.log in the folder.
    EXPECT_EQ(Name(UsableLogFile(dir.Path(), geteuid())), dir / "LogFile.log");
    EXPECT_TRUE(fs::is_regular_file(dir / "LogFile.log"));

    // A second call with a trailing slash must give the same name and keep the earlier contents
    // instead of truncating them.
    dir.Write("LogFile.log", "earlier run\n");
    EXPECT_EQ(Name(UsableLogFile(dir.Path().string() + "/", geteuid())), dir / "LogFile.log");
    EXPECT_EQ(Contents(dir / "LogFile.log"), "earlier run\n");
}

TEST(CommandLineLogFile, AFolderOfSomeoneElseIsNotUsed)
{
    TempDir dir;
    // geteuid() + 1 makes the folder look owned by another user, so the check must fail before
    // anything is created.
    EXPECT_FALSE(UsableLogFile(dir.Path(), geteuid() + 1));
    EXPECT_FALSE(fs::exists(dir / "LogFile.log"));
}

TEST(CommandLineLogFile, NoSymbolicLinkIsFollowed)
{
    TempDir dir;
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked-folder");
    // Both spellings of the linked folder, with and without a trailing slash, are refused, and
    // nothing is created in the link's target.
    EXPECT_FALSE(UsableLogFile(dir / "linked-folder", geteuid()));
    EXPECT_FALSE(UsableLogFile(dir.Path().string() + "/linked-folder/", geteuid()));
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "LogFile.log"));

    const auto victim = dir.Write("victim", "precious\n");
    fs::create_directory(dir / "file-link");
    // A link named LogFile.log inside an otherwise acceptable folder is refused, and the file it
    // points to stays unchanged.
    fs::create_symlink(victim, dir / "file-link" / "LogFile.log");
    EXPECT_FALSE(UsableLogFile(dir / "file-link", geteuid()));
    EXPECT_EQ(Contents(victim), "precious\n");

    fs::create_directory(dir / "dangling");
    // A dangling link is refused too, so opening never creates the missing target.
    fs::create_symlink(dir / "created-through-link", dir / "dangling" / "LogFile.log");
    EXPECT_FALSE(UsableLogFile(dir / "dangling", geteuid()));
    EXPECT_FALSE(fs::exists(dir / "created-through-link"));
}

TEST(CommandLineLogFile, AFolderOthersMayWriteToIsNotUsed)
{
    // Each pass gets a fresh folder with exactly one extra write bit added.
    for (const auto writable : {fs::perms::group_write, fs::perms::others_write}) {
        TempDir dir;
        fs::permissions(dir.Path(), writable, fs::perm_options::add);
        EXPECT_FALSE(UsableLogFile(dir.Path(), geteuid()));
        EXPECT_FALSE(fs::exists(dir / "LogFile.log"));
    }
}

TEST(CommandLineLogFile, TheSinkWritesWhereTheCheckLookedEvenAfterALinkIsPlanted)
{
    TempDir dir;
    auto file = UsableLogFile(dir.Path(), geteuid());
    ASSERT_TRUE(file);
    // Someone swaps a link to another file in after the check.
    const auto victim = dir.Write("victim", "precious\n");
    // The checked file is renamed away and a link to the victim takes its name before the sink is
    // built.
    fs::rename(dir / "LogFile.log", dir / "checked.log");
    fs::create_symlink(victim, dir / "LogFile.log");
    corvane::util::TextFileLogProvider sink(std::move(*file));
    sink.Log(corvane::util::LogLevel::Info, "first line");
    EXPECT_EQ(Contents(victim), "precious\n");
    // The line lands in the renamed, checked file; the expected suffix also fixes how a log line
    // ends.
    EXPECT_TRUE(Contents(dir / "checked.log").ends_with("] Info:    first line\n"));
}

TEST(CommandLineLogFile, OnlyARegularFileIsALogFile)
{
    TempDir dir;
    // A folder and a FIFO named LogFile.log are both refused, because only a regular file counts.
    fs::create_directories(dir / "folder" / "LogFile.log");
    EXPECT_FALSE(UsableLogFile(dir / "folder", geteuid()));

    fs::create_directory(dir / "fifo");
    ASSERT_EQ(mkfifo((dir / "fifo" / "LogFile.log").c_str(), 0600), 0);
    EXPECT_FALSE(UsableLogFile(dir / "fifo", geteuid()));
}

TEST(CommandLineLogFile, PrivateFoldersAreCreatedWithModeSevenHundred)
{
    TempDir dir;
    // Both the intermediate and the last folder get mode 0700.
    CreatePrivateDirectories(dir / "a" / "b");
    EXPECT_EQ(Permissions(dir / "a"), fs::perms::owner_all);
    EXPECT_EQ(Permissions(dir / "a" / "b"), fs::perms::owner_all);
    // A symbolic link in the way stays as it is.
    fs::create_directory_symlink(dir / "a", dir / "link");
    // An existing symbolic link at the path is not replaced by a folder.
    CreatePrivateDirectories(dir / "link");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
}

class LogLocation : public testing::Test {
protected:
    // Points both locations into the temporary folder so no test touches the real /tmp or home;
    // env is declared after dir, so it is destroyed first.
    LogLocation()
    {
        env.Set("CORVA_LOG_DIR", (dir / "tmp" / "CorvaFWUpdate").string());
        env.Set("XDG_STATE_HOME", (dir / "state").string());
    }

    TempDir dir;
    ScopedEnv env;
};

TEST_F(LogLocation, TheCommandLineFolderComesFirst)
{
    CreatePrivateDirectories(dir / "tmp" / "CorvaFWUpdate");
    EXPECT_EQ(Name(CommandLineLogFile()), (dir / "tmp" / "CorvaFWUpdate" / "LogFile.log").string());
    // When the command-line folder works, the state folder is never created.
    EXPECT_FALSE(fs::exists(dir / "state"));
}

TEST_F(LogLocation, AnUnsafeCommandLineFolderGivesWayToTheStateFolder)
{
    fs::create_directories(dir / "tmp" / "planted");
    fs::create_directory_symlink(dir / "tmp" / "planted", dir / "tmp" / "CorvaFWUpdate");
    // A symbolic link at the command-line folder makes the lookup fall back to the state folder,
    // which is created with mode 0700, and nothing is written through the link.
    EXPECT_EQ(Name(CommandLineLogFile()), (dir / "state" / "CorvaFWUpdate" / "LogFile.log").string());
    EXPECT_EQ(Permissions(dir / "state" / "CorvaFWUpdate"), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir / "tmp" / "planted" / "LogFile.log"));
}

TEST_F(LogLocation, NoUsableFolderGivesNoPath)
{
    fs::create_directories(dir / "tmp");
    // A regular file blocks the command-line folder and a link blocks the state folder, so no
    // candidate remains.
    dir.Write("tmp/CorvaFWUpdate", "a file\n");
    fs::create_directories(dir / "state");
    fs::create_directory_symlink(dir / "tmp", dir / "state" / "CorvaFWUpdate");
    EXPECT_FALSE(CommandLineLogFile());
}

TEST_F(LogLocation, NothingIsMadeBelowAHomeThatIsNotThere)
{
    fs::create_directories(dir / "tmp");
    dir.Write("tmp/CorvaFWUpdate", "a file\n");
    env.Unset("XDG_STATE_HOME");
    env.Set("HOME", (dir / "nonexistent").string());
    // With HOME missing, neither the default state folder nor an explicit one below HOME is
    // created.
    EXPECT_FALSE(CommandLineLogFile());
    EXPECT_FALSE(fs::exists(dir / "nonexistent"));
    env.Set("XDG_STATE_HOME", (dir / "nonexistent" / "state").string());
    EXPECT_FALSE(CommandLineLogFile());
    EXPECT_FALSE(fs::exists(dir / "nonexistent"));
}

TEST_F(LogLocation, TheStateFolderDefaultsToTheHomeFolder)
{
    env.Set("HOME", (dir / "home").string());
    // A relative XDG_STATE_HOME is ignored like an unset one, giving
    // HOME/.local/state/CorvaFWUpdate.
    env.Set("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(UserStateLogDirectory(), dir / "home" / ".local" / "state" / "CorvaFWUpdate");
    env.Unset("XDG_STATE_HOME");
    EXPECT_EQ(UserStateLogDirectory(), dir / "home" / ".local" / "state" / "CorvaFWUpdate");
    env.Unset("CORVA_LOG_DIR");
    // Without CORVA_LOG_DIR the command-line folder defaults to /tmp/CorvaFWUpdate.
    EXPECT_EQ(corvane::app::CommandLineLogDirectory(), "/tmp/CorvaFWUpdate");
}

} // namespace
