/*
 * Checks how the upload setting files are read, written and located. ReadUploadSetting takes a
 * file, the setting to use when the file cannot be used, and a callback that receives each line
 * said about the file. A missing file reads as Ask, whatever fallback is given. WriteUploadSetting
 * replaces the file with one private to the user in an owner-only folder, and throws
 * std::runtime_error when a directory stands at the path. The machine's file comes from
 * CORVA_UPLOAD_CONF or /etc; the user's comes from XDG_CONFIG_HOME or HOME.
 */
#include "Frontends/common/UploadConsent.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using frontend::UploadSetting;

// Said counts the lines the reader reports about the file.
struct SettingCase {
    const char* text;
    UploadSetting setting;
    // Lines said about the file.
    std::size_t said;
};

TEST(UploadSetting, ReadsAskNeverOrAlwaysAndCountsAnythingElseAsUnusable)
{
    // A byte-order mark, CRLF endings, upper case and quotes are accepted, and a later line
    // overrides an earlier one. A single line that cannot be understood makes the whole file fall
    // back, even after a valid line.
    const SettingCase cases[] = {
        {"", UploadSetting::Ask, 0},
        {"# nothing said\n\n", UploadSetting::Ask, 0},
        {"upload = ask\n", UploadSetting::Ask, 0},
        {"upload = never\n", UploadSetting::Never, 0},
        {"upload=always # agreed\n", UploadSetting::Always, 0},
        {"\xEF\xBB\xBFUpload = 'NEVER'\r\n", UploadSetting::Never, 0},
        {"upload = always\nupload = never\n", UploadSetting::Never, 0},
        {"upload = sometimes\n", UploadSetting::Always, 1},
        {"upload\n", UploadSetting::Always, 1},
        {"send = never\n", UploadSetting::Always, 1},
        {"upload = never\nupload = maybe\n", UploadSetting::Always, 1},
    };
    const TempDir dir;
    // Every case rewrites the same file in one folder.
    for (const auto& [text, setting, said] : cases) {
        std::vector<std::string> lines;
        // The fallback is Always, so a file that cannot be used reads as Always and is not
        // confused with a real "never".
        const auto read = frontend::ReadUploadSetting(dir.Write("upload.conf", text), UploadSetting::Always,
                                                      [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(read, setting) << text;
        EXPECT_EQ(lines.size(), said) << text;
    }
}

TEST(UploadSetting, MissingAsksAndAFileThatCannotBeReadIsUnusable)
{
    const TempDir dir;
    std::vector<std::string> lines;
    const auto journal = [&](const std::string& line) { lines.push_back(line); };
    // A missing file asks, even with Never as the fallback, and nothing is reported.
    EXPECT_EQ(frontend::ReadUploadSetting(dir / "upload.conf", UploadSetting::Never, journal), UploadSetting::Ask);
    EXPECT_TRUE(lines.empty());

    // A link to nothing exists as a name but cannot be read, so the fallback applies with one line
    // naming the reason.
    fs::create_symlink(dir / "gone.conf", dir / "dangling.conf");
    EXPECT_EQ(frontend::ReadUploadSetting(dir / "dangling.conf", UploadSetting::Never, journal), UploadSetting::Never);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              (dir / "dangling.conf").string() + " cannot be read (is a link to nothing); it counts as \"never\".");
}

TEST(UploadSetting, WrittenAtOncePrivateToTheUserAndReadBack)
{
    const TempDir dir;
    const fs::path file = dir / "config" / "corva-fwupdate" / "upload.conf";
    frontend::WriteUploadSetting(file, UploadSetting::Always);
    EXPECT_EQ(frontend::ReadUploadSetting(file, UploadSetting::Ask, [](const std::string&) {}), UploadSetting::Always);
    // Widening the mode first shows that a rewrite puts it back to owner read/write only.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    frontend::WriteUploadSetting(file, UploadSetting::Never);
    EXPECT_EQ(frontend::ReadUploadSetting(file, UploadSetting::Ask, [](const std::string&) {}), UploadSetting::Never);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Nothing of the replaced file's is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    fs::remove(file);
    // A directory in the file's place makes the write throw.
    fs::create_directory(file);
    EXPECT_THROW(frontend::WriteUploadSetting(file, UploadSetting::Never), std::runtime_error);
}

TEST(UploadSetting, FilesAreTheMachinesInEtcAndTheUsersInTheConfigFolder)
{
    ScopedEnv env;
    env.Unset("CORVA_UPLOAD_CONF");
    // With the variable unset, the machine's file is in /etc.
    EXPECT_EQ(frontend::MachineUploadFile(), "/etc/corva-fwupdate/upload.conf");
    env.Set("CORVA_UPLOAD_CONF", "/tmp/elsewhere.conf");
    EXPECT_EQ(frontend::MachineUploadFile(), "/tmp/elsewhere.conf");

    env.Set("HOME", "/home/someone");
    env.Set("XDG_CONFIG_HOME", "/srv/config");
    // XDG_CONFIG_HOME wins over HOME; without it the file goes under HOME/.config.
    EXPECT_EQ(frontend::UserUploadFile(), "/srv/config/corva-fwupdate/upload.conf");
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(frontend::UserUploadFile(), "/home/someone/.config/corva-fwupdate/upload.conf");
}

} // namespace
} // namespace corvane::test
