#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::platform {

// Files the program reads and replaces whole, named by the user: only a
// regular file is read or replaced, so that a folder, a named pipe or a
// device node given by mistake is refused instead of blocking the program
// or being overwritten.

enum class FollowLinks { Yes, No };

// The file's contents; nothing when it does not exist. Throws
// std::runtime_error with the reason ("is a directory, not a regular file",
// "Permission denied", ...) when it exists but cannot be read as a regular
// file. A symbolic link counts as something else unless links are followed.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, FollowLinks links);

// Writes the text to a new, uniquely named file in the same folder and
// renames it over `path`, which must be a regular file or not exist. The
// file keeps the permissions of the one it replaces (0600 when new). Returns
// the new file, open for reading and writing. Throws std::runtime_error with
// the reason and leaves `path` as it was otherwise.
FileDescriptor ReplaceRegularFile(const std::filesystem::path& path, const std::string& text);

} // namespace corvane::platform
