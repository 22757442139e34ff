// The command line as scripts and people type it: nothing is guessed.
#include "Frontends/common/ProgramFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

using CommandLineUsage = EmulatedProgram;

// A command line meant for the console that does not parse runs nothing,
// says why on standard error, and with --json still ends with a document.
TEST_F(CommandLineUsage, AMistypedConsoleCommandLineRunsNothingAndSaysWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--silentupdate", "--bogus"}, "unknown option \"--bogus\""},
        {{"--json", "--bogus"}, "unknown option \"--bogus\""},
        {{"--versioninfo", "extra"}, "unexpected argument \"extra\""},
        {{"--silent"}, "unknown option \"--silent\" (did you mean --silentupdate?)"},
        {{"--silentupdate", "--json", "--bogus"}, "unknown option \"--bogus\""},
        {{"--history", "--silentupdate"}, "--history is given alone, or with --json"},
    };
    const auto before = Camera();
    for (const Case& c : cases) {
        const std::string arguments = testing::PrintToString(c.arguments);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_THAT(run.errors, HasSubstr("corva-fwupdate: " + c.error)) << arguments;
        EXPECT_THAT(run.errors, HasSubstr("\nUsage: corva-fwupdate [-fsh]")) << arguments;
        EXPECT_THAT(run.errors, testing::Not(HasSubstr("No display"))) << arguments;
        const bool json = std::find(c.arguments.begin(), c.arguments.end(), "--json") != c.arguments.end();
        if (!json) {
            EXPECT_THAT(run.output, IsEmpty()) << arguments;
            continue;
        }
        const auto document = Document(run);
        EXPECT_EQ(document["outcome"]["reason"], "usageError") << arguments;
        EXPECT_EQ(document["outcome"]["errorCode"], 308) << arguments;
        EXPECT_EQ(document["outcome"]["exitStatus"], 1) << arguments;
        EXPECT_THAT(document["tasks"], IsEmpty()) << arguments;
    }
    EXPECT_EQ(Camera(), before) << "no run wrote to the camera";
}

TEST_F(CommandLineUsage, VersionAndHelpSayWhatTheyShould)
{
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "corva-fwupdate " CORVA_PROJECT_VERSION "\n");

    const ProgramRun help = Run({"-h"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--silentupdate", "--force", "--stress", "--versioninfo", "--help", "--json", "--history", "--version"})
        EXPECT_THAT(help.output, HasSubstr(option)) << option;
}

// --force only forces an update: a listing with it is the plain listing.
TEST_F(CommandLineUsage, ForceChangesNothingInAListing)
{
    for (const char* profile : {"camera-current", "stall-at-request"}) {
        environment["CORVA_EMULATED_CAMERA"] = profile;
        const ProgramRun plain = Run({"--versioninfo", "--json"});
        const ProgramRun forced = Run({"--versioninfo", "--force", "--json"});
        EXPECT_EQ(forced.status, plain.status) << profile;
        EXPECT_EQ(Document(forced), Document(plain)) << profile;
    }
}

// A misspelt camera profile is a setup that failed, not a machine without
// cameras: a fleet would count the 2 of "no camera" as success.
TEST_F(CommandLineUsage, AnEmulatedProfileThatCannotBeFoundFailsTheSetup)
{
    environment["CORVA_EMULATED_CAMERA"] = "camera-outdatde";
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--silentupdate", "--json"},
                                                 {"--versioninfo", "--json"},
                                                 {"--silentupdate", "--all-cameras", "--json"}}) {
        const ProgramRun run = Run(mode);
        EXPECT_EQ(run.status, 1) << mode[1];
        EXPECT_THAT(run.errors, HasSubstr("Emulated camera: no profile named \"camera-outdatde\".")) << mode[1];
        const auto document = Document(run);
        EXPECT_EQ(document["outcome"]["reason"], "setupFailed") << mode[1];
        EXPECT_EQ(document["outcome"]["errorCode"], 304) << mode[1];
    }
}

} // namespace
} // namespace corvane::test
