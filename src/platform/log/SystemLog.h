#pragma once

#include <string_view>

namespace corvane::platform {

// A message for the system log (syslog, under the program's name, which the
// journal collects), echoed on standard error. For the rare failures that
// happen before or outside the program's own log.
void SystemLog(std::string_view message);

} // namespace corvane::platform
