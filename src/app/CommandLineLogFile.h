#pragma once

#include "util/TextFileLogProvider.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace corvane::app {

// Where the command-line face keeps its log. The usual place is a fixed name
// in a folder every user can write, and the updater may run as root from a
// fleet tool, so it is used only when nobody else can have put something
// there.

inline constexpr const char* kLogFileName = "LogFile.log";

// /tmp/CorvaFWUpdate, or CORVA_LOG_DIR when that is set and not empty.
std::filesystem::path CommandLineLogDirectory();

// $XDG_STATE_HOME; ~/.local/state stands in for an unset, empty or relative
// XDG_STATE_HOME. Empty when there is no home either.
std::filesystem::path UserStateHome();

// $XDG_STATE_HOME/CorvaFWUpdate, by the same rules.
std::filesystem::path UserStateLogDirectory();

// Creates the missing folders of the path with mode 0700. Failures are not
// reported: UsableLogFile finds out whether the folder can be used.
void CreatePrivateDirectories(const std::filesystem::path& directory);

// The log file in `directory`, created when missing and opened for
// appending, when the folder is a real folder (not a symbolic link) owned by
// `user` that no one else may write to, and the file is a regular file
// reached without following a symbolic link. Nothing otherwise.
std::optional<util::OpenedLogFile> UsableLogFile(const std::filesystem::path& directory, uid_t user);

// The log file of this run: in the command-line log folder when it is usable,
// otherwise in the user's state folder (created when missing, but only below
// a home, or a parent of XDG_STATE_HOME, that exists); nothing when neither
// is.
std::optional<util::OpenedLogFile> CommandLineLogFile();

} // namespace corvane::app
