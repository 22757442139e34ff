/*
 * Writes log lines to a POSIX descriptor, which is either opened here by name in append mode or
 * handed over already open. Log builds the whole line before taking the mutex, and Write then
 * loops until every byte is out. A failure is reported on standard error only once per provider,
 * guarded by failureReported_ under the same mutex.
 */
#include "util/TextFileLogProvider.h"

#include "util/Timestamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace corvane::util {

TextFileLogProvider::TextFileLogProvider(std::string fileName)
    : fileName_(fileName.empty() ? GetTimestampString("%Y%m%d-%H%M%S") + ".log" : std::move(fileName)),
      file_(open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666))
{
    if (!file_)
        throw std::runtime_error("Failed to open log file: " + fileName_);
}

TextFileLogProvider::TextFileLogProvider(OpenedLogFile file)
    : fileName_(std::move(file.name)), file_(std::move(file.descriptor))
{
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
    // The timestamp is taken before locking, so lines from two threads may appear slightly out of
    // time order.
    const std::string line = "[" + GetTimestampString("%Y-%m-%d %H:%M:%S") + "] " + LevelPrefix(level) + message + "\n";
    std::lock_guard lock(mutex_);
    if (Write(line) || failureReported_)
        return;
    failureReported_ = true;
    std::cerr << "Warning: Unable to write to the log file " << fileName_ << ": " << std::strerror(errno)
              << ". The run goes on; lines may be missing from the log file." << std::endl;
}

bool TextFileLogProvider::Write(const std::string& line) const
{
    std::size_t done = 0;
    while (done < line.size()) {
        // A partial write advances done; for example, a 40-byte line written as 32 and then 8
        // bytes takes two calls.
        const ssize_t written = write(file_.get(), line.data() + done, line.size() - done);
        // A write interrupted by a signal is retried without counting any bytes.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // write returning 0 sets no errno, so EIO is stored to give the strerror in Log a
            // meaningful reason.
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace corvane::util
