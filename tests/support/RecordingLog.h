#pragma once

#include "util/ILogger.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

struct LogEntry {
    util::LogLevel level;
    std::string text;

    bool operator==(const LogEntry&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const LogEntry& entry)
    {
        return out << static_cast<int>(entry.level) << " \"" << entry.text << '"';
    }
};

// An error-level entry with this text.
inline LogEntry Error(std::string text)
{
    return {util::LogLevel::Error, std::move(text)};
}

// The messages received so far, from any thread, in arrival order.
class LogRecord {
public:
    void Add(util::LogLevel level, std::string text)
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, std::move(text)});
    }

    std::vector<LogEntry> Entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

// A log sink that records.
class RecordingLogSink : public util::ILogProvider, public LogRecord {
public:
    void Log(util::LogLevel level, const std::string& message) override { Add(level, message); }
};

// A logger that records what it is asked to log, without sinks or filtering.
class RecordingLogger : public util::ILogger, public LogRecord {
public:
    void AddLogProvider(std::shared_ptr<util::ILogProvider>) override {}
    void RemoveLogProvider(std::shared_ptr<util::ILogProvider>) override {}
    void SetMaximumDetail(util::LogLevel) override {}
    void Log(util::LogLevel level, std::string message) override { Add(level, std::move(message)); }
};

} // namespace corvane::test
