/*
 * Creates and opens per-user folders and files through descriptors. Each folder it opens is
 * checked for type, owner and write permissions. Files are then opened relative to that folder's
 * descriptor, so the name looked up is the one inside the folder that passed the checks.
 */
#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace corvane::platform {

void CreatePrivateDirectories(const std::filesystem::path& directory)
{
    std::filesystem::path partial;
    for (const auto& part : directory.lexically_normal()) {
        partial /= part;
        // A path ending in a separator gives an empty last part, which is skipped. mkdir failures,
        // such as a folder that already exists, are ignored, and existing folders keep their mode.
        if (!part.empty())
            mkdir(partial.c_str(), 0700);
    }
}

FileDescriptor OpenPrivateFolder(const std::filesystem::path& directory, uid_t user)
{
    // Without a trailing separator, so that O_NOFOLLOW applies to the folder itself.
    auto folder = directory.lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    if (folder.empty())
        return FileDescriptor();
    FileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // A group-writable or world-writable folder is refused even when the user owns it.
    if (!opened || fstat(opened.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FileDescriptor();
    return opened;
}

FileDescriptor OpenFileInPrivateFolder(const std::filesystem::path& file, uid_t user)
{
    const auto path = file.lexically_normal();
    if (!path.has_filename())
        return FileDescriptor();
    // The file is looked up inside this folder's descriptor, not by its full path.
    const FileDescriptor folder = OpenPrivateFolder(path.parent_path(), user);
    if (!folder)
        return FileDescriptor();
    // Non-blocking, so that a FIFO in place of the file cannot hold the start-up.
    FileDescriptor opened(openat(folder.get(), path.filename().c_str(),
                                 O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat info {};
    // A FIFO or device opened without blocking is rejected here as not being a regular file.
    if (!opened || fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileDescriptor();
    return opened;
}

} // namespace corvane::platform
