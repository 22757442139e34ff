/*
 * Starts a program with its standard output on a pipe and reads that output line by line. The
 * constructor forks and execs, and learns from a second pipe whether the exec worked. Stop is also
 * run by the destructor and by a failed constructor; it sends SIGTERM, reaps the child and closes
 * the pipe, and once done it only returns -1.
 */
#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>

extern char** environ;

namespace corvane::test {

namespace {

constexpr int kStartTimeoutMs = 30000;

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    int execFds[2];
    // Both pipes are close-on-exec, so a successful exec closes the child's end of execFds, the
    // parent's read sees end of file and error stays 0; a failed exec writes its errno there
    // instead.
    if (pipe2(pipeFds, O_CLOEXEC) != 0 || pipe2(execFds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe");
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Killed with the test process, also when it crashes: a program left
        // behind would keep the test runner's output open, and it waiting.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then the death signal would never
        // come.
        if (getppid() != parent)
            _exit(127);
        dup2(pipeFds[1], STDOUT_FILENO);
        execvp(args[0], args.data());
        const int error = errno;
        (void)!write(execFds[1], &error, sizeof error);
        _exit(127);
    }
    // Closing the parent's copy of the write end lets ReadLine see end of file once the child
    // exits.
    close(pipeFds[1]);
    close(execFds[1]);
    output_ = pipeFds[0];
    int error = pid_ < 0 ? errno : 0;
    if (pid_ > 0) {
        while (read(execFds[0], &error, sizeof error) < 0 && errno == EINTR) {}
    }
    close(execFds[0]);
    if (pid_ < 0 || error != 0) {
        Stop();
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess()
{
    Stop();
}

std::string ChildProcess::ReadLine()
{
    for (;;) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        pollfd ready{output_, POLLIN, 0};
        if (poll(&ready, 1, kStartTimeoutMs) <= 0)
            throw std::runtime_error("no output from the child process");
        char chunk[256];
        const ssize_t count = read(output_, chunk, sizeof chunk);
        if (count <= 0)
            throw std::runtime_error("the child process ended");
        buffer_.append(chunk, static_cast<size_t>(count));
    }
}

int ChildProcess::Stop()
{
    int status = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
    if (output_ >= 0) {
        close(output_);
        output_ = -1;
    }
    return status;
}

} // namespace corvane::test
