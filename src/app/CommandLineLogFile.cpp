#include "app/CommandLineLogFile.h"

#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::app {

namespace {

constexpr const char* kLogDirectory = "/tmp/CorvaFWUpdate";
constexpr const char* kLogFolderName = "CorvaFWUpdate";

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::filesystem::path HomeDirectory()
{
    const std::filesystem::path home = Variable("HOME");
    if (home.is_absolute())
        return home;
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

std::filesystem::path CommandLineLogDirectory()
{
    const std::string directory = Variable("CORVA_LOG_DIR");
    return directory.empty() ? kLogDirectory : directory;
}

std::filesystem::path UserStateLogDirectory()
{
    std::filesystem::path state = Variable("XDG_STATE_HOME");
    if (!state.is_absolute()) {
        const auto home = HomeDirectory();
        if (home.empty())
            return {};
        state = home / ".local" / "state";
    }
    return state / kLogFolderName;
}

void CreatePrivateDirectories(const std::filesystem::path& directory)
{
    platform::CreatePrivateDirectories(directory);
}

std::optional<util::OpenedLogFile> UsableLogFile(const std::filesystem::path& directory, uid_t user)
{
    const platform::FileDescriptor dir = platform::OpenPrivateFolder(directory, user);
    if (!dir)
        return std::nullopt;
    // Non-blocking, so that a FIFO put in place of the file cannot hold the start-up.
    platform::FileDescriptor file(openat(
        dir.get(), kLogFileName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat info {};
    if (!file || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return util::OpenedLogFile{(directory / kLogFileName).lexically_normal().string(), std::move(file)};
}

std::optional<util::OpenedLogFile> CommandLineLogFile()
{
    if (auto file = UsableLogFile(CommandLineLogDirectory(), geteuid()))
        return file;
    const auto fallback = UserStateLogDirectory();
    if (fallback.empty())
        return std::nullopt;
    CreatePrivateDirectories(fallback);
    return UsableLogFile(fallback, geteuid());
}

} // namespace corvane::app
