#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <sys/types.h>

namespace corvane::platform {

// Folders of the program's own in places others may write to (/tmp, a
// runtime folder): made with mode 0700 and used only when nobody else can
// have put something there.

// Creates the missing folders of the path with mode 0700. Failures are not
// reported: OpenPrivateFolder finds out whether the folder can be used.
void CreatePrivateDirectories(const std::filesystem::path& directory);

// The folder opened for use with openat, when it is a real folder (not a
// symbolic link) owned by `user` that no one else may write to; no
// descriptor otherwise.
FileDescriptor OpenPrivateFolder(const std::filesystem::path& directory, uid_t user);

// The file opened for appending (created with mode 0600 when missing) when
// OpenPrivateFolder takes its folder and it is a regular file reached
// without following a link. No descriptor otherwise.
FileDescriptor OpenFileInPrivateFolder(const std::filesystem::path& file, uid_t user);

} // namespace corvane::platform
