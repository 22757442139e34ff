#include "platform/usb/CameraLock.h"

#include "platform/files/PrivateFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using corvane::platform::FileDescriptor;
using corvane::platform::usb::CameraLock;
using corvane::platform::usb::CameraLockFolder;
using corvane::test::ScopedEnv;
using corvane::test::TempDir;

FileDescriptor Folder(const fs::path& path)
{
    return FileDescriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(CameraLock, OneHolderAtATimeAndTheOthersLearnWho)
{
    TempDir dir;
    const auto folder = Folder(dir.Path());
    auto first = std::make_unique<CameraLock>(folder, "usb-1-2.lock", "shown");
    ASSERT_EQ(first->GetState(), CameraLock::State::Held);
    // Another open of the file stands for another process: flock locks
    // belong to the open file.
    const CameraLock second(folder, "usb-1-2.lock", "shown");
    EXPECT_EQ(second.GetState(), CameraLock::State::HeldElsewhere);
    EXPECT_EQ(second.Holder(), getpid());
    EXPECT_EQ(CameraLock(folder, "usb-1-3.lock", "shown").GetState(), CameraLock::State::Held)
        << "another camera is another lock";
    first.reset();
    EXPECT_EQ(CameraLock(folder, "usb-1-2.lock", "shown").GetState(), CameraLock::State::Held);
}

TEST(CameraLock, ALinkOrAFolderInPlaceOfTheFileIsNotUsed)
{
    TempDir dir;
    const auto victim = dir.Write("victim", "precious\n");
    fs::create_symlink(victim, dir / "link.lock");
    fs::create_directory(dir / "folder.lock");
    const auto folder = Folder(dir.Path());
    for (const char* name : {"link.lock", "folder.lock"}) {
        const CameraLock lock(folder, name, (dir / name).string());
        EXPECT_EQ(lock.GetState(), CameraLock::State::Unavailable) << name;
        EXPECT_EQ(lock.Problem(), (dir / name).string() + " cannot be used as a lock file");
    }
    EXPECT_EQ(CameraLock(FileDescriptor(), "usb-1-2.lock", "shown").GetState(), CameraLock::State::Unavailable);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "precious\n");
}

TEST(CameraLock, TheFolderIsAPrivateOneInTheRuntimeFolder)
{
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", (dir / "runtime").string());
    const auto folder = CameraLockFolder();
    EXPECT_EQ(folder, dir / "runtime" / "corva-fwupdate");
    EXPECT_TRUE(corvane::platform::OpenPrivateFolder(folder, geteuid()));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    env.Set("XDG_RUNTIME_DIR", "relative/dir");
    const auto fallback = CameraLockFolder();
    const fs::path user = "/run/user/" + std::to_string(geteuid());
    EXPECT_EQ(fallback, fs::is_directory(user) ? user / "corva-fwupdate"
                                               : fs::path("/tmp/corva-fwupdate-" + std::to_string(geteuid())));
}

} // namespace
