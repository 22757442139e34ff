#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>

namespace corvane::platform {

// Files replaced whole by a rename cannot carry their own lock: the lock
// would stay on the file replaced. Those who read and replace such a file
// take turns on `<file>.lock` beside it, made 0600 when missing and never
// reached through a link. The lock holds while the descriptor is open.
// Throws std::runtime_error with the reason.
FileDescriptor LockBeside(const std::filesystem::path& file);

} // namespace corvane::platform
