#include "platform/log/SystemLog.h"

#include <cerrno>
#include <iostream>
#include <string>
#include <syslog.h>

namespace corvane::platform {

void SystemLog(std::string_view message)
{
    const std::string text(message);
    // openlog keeps the identity pointer; the program's own name lives as long as the process.
    static const bool opened = [] {
        openlog(program_invocation_short_name, LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    syslog(LOG_NOTICE, "%s", text.c_str());
    std::cerr << program_invocation_short_name << ": " << text << std::endl;
}

} // namespace corvane::platform
