#pragma once

#include "platform/files/FileDescriptor.h"
#include "util/ILogger.h"

#include <mutex>
#include <string>

namespace corvane::util {

// A log file opened by whoever checked where it may go. The sink writes to
// this descriptor and never opens the file again by name, so that what was
// checked is what is written.
struct OpenedLogFile {
    std::string name;
    platform::FileDescriptor descriptor;
};

// Appends one timestamped, prefixed line per message to a file. A write that
// fails (a full disk) is reported once on standard error; logging goes on.
class TextFileLogProvider : public ILogProvider {
public:
    // An empty name means "<YYYYmmdd-HHMMSS>.log" in the working directory.
    // Throws std::runtime_error when the file cannot be opened.
    explicit TextFileLogProvider(std::string fileName);
    explicit TextFileLogProvider(OpenedLogFile file);

    const std::string& GetFileName() const { return fileName_; }
    void Log(LogLevel level, const std::string& message) override;

    // The nine-character prefix of a level.
    static const char* LevelPrefix(LogLevel level);

private:
    bool Write(const std::string& line) const;

    std::string fileName_;
    platform::FileDescriptor file_;
    // The worker and the front end log at the same time; a line is written whole.
    std::mutex mutex_;
    bool failureReported_ = false;
};

} // namespace corvane::util
