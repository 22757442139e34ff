#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::test {

// A program started for a test (found on PATH unless the path is given), its
// standard output on a pipe; stopped by its process id (SIGTERM, then reaped)
// on Stop, which returns its wait status (-1 when it was stopped before), or
// when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The next line of its output without the line feed; throws when the
    // program ends or stays silent for 30 s.
    std::string ReadLine();
    int Stop();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffer_;
};

} // namespace corvane::test
