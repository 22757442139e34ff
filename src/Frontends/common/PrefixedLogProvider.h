#pragma once

#include "util/ILogger.h"

#include <memory>
#include <string>

namespace corvane::fwupdate::clifrontend {

// Hands each message to another sink with a prefix in front of its text:
// the camera's place, when several cameras log to one file.
class PrefixedLogProvider : public util::ILogProvider {
public:
    PrefixedLogProvider(std::string prefix, std::shared_ptr<util::ILogProvider> sink);
    void Log(util::LogLevel level, const std::string& message) override;

private:
    std::string prefix_;
    std::shared_ptr<util::ILogProvider> sink_;
};

} // namespace corvane::fwupdate::clifrontend
