#include "Frontends/common/ConsoleLogger.h"

#include "Frontends/common/ConsoleOutput.h"

namespace corvane::fwupdate::clifrontend {

const char* getPrefixFromLogLevel(util::LogLevel level)
{
    switch (level) {
    case util::LogLevel::Error:
        return "ERROR: ";
    case util::LogLevel::Warning:
        return "Warning: ";
    case util::LogLevel::Info:
        return "Info: ";
    case util::LogLevel::Debug:
        return "Debug: ";
    }
    return "";
}

ConsoleLogger::ConsoleLogger(int maximumLevel) : maximumLevel_(maximumLevel) {}

void ConsoleLogger::Log(util::LogLevel level, const std::string& message)
{
    // Flushed, so that a console read through a pipe (a fleet job, a log
    // collector) shows each line when it happens, also before a stop signal
    // ends the process.
    if (maximumLevel_ >= static_cast<int>(level))
        WriteConsoleLine(getPrefixFromLogLevel(level) + message);
}

} // namespace corvane::fwupdate::clifrontend
