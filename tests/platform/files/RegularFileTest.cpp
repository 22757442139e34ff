/*
 * Exercises ReadRegularFile and ReadRegularFileBytes on files in a temporary folder. They read up
 * to a byte limit and refuse larger files and anything that is not a regular file, with a message
 * naming the cause. A missing file gives an empty result, and a file read again unchanged gives
 * the bytes already held. Refusal turns the thrown message into a string, or "read" when nothing
 * is thrown.
 */
#include "platform/files/RegularFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using corvane::platform::FollowLinks;
using corvane::platform::ReadRegularFile;
using corvane::platform::ReadRegularFileBytes;
using corvane::test::TempDir;

std::string Refusal(const std::filesystem::path& path, std::size_t limit)
{
    try {
        ReadRegularFile(path, FollowLinks::Yes, limit);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "read";
}

TEST(ReadRegularFile, ReadsUpToTheLimit)
{
    TempDir dir;
    const auto path = dir.Write("list", "0123456789");
    // A limit equal to the file's size is allowed; one byte less is refused.
    EXPECT_EQ(ReadRegularFile(path, FollowLinks::Yes, 10), "0123456789");
    const auto bytes = ReadRegularFileBytes(path, FollowLinks::Yes, 10);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::vector<unsigned char>({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    EXPECT_EQ(Refusal(path, 9), "is larger than 9 bytes, more than such a file ever holds");
    // A missing file is not an error: the text read gives an empty optional and the byte read a
    // null pointer.
    EXPECT_EQ(ReadRegularFile(dir / "absent", FollowLinks::Yes, 10), std::nullopt);
    EXPECT_EQ(ReadRegularFileBytes(dir / "absent", FollowLinks::Yes, 10), nullptr);
}

TEST(ReadRegularFile, AFileReadAgainUnchangedIsTheBytesAlreadyHeld)
{
    using Bytes = std::vector<unsigned char>;
    TempDir dir;
    const auto path = dir.Write("VIDEO.bin", "AIT842 body");
    const auto loaded = ReadRegularFileBytes(path, FollowLinks::Yes, 100);
    ASSERT_TRUE(loaded);
    // Passing the bytes held from a previous read returns that same pointer while the file is
    // unchanged.
    EXPECT_EQ(ReadRegularFileBytes(path, FollowLinks::Yes, 100, loaded), loaded);
    // Changed in place with the same length, longer, shorter, emptied.
    for (const std::string contents : {"AIT842 BODY", "AIT842 body!", "AIT842", ""}) {
        SCOPED_TRACE(contents);
        dir.Write("VIDEO.bin", contents);
        const auto again = ReadRegularFileBytes(path, FollowLinks::Yes, 100, loaded);
        ASSERT_TRUE(again);
        // Any change of contents or length gives a fresh buffer rather than rewriting the held
        // one.
        EXPECT_NE(again, loaded);
        EXPECT_EQ(*again, Bytes(contents.begin(), contents.end()));
        EXPECT_EQ(*loaded, Bytes({'A', 'I', 'T', '8', '4', '2', ' ', 'b', 'o', 'd', 'y'})) << "held bytes never change";
    }
    std::filesystem::remove(path);
    // A removed file gives null even when bytes are held.
    EXPECT_EQ(ReadRegularFileBytes(path, FollowLinks::Yes, 100, loaded), nullptr);
}

TEST(ReadRegularFile, RefusesAHugeFileBeforeReadingIt)
{
    TempDir dir;
    const auto path = dir.Write("state.json", "");
    // Sparse: no block is written, and none is read.
    ASSERT_EQ(truncate(path.c_str(), off_t{20} << 30), 0);
    // A limit of whole mebibytes is spelled in MiB in the message, while the limit of 9 above was
    // spelled in bytes.
    EXPECT_EQ(Refusal(path, 8u << 20), "is larger than 8 MiB, more than such a file ever holds");
    EXPECT_THROW(ReadRegularFileBytes(path, FollowLinks::Yes, 16u << 20), std::runtime_error);
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    TempDir dir;
    const auto pipe = dir / "SHA256SUMS";
    // Opening a named pipe for reading would block until a writer appears, so its type must be
    // judged without waiting on it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Refusal(pipe, 100), "is a named pipe, not a regular file");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(Refusal(dir / "folder", 100), "is a directory, not a regular file");
    EXPECT_EQ(Refusal("/dev/null", 100), "is a character device, not a regular file");
    std::filesystem::create_symlink(pipe, dir / "link");
    // With FollowLinks::Yes a symbolic link is judged by what it points to.
    EXPECT_EQ(Refusal(dir / "link", 100), "is a named pipe, not a regular file");
}

} // namespace
