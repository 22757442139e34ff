// The program updating a camera with a firmware image far larger than the
// shipped one, on both real paths, in its own process: the peak memory of each
// run is recorded for scripts/bench.sh, which runs this test with
// CORVA_USBFS_IMAGE_BYTES at 16 MiB (the test run's default is 64 KiB).
#include "emulation/EmulatedEnvironment.h"
#include "support/ProgramRun.h"
#include "usbfs/UsbfsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;
using namespace corvane::emulation;
using corvane::test::UsbfsTest;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDefaultImageBytes = 64 * 1024;
const std::string kLargeVersion = "2.6.9999";

std::size_t ImageBytes()
{
    const char* text = std::getenv("CORVA_USBFS_IMAGE_BYTES");
    return text ? std::stoul(text) : kDefaultImageBytes;
}

// Each ioctl crosses to this process and back: a piece takes up to a
// millisecond here, where a camera takes one every 125 µs.
std::chrono::seconds TimeLimit(std::size_t bytes)
{
    return std::chrono::seconds(120 + bytes / 16384);
}

// The program's own peak resident set, from its high-water mark sampled
// until it ends: what the kernel reports at its end also carries this
// process's peak, which it inherits when it is spawned.
class PeakWatch {
public:
    explicit PeakWatch(pid_t pid)
        : thread_([this, status = "/proc/" + std::to_string(pid) + "/status"] {
              while (!done_) {
                  std::ifstream in(status);
                  for (std::string line; std::getline(in, line);) {
                      if (line.rfind("VmHWM:", 0) == 0)
                          peak_ = std::max(peak_.load(), std::stol(line.substr(6)));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~PeakWatch()
    {
        done_ = true;
        thread_.join();
    }
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    long KiB() const { return peak_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// A copy of the shipped bundle whose firmware image is `bytes` long, listed
// in its digest list.
fs::path LargeImageBundle(const fs::path& folder, std::size_t bytes)
{
    const fs::path bundle = folder / "bundle";
    fs::copy(CORVA_STAGED_BUNDLE, bundle, fs::copy_options::recursive);
    const auto resources = bundle / "Resources";
    // Tag, version marker, version, ">" and the four bytes after it.
    const std::size_t around = 6 + std::string("VERSIONMAGIC<").size() + kLargeVersion.size() + 5;
    const std::string make = std::string(CORVA_MAKE_IMAGES) + " video '" + (resources / "VIDEO.bin").string() + "' " +
                             kLargeVersion + " --body " + std::to_string(bytes - around) + " && " + CORVA_MAKE_IMAGES +
                             " digests '" + (resources / "SHA256SUMS").string() + "' '" +
                             (resources / "VIDEO.bin").string() + "' '" + (resources / "EEPROM.bin").string() + "'";
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
    EXPECT_EQ(fs::file_size(resources / "VIDEO.bin"), bytes);
    return bundle;
}

// A test of its own for each path: a fresh testbed with one camera.
class LargeImage : public UsbfsTest, public testing::WithParamInterface<const char*> {};

TEST_P(LargeImage, TheProgramSendsItWhole)
{
    const corvane::platform::ScopedClock realTime(std::make_shared<corvane::platform::RealClock>());
    const char* backend = GetParam();
    const std::size_t bytes = ImageBytes();
    const fs::path large = LargeImageBundle(runtime.Path(), bytes);
    // Its EEPROM current: only the firmware is sent.
    CameraProfile profile;
    profile.eeprom = MakeEeprom(0xAA55, 1, 6, 0xBB);
    profile.finalizeDuration = 500ms;
    profile.rebootDelay = 500ms;
    auto& camera = Add(profile);
    camera.Camera().KeepRequests(false);
    ASSERT_TRUE(Await([&] { return testbed->IsBound(camera); }));

    // The shipped image first, then the large one: the peak of each.
    for (const auto& [name, bundle, version] :
         {std::tuple{"Shipped", fs::path(CORVA_STAGED_BUNDLE), std::string("2.6.5012")},
          std::tuple{"Large", large, kLargeVersion}}) {
        corvane::test::StartedProgram program({CORVA_PROGRAM, "--silentupdate"},
                                              {{"CORVA_USB_BACKEND", backend},
                                               {"CORVA_BUNDLE_DIR", bundle.string()},
                                               {"CORVA_LOG_DIR", (runtime / "log").string()}});
        std::optional<PeakWatch> peak(std::in_place, program.Pid());
        const auto run = program.Finish(TimeLimit(bytes));
        const long peakKiB = peak->KiB();
        peak.reset();
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        ASSERT_TRUE(Await([&] { return testbed->IsBound(camera); })) << "back from its reboot";
        EXPECT_EQ(camera.Camera().RunningFirmware().ToString(), version);
        RecordProperty(std::string("PeakResidentKiB.") + backend + "." + name, std::to_string(peakKiB));
    }
    RecordProperty("ImageBytes", std::to_string(bytes));
}

INSTANTIATE_TEST_SUITE_P(Paths, LargeImage, testing::Values("libusb", "uvcvideo"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
