/*
 * Checks CameraLock and CameraLocks. CameraLock is a file lock that reports Held, HeldElsewhere
 * together with the holder's process id, or Unusable together with a problem text. CameraLocks
 * takes, for each camera, a lock named after its USB place in a lock folder and a lock on its
 * device node, and says on standard error why a camera is refused. Locks are released when their
 * objects are destroyed. A second open of the same file within this process acts as another
 * process, because flock locks belong to the open file. Helpers run a body as another user in a
 * forked child, open a folder to others and read a whole file.
 */
#include "platform/usb/CameraLock.h"
#include "platform/usb/CameraLocks.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using corvane::platform::FileDescriptor;
using corvane::platform::usb::CameraLock;
using corvane::platform::usb::CameraLockFailure;
using corvane::platform::usb::CameraLockFolder;
using corvane::platform::usb::CameraLocks;
using corvane::platform::usb::CameraPlace;
using corvane::platform::usb::PlaceOf;
using corvane::test::ScopedEnv;
using corvane::test::TempDir;
using State = CameraLock::State;

// The user and group id the forked children switch to; taking it needs root.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process under another user and group id, and gives
// back what it returned; -1 when the child could not become that user.
int AsAnotherUser(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Supplementary groups are dropped and the group id is set before the user id, because
        // once root is given up the process can no longer change its groups. The exit code 255
        // marks a failed switch.
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(255);
        // _exit keeps the forked child from running the parent's exit handlers and flushing its
        // copied stdio buffers.
        _exit(body());
    }
    int status = 0;
    // A body that returns 255 itself, or that ends by a signal, also reads as -1, so the bodies
    // here return only 0 or 1.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// A folder that the other user may enter and read.
