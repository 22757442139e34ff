/*
 * Runs the running-application lookups against this test process and against child shells launched
 * with a desktop-entry variable, then checks that SystemLog echoes to standard error. A process's
 * name comes from the Name of the desktop entry it was launched from when that file exists, and
 * falls back to its command name otherwise. Invalid ids and other users' processes give an empty
 * name.
 */
#include "platform/applications/RunningApplications.h"
#include "platform/log/SystemLog.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using corvane::platform::RunningApplicationName;
using corvane::platform::RunningApplicationNames;
using corvane::test::ChildProcess;
using corvane::test::TempDir;

TEST(RunningApplications, CommandNameOfAPlainProcess)
{
    // Fifteen characters, the most the kernel keeps of a command name.
    EXPECT_EQ(RunningApplicationName(getpid()), "corva_platform_");
    EXPECT_THAT(RunningApplicationNames(), testing::Contains("corva_platform_"));
    EXPECT_EQ(RunningApplicationName(0), "");
    EXPECT_EQ(RunningApplicationName(-4), "");
}

TEST(RunningApplications, NameOfTheDesktopEntryAProcessWasLaunchedFrom)
{
    TempDir dir;
    const auto entry = dir.Write("photo.desktop", "[Desktop Action New]\nName=New Window\n"
                                                  "[Desktop Entry]\nType=Application\nName[ja]=フォト\n"
                                                  "Name = Photo Booth\nExec=photo\n");
    // The shells stay the processes (no exec after "ready"): a process in the
    // middle of an exec shows neither environment nor final command name.
    ChildProcess launched(
        {"env", "GIO_LAUNCHED_DESKTOP_FILE=" + entry.string(), "sh", "-c", "echo ready; while :; do sleep 1; done"});
    ASSERT_EQ(launched.ReadLine(), "ready");
    // The Name of the [Desktop Entry] group wins over the action group's Name and the localised
    // Name[ja], with the spaces around '=' removed.
    EXPECT_EQ(RunningApplicationName(launched.Pid()), "Photo Booth");
    EXPECT_THAT(RunningApplicationNames(), testing::Contains("Photo Booth"));

    ChildProcess missing({"env", "GIO_LAUNCHED_DESKTOP_FILE=" + (dir / "gone.desktop").string(), "sh", "-c",
                          "echo ready; while :; do sleep 1; done"});
    ASSERT_EQ(missing.ReadLine(), "ready");
    // A desktop file that does not exist leaves the shell's command name.
    EXPECT_EQ(RunningApplicationName(missing.Pid()), "sh");
}

TEST(RunningApplications, OtherUsersProcessesAreNotRead)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "every process is ours when running as root";
    EXPECT_EQ(RunningApplicationName(1), "");
}

TEST(SystemLog, EchoesOnStandardError)
{
    testing::internal::CaptureStderr();
    corvane::platform::SystemLog("Falied");
    // The message is prefixed with the program's short name and a colon and ended with a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(program_invocation_short_name) + ": Falied\n");
}

} // namespace
