/*
 * Tests the administrator's switch file that turns the prompt on or off, and where that file is
 * looked for. PromptTurnedOn reads the file, answers on or off, and passes each line it says about
 * the file to a journal callback. The tables count those lines next to the answer. A file that is
 * missing leaves the prompt on; one that cannot be read, or is not understood, turns it off.
 */
#include "prompt/PromptSwitch.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

struct SwitchCase {
    const char* text;
    bool on;
    // Lines said about the file.
    std::size_t said;
};

TEST(PromptSwitch, ReadsTheAdministratorsFile)
{
    // The last prompt line wins. Case, quotes, a trailing comment, CRLF and a leading UTF-8
    // byte-order mark are all accepted, and an empty file leaves the prompt on. Every line not
    // understood is said once and turns the prompt off, so "prompt off" plus "reminders = 0" gives
    // two lines.
    const SwitchCase cases[] = {
        {"prompt=off\n", false, 0},
        {"  # fleets update centrally\n\nprompt = No\n", false, 0},
        {"prompt = false", false, 0},
        {"prompt=off\nprompt=on\n", true, 0},
        {"prompt = yes\n", true, 0},
        {"", true, 0},
        {"prompt = off # fleet\n", false, 0},
        {"PROMPT = OFF\n", false, 0},
        {"Prompt = Off\r\n", false, 0},
        {"prompt = \"off\"\n", false, 0},
        {"prompt = 'off'\n", false, 0},
        {"\xEF\xBB\xBFprompt = off\n", false, 0},
        {"\xEF\xBB\xBFprompt = on # for now\n", true, 0},
        // Not understood: the administrator meant something, so it stays off.
        {"prompt = maybe\n", false, 1},
        {"prompt off\nreminders = 0\n", false, 2},
        {"prompt = \"off\n", false, 1},
        {"prompt = on\nprompt\n", false, 1},
    };
    const TempDir dir;
    // Each case overwrites the same file; Write returns its path.
    for (const auto& [text, on, said] : cases) {
        std::vector<std::string> lines;
        const bool turnedOn = prompt::PromptTurnedOn(dir.Write("prompt.conf", text),
                                                     [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(turnedOn, on) << text;
        EXPECT_EQ(lines.size(), said) << text;
    }
}

TEST(PromptSwitch, MissingLeavesItOnAndUnreadableTurnsItOff)
{
    const TempDir dir;
    std::vector<std::string> lines;
    const auto journal = [&](const std::string& line) { lines.push_back(line); };
    EXPECT_TRUE(prompt::PromptTurnedOn(dir / "prompt.conf", journal));
    EXPECT_TRUE(lines.empty());

    // A folder at the file's path cannot be read, so the prompt goes off with one line.
    std::filesystem::create_directory(dir / "prompt.conf");
    EXPECT_FALSE(prompt::PromptTurnedOn(dir / "prompt.conf", journal));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot be read"), std::string::npos) << lines[0];

    // A link to nothing also turns the prompt off, with a line of its own rather than being
    // treated as missing.
    std::filesystem::create_symlink(dir / "gone.conf", dir / "dangling.conf");
    EXPECT_FALSE(prompt::PromptTurnedOn(dir / "dangling.conf", journal));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("is a link to nothing"), std::string::npos) << lines[1];
}

TEST(PromptSwitch, TheFileIsInEtcUnlessTheEnvironmentNamesAnother)
{
    // ScopedEnv puts the environment back when the test ends, whatever it set or unset.
    ScopedEnv env;
    env.Unset("CORVA_PROMPT_CONF");
    EXPECT_EQ(prompt::PromptSwitchFile(), "/etc/corva-fwupdate/prompt.conf");
    env.Set("CORVA_PROMPT_CONF", "/tmp/elsewhere.conf");
    EXPECT_EQ(prompt::PromptSwitchFile(), "/tmp/elsewhere.conf");
}

} // namespace
} // namespace corvane::test