void OpenToOthers(const fs::path& folder)
{
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

std::string Contents(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CameraLock, OneHolderAtATimeAndTheOthersLearnWho)
{
    TempDir dir;
    // Under umask 077 a new file would lose every group and other bit. The test still expects read
    // access for group and others, so the lock's mode must not depend on the umask.
    const mode_t mask = umask(077);
    auto first = std::make_unique<CameraLock>(CameraLock::InFolder(dir.Path(), "camera.lock"));
    umask(mask);
    ASSERT_EQ(first->GetState(), State::Held) << first->Problem();
    EXPECT_EQ(fs::status(dir / "camera.lock").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
        << "updaters of other users open it too";
    // Another open of the file stands for another process: flock locks
    // belong to the open file.
    const auto second = CameraLock::InFolder(dir.Path(), "camera.lock");
    EXPECT_EQ(second.GetState(), State::HeldElsewhere);
    // Holder names the process that holds the lock, which is this one, since both opens are ours.
    EXPECT_EQ(second.Holder(), getpid());
    EXPECT_EQ(CameraLock::InFolder(dir.Path(), "other.lock").GetState(), State::Held)
        << "another camera is another lock";
    first.reset();
    EXPECT_EQ(CameraLock::InFolder(dir.Path(), "camera.lock").GetState(), State::Held);
    EXPECT_EQ(Contents(dir / "camera.lock"), "") << "nothing is written to a lock";
}

TEST(CameraLock, ALockThatCannotBeTakenIsUnusableAndSaysWhy)
{
    TempDir dir;
    // `victim` is the target of link.lock and must still read "precious" afterwards, so a lock
    // never follows a link and writes through it.
    const auto victim = dir.Write("victim", "precious\n");
    fs::create_symlink(victim, dir / "link.lock");
    fs::create_directory(dir / "folder.lock");
    ASSERT_EQ(mkfifo((dir / "fifo.lock").c_str(), 0600), 0);
    fs::create_directory(dir / "open");
    // A folder anyone may write to without the sticky bit lets others replace the lock file, so it
    // is refused. The sticky folder at the end of the test is accepted.
    fs::permissions(dir / "open", fs::perms::all);
    fs::create_directory(dir / "sticky");
    fs::permissions(dir / "sticky", fs::perms::all | fs::perms::sticky_bit);

    // The flock case opens the file with O_PATH, which flock rejects with EBADF, and its problem
    // is reported under the name passed last, "shown". An empty node name gives a fixed text under
    // the name "(no device node)".
    const struct {
        const char* name;
        CameraLock lock;
        std::string problem;
    } cases[] = {
        {"missing folder", CameraLock::InFolder(dir / "missing", "camera.lock"),
         (dir / "missing" / "camera.lock").string() + ": No such file or directory"},
        {"folder in place of the file", CameraLock::InFolder(dir.Path(), "folder.lock"),
         (dir / "folder.lock").string() + ": not a regular file"},
        {"FIFO in place of the file", CameraLock::InFolder(dir.Path(), "fifo.lock"),
         (dir / "fifo.lock").string() + ": not a regular file"},
        {"symbolic link", CameraLock::InFolder(dir.Path(), "link.lock"),
         (dir / "link.lock").string() + ": a symbolic link"},
        {"folder others may write to", CameraLock::InFolder(dir / "open", "camera.lock"),
         (dir / "open" / "camera.lock").string() + ": its folder may be written to by other users"},
        {"flock fails", CameraLock(FileDescriptor(open(victim.c_str(), O_PATH | O_CLOEXEC)), 0, "shown"),
         "shown: Bad file descriptor"},
        {"missing device node", CameraLock::OnNode((dir / "001").string()),
         (dir / "001").string() + ": No such file or directory"},
        {"no device node", CameraLock::OnNode(""), "(no device node): the system names no device node for the camera"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.lock.GetState(), State::Unusable) << entry.name;
        EXPECT_EQ(entry.lock.Problem(), entry.problem) << entry.name;
    }
    EXPECT_EQ(Contents(victim), "precious\n");
    EXPECT_FALSE(fs::exists(dir / "open" / "camera.lock")) << "nothing is made in an unsafe folder";
    EXPECT_FALSE(fs::exists(dir / "001")) << "a device node is never created";
    EXPECT_EQ(CameraLock::InFolder(dir / "sticky", "camera.lock").GetState(), State::Held)
        << "a sticky folder, like the system's lock folder, keeps others from replacing the file";
}

// Stands for a camera whose device node is `node` in the folder.
CameraPlace Place(const TempDir& dir, const std::string& node)
{
    // An empty regular file is made for the node when it is missing, since no lock ever creates a
    // node.
    if (!fs::exists(dir / node))
        dir.Write(node, "");
    // Bus 1, port "2" and the node path give the place whose lock file appears as
    // corva-fwupdate-usb-1-2.lock.
    return PlaceOf(1, "2", (dir / node).string());
}

TEST(CameraLocks, APlaceAndItsNodeKeepASecondUpdaterOffAlsoWhileTheCameraReboots)
{
    TempDir dir;
    const fs::path folder = dir / "locks";
    fs::create_directory(folder);
    auto first = std::make_unique<CameraLocks>(folder);
    ASSERT_TRUE(first->Lock(Place(dir, "001")));
    // Locking a place that this CameraLocks already holds succeeds again rather than meeting its
    // own lock.
    EXPECT_TRUE(first->Lock(Place(dir, "001"))) << "taken once per process";
    EXPECT_TRUE(fs::exists(folder / "corva-fwupdate-usb-1-2.lock"));

    testing::internal::CaptureStderr();
    // Each stands for another updater, as another process.
    EXPECT_FALSE(CameraLocks(folder).Lock(Place(dir, "001")));
    // Back from a reboot the camera has a new node; the first updater's
    // place keeps the second off it, and the first takes the new node.
    EXPECT_FALSE(CameraLocks(folder).Lock(Place(dir, "002")));
    // `first` already holds the place lock, so it can also take the camera's new node.
    EXPECT_TRUE(first->Lock(Place(dir, "002")));
    // One that uses another lock folder still meets the node.
    EXPECT_FALSE(CameraLocks(dir / "other").Lock(Place(dir, "002")));
    const std::string said = testing::internal::GetCapturedStderr();
    // The process named as the holder is this one, since `first` took every lock the others met.
    EXPECT_EQ(said, "The camera on USB bus 1, port 2 is in use by another updater (process " +
                        std::to_string(getpid()) +
                        "). Only one updater may work on a camera at a time: nothing was sent to it. Run again once "
                        "the other one has ended.\n")
        << "said once";

    first.reset();
    // Destroying `first` releases both its place lock and its node lock, so a fresh CameraLocks
    // takes the camera.
    EXPECT_TRUE(CameraLocks(folder).Lock(Place(dir, "002")));
}

TEST(CameraLocks, ACameraWhoseLockCannotBeTakenIsRefused)
{
    TempDir dir;
    const fs::path folder = dir / "locks";
    // A directory stands where the place's lock file would be, so that lock is Unusable and the
    // camera is refused.
    fs::create_directories(folder / "corva-fwupdate-usb-3-4.lock");
    testing::internal::CaptureStderr();
    CameraLocks locks(folder);
    const auto place = PlaceOf(3, "4", (dir / "node").string());
    dir.Write("node", "");
    EXPECT_FALSE(locks.Lock(place));
    EXPECT_FALSE(locks.Lock(place)) << "refused every time";
    const std::string problem = (folder / "corva-fwupdate-usb-3-4.lock").string() + ": not a regular file";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The camera on USB bus 3, port 4 is not used: its lock cannot be taken: " + problem +
                  ". Without its lock a second updater could work on the camera at the same time: nothing was sent "
                  "to it.\n");
    // CameraLockFailure afterwards gives a text that holds the refusal's reason.
    ASSERT_TRUE(CameraLockFailure());
    EXPECT_NE(CameraLockFailure()->find("its lock cannot be taken: "), std::string::npos);

    // A node that cannot be opened refuses the camera and gives its place back.
    testing::internal::CaptureStderr();
    CameraLocks nodeless(dir.Path());
    EXPECT_FALSE(nodeless.Lock(PlaceOf(3, "5", (dir / "gone").string())));
    testing::internal::GetCapturedStderr();
    // The place lock file in the same folder can be taken, so `nodeless` released its place when
    // the node failed to open.
    EXPECT_EQ(CameraLock::InFolder(dir.Path(), "corva-fwupdate-usb-3-5.lock").GetState(), State::Held);
}

TEST(CameraLocks, AnUpdaterOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run a child as another user";
    TempDir dir;
    // The temporary folder is opened to others so that the other user can reach the lock folder
    // and the node inside it.
    OpenToOthers(dir.Path());
    const fs::path folder = dir / "locks";
    fs::create_directory(folder);
    // As the system's lock folder is.
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    const auto place = Place(dir, "001");

    CameraLocks root(folder);
    ASSERT_TRUE(root.Lock(place));
    const pid_t self = getpid();
    // While root holds the place, a child running as the other user sees HeldElsewhere and root's
    // process id.
    EXPECT_EQ(AsAnotherUser([&] {
                  const auto lock = CameraLock::InFolder(folder, place.lockName);
                  return lock.GetState() == State::HeldElsewhere && lock.Holder() == self ? 0 : 1;
              }),
              0)
        << "refused, and told which process holds the camera";
    EXPECT_EQ(AsAnotherUser([&] { return CameraLock::OnNode(place.node).GetState() == State::HeldElsewhere ? 0 : 1; }),
              0)
        << "the node as well";
    // Another user's CameraLocks cannot take the camera while root holds it, so the child returns
    // 1.
    EXPECT_EQ(AsAnotherUser([&] { return CameraLocks(folder).Lock(place) ? 0 : 1; }), 1);

    // A folder of another user's could have the file replaced behind the lock.
    fs::create_directory(dir / "theirs");
    ASSERT_EQ(chown((dir / "theirs").c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(CameraLock::InFolder(dir / "theirs", "camera.lock").Problem(),
              (dir / "theirs" / "camera.lock").string() + ": its folder belongs to another user");

    // A lock file the other user may not open refuses the camera to it.
    const auto closed = dir.Write("closed.lock", "");
    // Owner-only read and write, so opening the file as the other user fails with "Permission
    // denied".
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(AsAnotherUser([&] {
                  const auto lock = CameraLock::InFolder(dir.Path(), "closed.lock");
                  return lock.GetState() == State::Unusable && lock.Problem() == closed.string() + ": Permission denied"
                             ? 0
                             : 1;
              }),
              0);
}

TEST(CameraLocks, TheFolderIsTheSystemsLockFolderUnlessOneIsGiven)
{
    ScopedEnv env;
    env.Unset("CORVA_LOCK_DIR");
    // Without CORVA_LOCK_DIR the folder is /run/lock. A relative value is ignored in favour of
    // that same default.
    EXPECT_EQ(CameraLockFolder(), "/run/lock");
    env.Set("CORVA_LOCK_DIR", "/somewhere/locks");
    EXPECT_EQ(CameraLockFolder(), "/somewhere/locks");
    env.Set("CORVA_LOCK_DIR", "relative/locks");
    EXPECT_EQ(CameraLockFolder(), "/run/lock");
}

} // namespace
