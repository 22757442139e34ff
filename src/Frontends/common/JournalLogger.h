#pragma once

#include "util/ILogger.h"

namespace corvane::fwupdate::clifrontend {

// The console's lines of an update, also in the system journal under the
// program's name (`journalctl -t corva-fwupdate`), where administrators look
// for what ran on a machine.
class JournalLogger : public util::ILogProvider {
public:
    explicit JournalLogger(int maximumLevel);
    void Log(util::LogLevel level, const std::string& message) override;

private:
    int maximumLevel_;
};

} // namespace corvane::fwupdate::clifrontend
