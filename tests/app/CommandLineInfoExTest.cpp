#include "app/CommandLineInfoEx.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string kProgram = "/opt/corva/bin/corva-fwupdate";
// The option library's syntax summary groups the short forms; the usage text
// keeps its first options in their old order and names every option.
const std::string kSyntax = " [-fsh] [--silentupdate] [--versioninfo] [--json] [--history] [--version] "
                            "[--camera=PLACE|serial] [--all-cameras]\n";
const std::string kUsage = kProgram +
                           " --silentupdate -f [--force] -s [--stress] -v [--versioninfo] -h [--help] [--json] "
                           "[--history] [--version] [--camera PLACE|serial] [--all-cameras]";
const char* const kNames[] = {"silentupdate", "force",   "stress",  "versioninfo", "help",
                              "json",         "history", "version", "camera",      "all-cameras"};

struct Case {
    std::vector<std::string> arguments;
    bool parsed;
    std::string output;
    std::map<std::string, std::string> options;
    // The start of the parse error, and whether the arguments name a console
    // option, when they do not parse.
    std::string error = "";
    bool console = false;
};

void PrintTo(const Case& c, std::ostream* out)
{
    for (const auto& argument : c.arguments)
        *out << argument << ' ';
}

class CommandLineInfoExTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineInfoExTest, Parses)
{
    std::vector<std::string> arguments{kProgram};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    CCommandLineInfoEx info;
    testing::internal::CaptureStdout();
    const bool parsed = info.ParseParam(static_cast<int>(arguments.size()), argv.data());
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(parsed, GetParam().parsed);
    EXPECT_EQ(output, GetParam().output);
    EXPECT_TRUE(info.ParseError().starts_with(GetParam().error)) << "[" << info.ParseError() << "]";
    EXPECT_EQ(info.ParseError().empty(), parsed);
    if (!parsed) {
        EXPECT_EQ(info.NamesConsoleOption(), GetParam().console);
    }
    std::map<std::string, std::string> options;
    for (const char* name : kNames) {
        std::string value = "untouched";
        const bool present = info.GetOption(name, value);
        EXPECT_EQ(info.GetOption(name), present) << name;
        if (present)
            options[name] = value;
        else
            EXPECT_EQ(value, "untouched") << name;
    }
    EXPECT_EQ(options, GetParam().options);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CommandLineInfoExTest,
    testing::Values(
        Case{{}, true, "", {}}, Case{{"-h"}, true, kSyntax, {{"help", kUsage}}},
        Case{{"--help", "--force"}, true, kSyntax, {{"help", kUsage}, {"force", ""}}},
        Case{{"-h", "--bogus"}, false, "", {}, "unknown option \"--bogus\""},
        Case{{"-v"}, false, "", {}, "invalid option \"-v\""}, Case{{"-f", "-f"}, false, "", {}, "extraneous option"},
        Case{{"-f", "--force"}, false, "", {}, "extraneous option"},
        Case{{"--force", "-s"}, true, "", {{"force", ""}, {"stress", ""}}},
        Case{{"--silentupdate", "--versioninfo"}, true, "", {{"silentupdate", ""}, {"versioninfo", ""}}},
        Case{{"-fs"}, true, "", {{"force", ""}, {"stress", ""}}},
        Case{{"--silentupdate", "--json"}, true, "", {{"silentupdate", ""}, {"json", ""}}},
        Case{{"--history", "--json"}, true, "", {{"history", ""}, {"json", ""}}},
        Case{{"--version"}, true, "", {{"version", ""}}},
        Case{{"--json", "--json"}, false, "", {}, "extraneous option", true},
        Case{{"update"}, false, "", {}, "unexpected argument \"update\""},
        Case{{"--versioninfo", "extra"}, false, "", {}, "unexpected argument \"extra\"", true},
        Case{{"--silentupdate", "--json", "--bogus"}, false, "", {}, "unknown option \"--bogus\"", true},
        // Long names are taken only as written.
        Case{{"--silent"}, false, "", {}, "unknown option \"--silent\"", true},
        Case{{"--s"}, false, "", {}, "unknown option \"--s\"", true},
        Case{{"--vers"}, false, "", {}, "unknown option \"--vers\" (options are taken only as written)", true},
        Case{{"--forc"}, false, "", {}, "unknown option \"--forc\" (did you mean --force?)"},
        Case{{"--versioninfo", "--camera", "usb-1-4.2"}, true, "", {{"versioninfo", ""}, {"camera", "usb-1-4.2"}}},
        Case{{"--camera=CV0000000002"}, true, "", {{"camera", "CV0000000002"}}},
        Case{{"--camera"}, false, "", {}, "option \"--camera\" requires an argument"},
        Case{{"--camera", "usb-1-2", "--camera", "usb-1-3"}, false, "", {}, "excess option"},
        Case{{"--silentupdate", "--all-cameras"}, true, "", {{"silentupdate", ""}, {"all-cameras", ""}}},
        Case{{"--all-camera"}, false, "", {}, "unknown option \"--all-camera\" (did you mean --all-cameras?)"}));

} // namespace
