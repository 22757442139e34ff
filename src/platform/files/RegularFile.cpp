#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace corvane::platform {

namespace {

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a plain file";
}

[[noreturn]] void Refuse(mode_t mode)
{
    throw std::runtime_error("is " + KindOf(mode) + ", not a regular file");
}

[[noreturn]] void Fail(int error)
{
    throw std::runtime_error(std::strerror(error));
}

// The kind of what is at the path, without opening it (opening a named
// pipe waits for a writer); nothing when there is nothing.
std::optional<mode_t> KindAt(const std::filesystem::path& path, FollowLinks links)
{
    struct stat info {};
    const int result = links == FollowLinks::Yes ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (result != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        Fail(errno);
    }
    return info.st_mode;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string SizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0)
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void RefuseSize(std::size_t limit)
{
    throw std::runtime_error("is larger than " + SizeText(limit) + ", more than such a file ever holds");
}

// The file open for reading, checked to be a regular file of at most
// `limit` bytes; nothing when it does not exist.
std::optional<FileDescriptor> OpenToRead(const std::filesystem::path& path, FollowLinks links, std::size_t limit,
                                         std::size_t& size)
{
    const auto kind = KindAt(path, links);
    if (!kind)
        return std::nullopt;
    if (!S_ISREG(*kind))
        Refuse(*kind);
    const int noFollow = links == FollowLinks::No ? O_NOFOLLOW : 0;
    // Non-blocking, and checked again once open, in case the file was
    // swapped for something else in between.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    if (!file)
        Fail(errno);
    struct stat info {};
    if (fstat(file.get(), &info) != 0)
        Fail(errno);
    if (!S_ISREG(info.st_mode))
        Refuse(info.st_mode);
    // Refused before a byte is read; the count read is checked as well, as
    // the size of a kernel attribute file says nothing of its contents.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit)
        RefuseSize(limit);
    size = static_cast<std::size_t>(info.st_size);
    return file;
}

// Up to a buffer's worth of the file; 0 at its end.
std::size_t ReadSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = read(fd, buffer, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail(errno);
        return static_cast<std::size_t>(count);
    }
}

constexpr std::size_t kChunkBytes = 65536;

template <typename Buffer>
Buffer ReadRest(int fd, std::size_t size, std::size_t limit)
{
    Buffer contents;
    contents.reserve(size);
    char buffer[kChunkBytes];
    while (const std::size_t count = ReadSome(fd, buffer, sizeof buffer)) {
        if (count > limit - contents.size())
            RefuseSize(limit);
        contents.insert(contents.end(), buffer, buffer + count);
    }
    return contents;
}

// Whether the rest of the file holds exactly these bytes.
bool Holds(int fd, const std::vector<unsigned char>& bytes)
{
    char buffer[kChunkBytes];
    std::size_t at = 0;
    while (const std::size_t count = ReadSome(fd, buffer, sizeof buffer)) {
        if (count > bytes.size() - at || std::memcmp(buffer, bytes.data() + at, count) != 0)
            return false;
        at += count;
    }
    return at == bytes.size();
}

} // namespace

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, FollowLinks links, std::size_t limit)
{
    std::size_t size = 0;
    const auto file = OpenToRead(path, links, limit, size);
    if (!file)
        return std::nullopt;
    return ReadRest<std::string>(file->get(), size, limit);
}

std::shared_ptr<const std::vector<unsigned char>> ReadRegularFileBytes(
    const std::filesystem::path& path, FollowLinks links, std::size_t limit,
    const std::shared_ptr<const std::vector<unsigned char>>& loaded)
{
    std::size_t size = 0;
    const auto file = OpenToRead(path, links, limit, size);
    if (!file)
        return nullptr;
    if (loaded && size == loaded->size()) {
        if (Holds(file->get(), *loaded))
            return loaded;
        if (lseek(file->get(), 0, SEEK_SET) != 0)
            Fail(errno);
    }
    return std::make_shared<const std::vector<unsigned char>>(
        ReadRest<std::vector<unsigned char>>(file->get(), size, limit));
}

FileDescriptor ReplaceRegularFile(const std::filesystem::path& path, const std::string& text)
{
    const auto existing = KindAt(path, FollowLinks::No);
    if (existing && !S_ISREG(*existing))
        Refuse(*existing);
    auto folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file)
        Fail(errno);
    // Removes the temporary file unless it took the name.
    struct Leftover {
        const std::string& path;
        bool renamed = false;
        ~Leftover()
        {
            if (!renamed)
                unlink(path.c_str());
        }
    } leftover{temporary};

    struct stat info {};
    const mode_t mode = existing && lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0600;
    if (fchmod(file.get(), mode) != 0 || !WriteAll(file.get(), text))
        Fail(errno);
    // Checked again just before: rename replaces whatever is there.
    const auto now = KindAt(path, FollowLinks::No);
    if (now && !S_ISREG(*now))
        Refuse(*now);
    if (rename(temporary.c_str(), path.c_str()) != 0)
        Fail(errno);
    leftover.renamed = true;
    return file;
}

} // namespace corvane::platform
