// The program itself: a child process whose ioctls on the camera's video
// node and usbfs node this process answers from the virtual camera.
#include "emulation/EmulatedEnvironment.h"
#include "support/ScopedEnv.h"
#include "usbfs/UsbfsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <linux/usbdevice_fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>

using namespace std::chrono_literals;
using namespace corvane::emulation;
using corvane::test::ScopedEnv;
using corvane::test::UsbfsTest;

namespace {

struct ProgramRun {
    std::string output;
    int status = -1;
};

ProgramRun RunProgram(const std::string& arguments)
{
    ProgramRun run;
    FILE* pipe = popen((std::string(CORVA_PROGRAM) + " " + arguments).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A shipped profile's camera whose finalising and restart take half a second.
CameraProfile QuickToRestart(const std::string& name)
{
    const auto path = ResolveProfile(name);
    EXPECT_TRUE(path) << name;
    auto profile = path ? LoadProfile(*path).at(0) : CameraProfile();
    profile.finalizeDuration = 500ms;
    profile.rebootDelay = 500ms;
    return profile;
}

TEST_F(UsbfsTest, CommandLineUpdatesTheCameraThroughItsVideoNodeAndReportsItsNewVersions)
{
    // The program waits in real time, as it does with a real camera; the
    // camera's own delays are cut short and pass on this process's real
    // clock.
    const corvane::platform::ScopedClock realTime(std::make_shared<corvane::platform::RealClock>());
    auto& camera = Add(QuickToRestart("camera-outdated"));
    // The child inherits umockdev's preload and this testbed's directory.
    ScopedEnv env;
    env.Unset("CORVA_USB_BACKEND");

    const auto before = RunProgram("--versioninfo");
    EXPECT_EQ(before.status, 0) << before.output;
    EXPECT_EQ(Count(before.output, "Device: Corva Camera\tVersion: 2.5.4660"), 1u) << before.output;
    EXPECT_EQ(Count(before.output, "Target version newer than current"), 2u) << before.output;

    const auto update = RunProgram("--silentupdate");
    EXPECT_EQ(update.status, 0) << update.output;
    EXPECT_EQ(Count(update.output, "Update successful."), 1u) << update.output;
    // The run waited for the camera to come back from each restart (re-plugged
    // by the testbed, under a new device node) and read its versions again.
    EXPECT_EQ(Count(update.output, "Info: The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.\n"), 1u)
        << update.output;
    ASSERT_TRUE(Await([&] { return testbed->IsBound(camera); }))
        << "the camera is back from its last reboot, its driver bound";
    EXPECT_EQ(camera.Camera().RunningFirmware(), (FirmwareVersion{2, 6, 5012}));

    const auto after = RunProgram("--versioninfo");
    EXPECT_EQ(after.status, 0) << after.output;
    EXPECT_EQ(Count(after.output, "Device: Corva Camera\tVersion: 2.6.5012"), 1u) << after.output;
    EXPECT_EQ(Count(after.output, "Device: Corva Camera\tVersion: 1.6"), 1u) << after.output;
    EXPECT_EQ(Count(after.output, "Target version same as current"), 2u) << after.output;
    EXPECT_EQ(camera.Driver(0), "uvcvideo") << "the program gave the interface back to its driver";
    EXPECT_EQ(camera.DriverDetaches(), 0) << "by default the program goes through the camera's video node";
    const auto video = camera.VideoNode();
    ASSERT_TRUE(video);
    EXPECT_FALSE(video->Ioctls().empty()) << "the last listing asked the video node";
    const auto ioctls = camera.Ioctls();
    EXPECT_TRUE(std::none_of(ioctls.begin(), ioctls.end(), [](const corvane::test::UsbfsIoctl& ioctl) {
        return ioctl.request == USBDEVFS_CLAIMINTERFACE || ioctl.request == USBDEVFS_DISCONNECT_CLAIM;
    })) << "nothing claimed through usbfs";
}

// Re-plugged by the testbed after each restart: a camera in recovery comes
// back in normal mode and the same run takes its main firmware too; one that
// boots its old firmware again is not called updated.
struct ComebackCase {
    const char* profile;
    int status;
    const char* said;
    FirmwareVersion running;
};

class CameraComesBack : public UsbfsTest, public testing::WithParamInterface<ComebackCase> {};

TEST_P(CameraComesBack, AndTheRunJudgesWhatItNowReports)
{
    const corvane::platform::ScopedClock realTime(std::make_shared<corvane::platform::RealClock>());
    auto& camera = Add(QuickToRestart(GetParam().profile));
    ScopedEnv env;
    env.Unset("CORVA_USB_BACKEND");

    const auto update = RunProgram("--silentupdate");
    EXPECT_EQ(update.status, GetParam().status) << update.output;
    EXPECT_EQ(Count(update.output, GetParam().said), 1u) << update.output;
    ASSERT_TRUE(Await([&] { return testbed->IsBound(camera); })) << "back from its last restart";
    EXPECT_EQ(camera.Camera().RunningFirmware(), GetParam().running);
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, CameraComesBack,
    testing::Values(
        ComebackCase{"recovery", 0, "Info: The camera now reports VIDEO 2.6.5012 and EEPROM 1.6.\n", {2, 6, 5012}},
        ComebackCase{"boots-old-firmware", 1, "not verified: the camera reports 2.5.4660", {2, 5, 4660}}),
    [](const testing::TestParamInfo<ComebackCase>& info) {
        return std::string(info.param.profile) == "recovery" ? "FromRecoveryToCurrent" : "WithItsOldFirmware";
    });

TEST_F(UsbfsTest, CorvaUsbBackendForcesAPath)
{
    struct Case {
        const char* backend;
        int detaches;
    };
    auto& camera = Add();
    for (const auto& c : {Case{"libusb", 1}, Case{"uvcvideo", 0}}) {
        SCOPED_TRACE(c.backend);
        ASSERT_TRUE(Await([&] {
            testbed->Sync();
            return !testbed->VideoNode(camera).empty();
        }));
        const int before = camera.DriverDetaches();
        ScopedEnv env;
        env.Set("CORVA_USB_BACKEND", c.backend);
        const auto run = RunProgram("--versioninfo");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Count(run.output, "Device: Corva Camera\tVersion: "), 2u) << run.output;
        EXPECT_EQ(camera.DriverDetaches() - before, c.detaches);
    }
}

} // namespace
