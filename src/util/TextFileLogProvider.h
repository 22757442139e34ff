#pragma once

#include "util/ILogger.h"

#include <fstream>
#include <mutex>
#include <string>

namespace corvane::util {

// Appends one timestamped, prefixed line per message to a file.
class TextFileLogProvider : public ILogProvider {
public:
    // An empty name means "<YYYYmmdd-HHMMSS>.log" in the working directory.
    // Throws std::runtime_error when the file cannot be opened.
    explicit TextFileLogProvider(std::string fileName);

    const std::string& GetFileName() const { return fileName_; }
    void Log(LogLevel level, const std::string& message) override;

    // The nine-character prefix of a level.
    static const char* LevelPrefix(LogLevel level);

private:
    std::string fileName_;
    std::ofstream stream_;
    // The worker and the front end log at the same time; a line is written whole.
    std::mutex mutex_;
};

} // namespace corvane::util
