/*
 * Checks that file_exists is true for both files and directories and false for missing or empty
 * paths, and that remove_file deletes a file and stays quiet when the path is gone.
 */
#include "util/FileOperations.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using corvane::test::TempDir;
using corvane::util::file_exists;
using corvane::util::remove_file;

TEST(FileOperations, ExistsForFilesAndDirectories)
{
    TempDir dir;
    const auto file = dir.Write("a.log", "x");
    EXPECT_TRUE(file_exists(file.string()));
    EXPECT_TRUE(file_exists(dir.Path().string()));
    EXPECT_FALSE(file_exists((dir / "missing").string()));
    EXPECT_FALSE(file_exists(""));
}

TEST(FileOperations, RemovesAFileAndIgnoresAMissingOne)
{
    TempDir dir;
    const auto file = dir.Write("a.log", "x");
    remove_file(file.string());
    EXPECT_FALSE(std::filesystem::exists(file));
    // A second removal of the same file, and a path whose parent directory does not exist, must
    // both return without throwing.
    remove_file(file.string());
    remove_file((dir / "never" / "there").string());
}
