#pragma once

#include "util/ILogger.h"

#include <string>

namespace corvane::fwupdate::clifrontend {

// "ERROR: ", "Warning: ", "Info: ", "Debug: ", or nothing for another level.
const char* getPrefixFromLogLevel(util::LogLevel level);

// The console's log sink: one prefixed line on standard output per message
// up to the maximum level, written whole even when the update worker logs at
// the same time.
class ConsoleLogger : public util::ILogProvider {
public:
    // `linePrefix` goes before the level's prefix, after a message's leading
    // line breaks: the camera's place in a run on several cameras.
    explicit ConsoleLogger(int maximumLevel, std::string linePrefix = {});
    void Log(util::LogLevel level, const std::string& message) override;

private:
    int maximumLevel_;
    std::string linePrefix_;
};

} // namespace corvane::fwupdate::clifrontend
