/*
 * Thin wrappers over stat and std::remove; remove_file does not check whether the deletion
 * succeeded.
 */
#include "util/FileOperations.h"

#include <sys/stat.h>

#include <cstdio>

namespace corvane::util {

bool file_exists(std::string path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

void remove_file(std::string path)
{
    if (file_exists(path))
        std::remove(path.c_str());
}

} // namespace corvane::util
