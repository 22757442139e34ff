#pragma once

#include <string>

namespace corvane::util {

// Whether the file system can report the status of `path`.
bool file_exists(std::string path);

// Deletes the file when it exists; reports nothing.
void remove_file(std::string path);

} // namespace corvane::util
