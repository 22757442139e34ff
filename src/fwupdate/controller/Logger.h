#pragma once

#include "util/ILogger.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::fwupdate::controller {

// Fans each message out to the sinks. The sink list is filled before a run
// starts and not changed during it, so no lock guards it. Messages logged
// before the first sink came (what the platform reported while the program
// set up) are kept, a few dozen, and handed to the sinks after the first
// message they receive, so that they reach the run's log too.
class Logger : public util::ILogger {
public:
    void AddLogProvider(std::shared_ptr<util::ILogProvider> provider) override;
    void RemoveLogProvider(std::shared_ptr<util::ILogProvider> provider) override;
    void SetMaximumDetail(util::LogLevel level) override;
    void Log(util::LogLevel level, std::string message) override;

    // The local wall-clock time, to the second, in a put_time format.
    static std::string GetTimestampString(const std::string& format);

private:
    void Deliver(util::LogLevel level, const std::string& message) const;

    std::vector<std::shared_ptr<util::ILogProvider>> providers_;
    std::mutex earlyMutex_;
    bool sinksCame_ = false;
    std::vector<std::pair<util::LogLevel, std::string>> early_;
    util::LogLevel maximumDetail_ = util::LogLevel::Debug;
};

} // namespace corvane::fwupdate::controller
