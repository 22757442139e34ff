#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::test {

// What a program left behind when it ended.
struct ProgramRun {
    std::string output;
    std::string errors;
    // The exit status, or -1 when the program was ended by a signal.
    int status = -1;
    // The largest resident set the program had, in KiB.
    long peakResidentKiB = 0;
};

// Environment changes for a program: a value to set, or nothing to remove.
using Environment = std::map<std::string, std::optional<std::string>>;

// A program (argv[0] is its path) started in this process's environment with
// the changes applied, its standard output and standard error collected. A
// program still running when the object goes is killed.
class StartedProgram {
public:
    StartedProgram(const std::vector<std::string>& argv, const Environment& changes);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // Collects output until standard output holds the text; throws when the
    // program ends or the time runs out first.
    void WaitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60));
    // Collects the rest of the output and waits for the end. A program that
    // has not ended within the time limit is killed and the call throws.
    ProgramRun Finish(std::chrono::seconds limit = std::chrono::seconds(120));

private:
    // Reads what is there, waiting at most until the deadline; false when
    // both streams are closed or the deadline passed.
    bool Collect(std::chrono::steady_clock::time_point deadline);
    void Kill();

    std::string name_;
    pid_t pid_ = -1;
    int streams_[2] = {-1, -1};
    ProgramRun run_;
};

// Runs a program to its end (see StartedProgram::Finish).
ProgramRun RunProgram(const std::vector<std::string>& argv, const Environment& changes,
                      std::chrono::seconds limit = std::chrono::seconds(120));

} // namespace corvane::test
