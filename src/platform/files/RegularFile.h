#pragma once

#include "platform/files/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// Files the program reads and replaces whole, named by the user: only a
// regular file is read or replaced, so that a folder, a named pipe or a
// device node given by mistake is refused instead of blocking the program
// or being overwritten, and each is read only up to a size no honest file of
// its kind comes near.

// Limits for the small files the program reads.
inline constexpr std::size_t kPropertyListLimit = 4u << 20;
inline constexpr std::size_t kTextListLimit = 1u << 20;
// A kernel attribute holds a page at most.
inline constexpr std::size_t kAttributeLimit = 4096;

enum class FollowLinks { Yes, No };

// The file's contents; nothing when it does not exist. Throws
// std::runtime_error with the reason ("is a directory, not a regular file",
// "is larger than 1 MiB, ...", "Permission denied", ...) when it exists but
// cannot be read as a regular file of at most `limit` bytes; a file larger
// than the limit is refused before it is read. A symbolic link counts as
// something else unless links are followed.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, FollowLinks links, std::size_t limit);
// The same for bytes, null when there is no file. When the file holds
// exactly what `loaded` holds, the answer is `loaded` itself: a large file
// read again unchanged is never held twice.
std::shared_ptr<const std::vector<unsigned char>> ReadRegularFileBytes(
    const std::filesystem::path& path, FollowLinks links, std::size_t limit,
    const std::shared_ptr<const std::vector<unsigned char>>& loaded = nullptr);

// Writes the text to a new, uniquely named file in the same folder and
// renames it over `path`, which must be a regular file or not exist. The
// file keeps the permissions of the one it replaces (0600 when new). Returns
// the new file, open for reading and writing. Throws std::runtime_error with
// the reason and leaves `path` as it was otherwise.
FileDescriptor ReplaceRegularFile(const std::filesystem::path& path, const std::string& text);

} // namespace corvane::platform
