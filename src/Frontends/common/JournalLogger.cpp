/*
 * Sends log messages whose level is at or below a numeric maximum to the system journal, turning
 * each level into a syslog priority.
 */
#include "Frontends/common/JournalLogger.h"

#include "platform/log/Journal.h"

#include <syslog.h>

namespace corvane::fwupdate::clifrontend {

namespace {

int Priority(util::LogLevel level)
{
    switch (level) {
    case util::LogLevel::Error:
        return LOG_ERR;
    case util::LogLevel::Warning:
        return LOG_WARNING;
    case util::LogLevel::Info:
        return LOG_INFO;
    case util::LogLevel::Debug:
        return LOG_DEBUG;
    }
    // Reached only for a value outside the enum's named levels, which then goes out at info
    // priority.
    return LOG_INFO;
}

} // namespace

JournalLogger::JournalLogger(int maximumLevel) : maximumLevel_(maximumLevel) {}

void JournalLogger::Log(util::LogLevel level, const std::string& message)
{
    // Levels compare by their integer values, so a level numbered above maximumLevel_ is dropped.
    if (maximumLevel_ >= static_cast<int>(level))
        platform::SendToJournal(Priority(level), message);
}

} // namespace corvane::fwupdate::clifrontend
