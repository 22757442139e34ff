#include "Frontends/common/ConsoleLogger.h"

#include "Frontends/common/ConsoleOutput.h"

#include <algorithm>
#include <utility>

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

ConsoleLogger::ConsoleLogger(int maximumLevel, std::string linePrefix)
    : maximumLevel_(maximumLevel), linePrefix_(std::move(linePrefix))
{
}

void ConsoleLogger::Log(util::LogLevel level, const std::string& message)
{
    // Flushed, so that a console read through a pipe (a fleet job, a log
    // collector) shows each line when it happens, also before a stop signal
    // ends the process.
    if (maximumLevel_ < static_cast<int>(level))
        return;
    // A camera's place begins the line of the message's text, after the line
    // breaks that set a message apart (the run's banner).
    const std::size_t text = linePrefix_.empty() ? 0 : std::min(message.find_first_not_of('\n'), message.size());
    WriteConsoleLine(message.substr(0, text) + linePrefix_ + getPrefixFromLogLevel(level) + message.substr(text));
}

} // namespace corvane::fwupdate::clifrontend
