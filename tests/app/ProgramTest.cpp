/*
 * Runs the built program through the shell with given arguments and checks what it prints to
 * standard output and the status it exits with; RunProgram gathers both into a ProgramRun.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    std::string output;
    int status = -1;
};

ProgramRun RunProgram(const std::string& arguments)
{
    ProgramRun run;
    // The arguments are appended unquoted, so the shell splits them. Only standard output is read,
    // not standard error.
    FILE* pipe = popen((std::string(CORVA_PROGRAM) + " " + arguments).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // The status stays -1 when popen fails or when the program did not exit normally, for example
    // when a signal ended it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(Program, HelpPrintsTheSyntaxAndTheUsageText)
{
    const ProgramRun run = RunProgram("-h");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, " [-fsh] [--silentupdate] [--versioninfo]\n" + std::string(CORVA_PROGRAM) +
                              " --silentupdate -f [--force] -s [--stress] -v [--versioninfo] -h [--help]\n");
}

TEST(Program, OtherCommandLinesEndWithZero)
{
    EXPECT_EQ(RunProgram("").output, "");
    EXPECT_EQ(RunProgram("").status, 0);
    const ProgramRun wrong = RunProgram("-v");
    EXPECT_EQ(wrong.output, " [-fsh] [--silentupdate] [--versioninfo]\n");
    EXPECT_EQ(wrong.status, 0);
}
