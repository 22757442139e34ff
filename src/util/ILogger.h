/*
 * Logging interfaces: ILogProvider is a sink for a level and a message, and ILogger holds such
 * sinks, added and removed as shared pointers, together with a maximum detail level given as a
 * LogLevel.
 */
#pragma once

#include <memory>
#include <string>

namespace corvane::util {

// A smaller number is more important.
enum class LogLevel : int {
    Error = 1,
    Warning = 2,
    Info = 3,
    Debug = 4,
};

// A log sink.
class ILogProvider {
public:
    virtual ~ILogProvider() = default;
    virtual void Log(LogLevel level, const std::string& message) = 0;
};

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void AddLogProvider(std::shared_ptr<ILogProvider> provider) = 0;
    virtual void RemoveLogProvider(std::shared_ptr<ILogProvider> provider) = 0;
    virtual void SetMaximumDetail(LogLevel level) = 0;
    virtual void Log(LogLevel level, std::string message) = 0;
};

} // namespace corvane::util
