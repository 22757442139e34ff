#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// What a program left behind when it ended.
struct ProgramRun {
    std::string output;
    std::string errors;
    // The exit status, or -1 when the program was ended by a signal.
    int status = -1;
};

// Environment changes for a program: a value to set, or nothing to remove.
using Environment = std::map<std::string, std::optional<std::string>>;

// Runs a program (argv[0] is its path) in this process's environment with
// the changes applied, collects its standard output and standard error, and
// waits for its end. A program that has not ended within the time limit is
// killed and the call throws.
ProgramRun RunProgram(const std::vector<std::string>& argv, const Environment& changes,
                      std::chrono::seconds limit = std::chrono::seconds(120));

} // namespace corvane::test
