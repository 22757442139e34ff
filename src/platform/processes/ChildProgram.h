#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// Runs a program (argv[0] is its path, found on PATH when it has no slash)
// with this process's environment and standard streams, and waits for it.
// Its exit status; nothing when it could not be started or did not exit on
// its own (a signal ended it).
std::optional<int> RunChildProgram(const std::vector<std::string>& argv);

} // namespace corvane::platform
