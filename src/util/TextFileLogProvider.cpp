#include "util/TextFileLogProvider.h"

#include "util/Timestamp.h"

#include <stdexcept>

namespace corvane::util {

TextFileLogProvider::TextFileLogProvider(std::string fileName)
    : fileName_(fileName.empty() ? GetTimestampString("%Y%m%d-%H%M%S") + ".log" : std::move(fileName))
{
    stream_.open(fileName_, std::ios::out | std::ios::app);
    if (!stream_.is_open())
        throw std::runtime_error("Failed to open log file: " + fileName_);
}

const char* TextFileLogProvider::LevelPrefix(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return "ERROR:   ";
    case LogLevel::Warning:
        return "Warning: ";
    case LogLevel::Info:
        return "Info:    ";
    case LogLevel::Debug:
        return "Debug:   ";
    }
    return "         ";
}

void TextFileLogProvider::Log(LogLevel level, const std::string& message)
{
    std::lock_guard lock(mutex_);
    stream_ << "[" << GetTimestampString("%Y-%m-%d %H:%M:%S") << "] " << LevelPrefix(level) << message << "\n"
            << std::flush;
    stream_.flush();
}

} // namespace corvane::util
