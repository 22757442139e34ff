#include "app/CommandLineInfoEx.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string kProgram = "/opt/corva/bin/corva-fwupdate";
// The option library's syntax summary groups the short forms; the usage text
// leaves out --json.
const std::string kSyntax =
    " [-fsh] [--silentupdate] [--versioninfo] [--json] [--camera=PLACE|serial] [--all-cameras]\n";
const std::string kUsage = kProgram + " --silentupdate -f [--force] -s [--stress] -v [--versioninfo] -h [--help]";
const char* const kNames[] = {"silentupdate", "force", "stress", "versioninfo",
                              "help",         "json",  "camera", "all-cameras"};

struct Case {
    std::vector<std::string> arguments;
    bool parsed;
    std::string output;
    std::map<std::string, std::string> options;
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
        Case{{"-h", "--bogus"}, false, kSyntax, {}}, Case{{"-v"}, false, kSyntax, {}},
        Case{{"-f", "-f"}, false, kSyntax, {}}, Case{{"-f", "--force"}, false, kSyntax, {}},
        Case{{"--force", "-s"}, true, "", {{"force", ""}, {"stress", ""}}},
        Case{{"--silentupdate", "--versioninfo"}, true, "", {{"silentupdate", ""}, {"versioninfo", ""}}},
        Case{{"-fs"}, true, "", {{"force", ""}, {"stress", ""}}},
        Case{{"--silentupdate", "--json"}, true, "", {{"silentupdate", ""}, {"json", ""}}},
        Case{{"--json", "--json"}, false, kSyntax, {}}, Case{{"update"}, false, kSyntax, {}},
        Case{{"--versioninfo", "--camera", "usb-1-4.2"}, true, "", {{"versioninfo", ""}, {"camera", "usb-1-4.2"}}},
        Case{{"--camera=CV0000000002"}, true, "", {{"camera", "CV0000000002"}}}, Case{{"--camera"}, false, kSyntax, {}},
        Case{{"--camera", "usb-1-2", "--camera", "usb-1-3"}, false, kSyntax, {}},
        Case{{"--silentupdate", "--all-cameras"}, true, "", {{"silentupdate", ""}, {"all-cameras", ""}}},
        // Long names may be shortened while they stay unambiguous.
        Case{{"--silent"}, true, "", {{"silentupdate", ""}}}, Case{{"--s"}, false, kSyntax, {}}));

} // namespace
