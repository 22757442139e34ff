#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace corvane::platform {

void CreatePrivateDirectories(const std::filesystem::path& directory)
{
    std::filesystem::path partial;
    for (const auto& part : directory.lexically_normal()) {
        partial /= part;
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
    if (!opened || fstat(opened.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FileDescriptor();
    return opened;
}

} // namespace corvane::platform
