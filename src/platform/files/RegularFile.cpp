#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

} // namespace

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, FollowLinks links)
{
    const auto kind = KindAt(path, links);
    if (!kind)
        return std::nullopt;
    if (!S_ISREG(*kind))
        Refuse(*kind);
    const int noFollow = links == FollowLinks::No ? O_NOFOLLOW : 0;
    // Non-blocking, and checked again once open, in case the file was
    // swapped for something else in between.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    if (!file)
        Fail(errno);
    struct stat info {};
    if (fstat(file.get(), &info) != 0)
        Fail(errno);
    if (!S_ISREG(info.st_mode))
        Refuse(info.st_mode);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail(errno);
        if (count == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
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
