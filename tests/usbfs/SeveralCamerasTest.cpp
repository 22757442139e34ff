// The program on every camera of a machine whose second camera another
// updater holds: the others are updated, that one is named as the other
// updater's, through the kernel's interfaces and the real camera locks.
#include "emulation/EmulatedEnvironment.h"
#include "support/ProgramRun.h"
#include "support/ScopedEnv.h"
#include "usbfs/UsbfsFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

using namespace std::chrono_literals;
using namespace corvane::emulation;
using corvane::test::UsbfsTest;
using nlohmann::json;

namespace {

TEST_F(UsbfsTest, EveryCameraButTheOneAnotherUpdaterHoldsIsUpdated)
{
    // The program waits in real time, as with real cameras; the cameras'
    // own delays are cut short.
    const corvane::platform::ScopedClock realTime(std::make_shared<corvane::platform::RealClock>());
    auto profile = LoadProfile(*ResolveProfile("camera-outdated")).at(0);
    profile.finalizeDuration = 500ms;
    profile.rebootDelay = 500ms;
    auto& first = Add(profile);
    profile.serialNumber = "CV0000000002";
    profile.ports = {3};
    auto& second = Add(profile);

    ASSERT_TRUE(Await([&] {
        testbed->Sync();
        return testbed->IsBound(first) && testbed->IsBound(second);
    }));
    second.Camera().ClearRequests();

    // Another updater holds the second camera's place lock.
    const std::string lockPath = (runtime.Path() / "corva-fwupdate-usb-1-3.lock").string();
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    const auto run = corvane::test::RunProgram(
        {CORVA_PROGRAM, "--silentupdate", "--all-cameras", "--json"},
        {{"CORVA_USB_BACKEND", std::nullopt}, {"CORVA_LOG_DIR", (runtime.Path() / "log").string()}});
    close(lock);
    EXPECT_EQ(run.status, 1) << run.errors;
    const json document = json::parse(run.output, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.output << run.errors;
    EXPECT_EQ(document.at("format"), 2);
    EXPECT_EQ(document.at("outcome").at("reason"), "anotherUpdater");
    EXPECT_EQ(document.at("outcome").at("errorCode"), 302);
    const json& cameras = document.at("cameras");
    ASSERT_EQ(cameras.size(), 2u) << run.output;
    EXPECT_EQ(cameras.at(0).at("outcome").at("reason"), "updated") << run.errors;
    EXPECT_EQ(cameras.at(1).at("outcome").at("reason"), "anotherUpdater") << run.errors;
    EXPECT_NE(run.errors.find("usb-1-3: Info: ERROR: Unable to use the camera: another updater is using it.\n"),
              std::string::npos)
        << run.errors;
    ASSERT_TRUE(Await([&] { return testbed->IsBound(first); }));
    EXPECT_EQ(first.Camera().RunningFirmware(), (FirmwareVersion{2, 6, 5012}));
    EXPECT_EQ(second.Camera().RunningFirmware(), (FirmwareVersion{2, 5, 4660}));
    EXPECT_TRUE(second.Camera().Requests().empty()) << "the held camera was asked nothing";
}

} // namespace
