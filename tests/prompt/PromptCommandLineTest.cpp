// The prompt run by hand: it says what it is and runs nothing.
#include "support/ProgramRun.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace corvane::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The program path goes first as argv[0]; the bundle directory points at the staged bundle so the
// program can find its resources.
ProgramRun RunPrompt(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), CORVA_PROMPT_PROGRAM);
    return RunProgram(arguments, {{"CORVA_BUNDLE_DIR", CORVA_STAGED_BUNDLE}});
}

TEST(PromptCommandLine, HelpAndVersionSayWhatTheyShould)
{
    // Both spellings exit 0 and print the usage line first. The help names the switch file and
    // writes nothing to stderr.
    for (const char* help : {"--help", "-h"}) {
        const ProgramRun run = RunPrompt({help});
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_THAT(run.output, StartsWith("Usage: corva-fwupdate-prompt [--camera PLACE | --help | --version]\n"))
            << help;
        EXPECT_THAT(run.output, HasSubstr("/etc/corva-fwupdate/prompt.conf")) << help;
        EXPECT_THAT(run.errors, IsEmpty()) << help;
    }
    const ProgramRun version = RunPrompt({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is the literal joined with CORVA_PROJECT_VERSION at compile time.
    EXPECT_EQ(version.output, "corva-fwupdate-prompt " CORVA_PROJECT_VERSION "\n");
}

TEST(PromptCommandLine, AnythingElseIsAMisuseThatRunsNothing)
{
    // Each misuse exits 1, writes nothing to stdout, and writes the reason followed by the usage
    // to stderr. The cases include a stray operand, a missing or option-like place, and a place
    // with shell characters or only a bus name.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"},
                                                      {"--help", "extra"},
                                                      {"--versio"},
                                                      {"camera"},
                                                      {"--camera"},
                                                      {"--camera", "usb-1-2", "--help"},
                                                      // The place goes on to the window's command line.
                                                      {"--camera", "--all-cameras"},
                                                      {"--camera", "1-2;reboot"},
                                                      {"--camera", "usb1"}}) {
        const ProgramRun run = RunPrompt(arguments);
        // The first argument labels the failing case.
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_THAT(run.output, IsEmpty()) << arguments[0];
        EXPECT_THAT(run.errors, StartsWith("corva-fwupdate-prompt: it takes no argument but --camera PLACE, --help or "
                                           "--version\n\nUsage: corva-fwupdate-prompt"))
            << arguments[0];
    }
}

} // namespace
} // namespace corvane::test
