#pragma once

#include "util/ILogger.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::fwupdate::controller {

// Fans each message out to the sinks. The sink list is filled before a run
// starts and not changed during it, so no lock guards it.
class Logger : public util::ILogger {
public:
    void AddLogProvider(std::shared_ptr<util::ILogProvider> provider) override;
    void RemoveLogProvider(std::shared_ptr<util::ILogProvider> provider) override;
    void SetMaximumDetail(util::LogLevel level) override;
    void Log(util::LogLevel level, std::string message) override;

    // The local wall-clock time, to the second, in a put_time format.
    static std::string GetTimestampString(const std::string& format);

private:
    std::vector<std::shared_ptr<util::ILogProvider>> providers_;
    util::LogLevel maximumDetail_ = util::LogLevel::Debug;
};

} // namespace corvane::fwupdate::controller
