#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

// The names a user sees for the running processes of the current user, in
// process-id order: the Name of the desktop entry a process was launched
// from, where its environment names one, otherwise its command name. Other
// users' processes are not read.
std::vector<std::string> RunningApplicationNames();

// The same name for one process; empty when there is no such process of the
// current user.
std::string RunningApplicationName(int processId);

} // namespace corvane::platform
