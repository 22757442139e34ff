/*
 * Creates a hidden, randomly named temporary file beside the target, writes into it, and renames
 * it over the target on Commit. The destructor closes any open descriptor and removes the
 * temporary unless that rename succeeded.
 */
#include "analytic/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace corvane::analytic {

namespace {

// How many random names Create tries, each clashing with an existing file, before it gives up.
constexpr int kNameAttempts = 16;

std::string RandomSuffix()
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::string suffix(12, '0');
    for (char& c : suffix)
        c = kDigits[device() % 16];
    return suffix;
}

} // namespace

std::unique_ptr<AtomicFile> AtomicFile::Create(std::filesystem::path target)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        auto temporary = target.parent_path() / (".corva-download-" + RandomSuffix());
        // 0666 like any new file, so the finished file gets the usual mode under the umask.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<AtomicFile>(new AtomicFile(fd, std::move(temporary), std::move(target)));
        // Any failure other than a name clash, such as a missing folder or no permission, ends the
        // attempts at once.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

AtomicFile::AtomicFile(int fd, std::filesystem::path temporary, std::filesystem::path target)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target))
{
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

bool AtomicFile::Write(const char* data, std::size_t size)
{
    // Loops because write may take only part of the buffer; an interrupted call is retried, and
    // any other error returns false after some bytes may already be written.
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::Reset()
{
    // Truncating alone leaves the offset where it was, so the next write would leave a run of
    // zeros before it; seeking back to 0 starts over at the front.
    return ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool AtomicFile::Commit()
{
    // The descriptor is given up even when close fails, so the destructor never closes it twice; a
    // failed close or rename leaves committed_ false and the temporary is removed.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed)
        return false;
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    committed_ = !error;
    return committed_;
}

} // namespace corvane::analytic
