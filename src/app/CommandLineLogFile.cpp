/*
 * Finds and opens the command-line log file. CommandLineLogFile first tries the shared log folder
 * from CommandLineLogDirectory. When UsableLogFile rejects that folder, it falls back to a
 * per-user state folder that FindStateFolder derives from XDG_STATE_HOME or the home directory.
 * UsableLogFile opens the folder through platform::OpenPrivateFolder for the given user and then
 * opens the file relative to that descriptor, so the folder that was checked is the one written
 * into.
 */
#include "app/CommandLineLogFile.h"

#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace corvane::app {

namespace {

constexpr const char* kLogDirectory = "/tmp/CorvaFWUpdate";
constexpr const char* kLogFolderName = "CorvaFWUpdate";

// Unset and set-to-empty variables both give an empty string, so callers treat the two alike.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An unset, empty or relative HOME is passed over for the password entry of the effective user;
// the result is empty when there is neither.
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
    // An empty CORVA_LOG_DIR counts as unset.
    return directory.empty() ? kLogDirectory : directory;
}

namespace {

// The anchor's existence is checked before anything is created under log, so a missing home is
// never built up.
struct StateFolder {
    // The folder that must already be there: the home, or the parent of
    // XDG_STATE_HOME.
    std::filesystem::path anchor;
    std::filesystem::path log;
};

std::optional<StateFolder> FindStateFolder()
{
    const std::filesystem::path state = Variable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME falls through to the home-based path; XDG_STATE_HOME=/var/st gives
    // anchor /var and log /var/st/CorvaFWUpdate.
    if (state.is_absolute())
        return StateFolder{state.parent_path(), state / kLogFolderName};
    const auto home = HomeDirectory();
    if (home.empty())
        return std::nullopt;
    return StateFolder{home, home / ".local" / "state" / kLogFolderName};
}

} // namespace

std::filesystem::path UserStateHome()
{
    const auto folder = FindStateFolder();
    // The log folder's parent is the state home itself: $XDG_STATE_HOME or ~/.local/state.
    return folder ? folder->log.parent_path() : std::filesystem::path();
}

std::filesystem::path UserStateLogDirectory()
{
    const auto folder = FindStateFolder();
    return folder ? folder->log : std::filesystem::path();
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
    // The open can succeed on a FIFO or device node; fstat on the opened descriptor rejects
    // anything but a regular file, checking the very object that would be written.
    if (!file || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // The path text is normalised for display only; writes go through the descriptor opened above.
    return util::OpenedLogFile{(directory / kLogFileName).lexically_normal().string(), std::move(file)};
}

std::optional<util::OpenedLogFile> CommandLineLogFile()
{
    // The shared folder must belong to the effective user, so a folder made there by someone else
    // is never used.
    if (auto file = UsableLogFile(CommandLineLogDirectory(), geteuid()))
        return file;
    const auto fallback = FindStateFolder();
    // A service account's home may not exist (/nonexistent): nothing is
    // made there, and the run goes on without a log file.
    std::error_code error;
    // is_directory with an error_code does not throw; a failed check counts as a missing anchor.
    if (!fallback || !std::filesystem::is_directory(fallback->anchor, error))
        return std::nullopt;
    // Creation failures are ignored here; the UsableLogFile call that follows decides whether the
    // folder can be used.
    CreatePrivateDirectories(fallback->log);
    return UsableLogFile(fallback->log, geteuid());
}

} // namespace corvane::app
