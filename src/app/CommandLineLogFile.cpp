#include "app/CommandLineLogFile.h"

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
    std::filesystem::path partial;
    for (const auto& part : directory.lexically_normal()) {
        partial /= part;
        if (!part.empty())
            mkdir(partial.c_str(), 0700);
    }
}

std::optional<util::OpenedLogFile> UsableLogFile(const std::filesystem::path& directory, uid_t user)
{
    // Without a trailing separator, so that O_NOFOLLOW applies to the folder itself.
    auto folder = directory.lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    if (folder.empty())
        return std::nullopt;

    const util::FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!dir || fstat(dir.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    // Non-blocking, so that a FIFO put in place of the file cannot hold the start-up.
    util::FileDescriptor file(
        openat(dir.get(), kLogFileName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               0666));
    if (!file || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return util::OpenedLogFile{(folder / kLogFileName).string(), std::move(file)};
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
