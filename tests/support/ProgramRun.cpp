/*
 * Starts a program with posix_spawn, with its standard output and standard error each going to a
 * pipe the parent reads. Collect polls both pipes and appends what arrives to run_; WaitForOutput
 * and Finish call it in a loop against a deadline, and Finish then reaps the child with wait4 for
 * its exit status and peak memory. Kill and Finish both reset pid_ to -1, so the destructor's Kill
 * does nothing after a finished run.
 */
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace corvane::test {

namespace {

// The whole current environment goes into a map, the changes then overwrite or remove names, and
// the result comes back as "name=value" texts sorted by name; an entry without '=' is dropped.
std::vector<std::string> ChangedEnvironment(const Environment& changes)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers point into `texts`, so they stay valid only while that vector and its strings are
// left unchanged; the trailing null ends the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int Wait(pid_t pid, long* peakResidentKiB = nullptr)
{
    int status = 0;
    rusage usage{};
    // Retries when a signal interrupts the wait.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    if (peakResidentKiB)
        *peakResidentKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const Environment& changes) : name_(argv.at(0))
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the original pipe ends out of the started program; the dup2 actions give it
    // copies on descriptors 1 and 2, which do not carry that flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe");
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("cannot create a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = ChangedEnvironment(changes);
    // The Pointers temporaries live until the end of this full expression, so both arrays stay
    // valid for the whole posix_spawn call; posix_spawn does not search PATH, so argv[0] must be a
    // path.
    const int error = posix_spawn(&pid_, arguments.at(0).c_str(), &actions, nullptr, Pointers(arguments).data(),
                                  Pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write ends lets the reads see end of file once the child and anything
    // it passed the pipes to have closed them.
    close(out[1]);
    close(err[1]);
    streams_[0] = out[0];
    streams_[1] = err[0];
    if (error != 0) {
        pid_ = -1;
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + name_);
    }
}

StartedProgram::~StartedProgram()
{
    Kill();
}

void StartedProgram::Kill()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait(pid_);
        pid_ = -1;
    }
    for (int& stream : streams_) {
        if (stream >= 0)
            close(stream);
        stream = -1;
    }
}

bool StartedProgram::Collect(std::chrono::steady_clock::time_point deadline)
{
    // poll ignores a negative descriptor, so a stream that is already closed takes part as an
    // entry that never reports.
    pollfd ready[2] = {{streams_[0], POLLIN, 0}, {streams_[1], POLLIN, 0}};
    if (streams_[0] < 0 && streams_[1] < 0)
        return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already passed gives 0 without polling, which the next check turns into false.
    const int count = left.count() > 0 ? poll(ready, 2, static_cast<int>(left.count())) : 0;
    if (count < 0 && errno == EINTR)
        return true;
    if (count <= 0)
        return false;
    std::string* texts[2] = {&run_.output, &run_.errors};
    for (int i = 0; i < 2; ++i) {
        if (streams_[i] < 0 || ready[i].revents == 0)
            continue;
        char chunk[4096];
        const ssize_t read = ::read(streams_[i], chunk, sizeof chunk);
        if (read > 0) {
            texts[i]->append(chunk, static_cast<std::size_t>(read));
        } else if (read == 0 || errno != EINTR) {
            close(streams_[i]);
            streams_[i] = -1;
        }
    }
    return true;
}

void StartedProgram::WaitForOutput(const std::string& text, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (run_.output.find(text) == std::string::npos) {
        if (!Collect(deadline))
            throw std::runtime_error(name_ + " did not write \"" + text + "\"; output so far:\n" + run_.output +
                                     run_.errors);
    }
}

ProgramRun StartedProgram::Finish(std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Both pipes must reach end of file before the wait, so a descendant still holding one keeps
    // this loop reading until the limit.
    while (streams_[0] >= 0 || streams_[1] >= 0) {
        if (!Collect(deadline)) {
            const std::string output = run_.output;
            Kill();
            throw std::runtime_error(name_ + " did not end in time; output so far:\n" + output);
        }
    }
    // After wait4 has reaped the child, resetting pid_ makes the destructor's Kill skip the
    // signal.
    run_.status = Wait(pid_, &run_.peakResidentKiB);
    pid_ = -1;
    return run_;
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const Environment& changes, std::chrono::seconds limit)
{
    return StartedProgram(argv, changes).Finish(limit);
}

} // namespace corvane::test
