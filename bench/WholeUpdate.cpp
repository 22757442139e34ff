// A whole update, firmware and EEPROM, through the controller with the
// registered camera tasks, the USB video-class layer and the emulated camera,
// on the virtual clock: every wait the protocol prescribes returns at once, so
// only the program's own work is timed. CPU time is the process's (the update
// runs on the controller's worker thread).
//
// BM_WholeUpdate/<MiB>: the firmware image of that size; counters: image size
// and process CPU seconds per MiB.
// BM_ProtocolFloor/<camera>: the shipped images on a camera answering each
// request after 1 ms; counters: the virtual time the update waited (the floor
// of its wall-clock time), the requests the camera received and the EEPROM
// addresses written, and of the floor the virtual time spent waiting for the
// camera to come back from its restarts and reading its versions back (what
// verifying the update adds). The cameras: "blank" (camera-outdated, whose
// EEPROM holds little but its fields) and "minor" (camera-minor-revision, 16
// bytes from the image); "_every_byte" makes the camera's first EEPROM read fail, so
// that every byte is written as when the EEPROM could not be read first.
#include "EmulatedBench.h"
#include "emulation/CameraDescriptors.h"
#include "emulation/EmulatedEnvironment.h"
#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/backend/RegisterBackend.h"
#include "fwupdate/controller/UpdateController.h"
#include "platform/clock/Clock.h"
#include "platform/usb/DeviceRequest.h"
#include "product/CameraImages.h"
#include "support/MemoryImageProvider.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using corvane::emulation::CameraProfile;
using corvane::fwupdate::IImageProvider;
using corvane::fwupdate::ResourceImageProvider;
using corvane::fwupdate::controller::ControllerServices;
using corvane::fwupdate::controller::UpdateController;

constexpr double kMiB = 1024.0 * 1024.0;

// A firmware image of exactly `size` bytes, newer than the camera's.
std::string FirmwareImage(std::size_t size)
{
    corvane::product::FirmwareImageLayout layout{"2.6.9999"};
    layout.bodyBytes = 0;
    layout.bodyBytes = size - corvane::product::WriteFirmwareImage(layout).size();
    return corvane::product::WriteFirmwareImage(layout);
}

// Times, by the run's own log lines, the waits for the camera to come back
// from a restart before a task, and the verification (its wait and the
// versions read back) until the next pass or the end of the run.
class CameraWaitTimer final : public corvane::util::ILogProvider {
public:
    void Log(corvane::util::LogLevel, const std::string& message) override
    {
        std::lock_guard lock(mutex_);
        const auto now = corvane::platform::Now();
        if (message.starts_with("Verifying the update")) {
            verifying_ = now;
            waiting_.reset();
        } else if (message.starts_with("The camera is back in normal mode")) {
            Close(verifying_, now);
        } else if (!verifying_ && message.starts_with("Waiting up to ")) {
            waiting_ = now;
        } else if (message.starts_with("The camera is back after")) {
            Close(waiting_, now);
        }
    }

    // The time timed, once the run has ended.
    std::chrono::nanoseconds Total()
    {
        std::lock_guard lock(mutex_);
        Close(verifying_, corvane::platform::Now());
        return total_;
    }

private:
    void Close(std::optional<corvane::platform::IClock::Duration>& start, corvane::platform::IClock::Duration now)
    {
        if (start)
            total_ += now - *start;
        start.reset();
    }

    std::mutex mutex_;
    std::optional<corvane::platform::IClock::Duration> waiting_;
    std::optional<corvane::platform::IClock::Duration> verifying_;
    std::chrono::nanoseconds total_{};
};

// Registers the tasks, reads the records as the front ends do, runs the
// update and waits for its end without taking processor time; true when it
// succeeded.
bool RunUpdate(std::unique_ptr<IImageProvider> firmware, std::shared_ptr<CameraWaitTimer> waitTimer = nullptr)
{
    ControllerServices services;
    services.createPnpProvider = [] { return nullptr; };
    services.checkHostPower = [] { return corvane::util::Result(true); };
    UpdateController controller(services);
    if (waitTimer)
        controller.GetLogger()->AddLogProvider(waitTimer);
    if (!corvane::fwupdate::backend::RegisterBackend(controller) ||
        !controller.SetTaskImageProvider("video", std::move(firmware)) ||
        !controller.SetTaskImageProvider("eeprom", std::make_unique<ResourceImageProvider>("EEPROM")))
        return false;
    for (auto* task : controller.GetMutableTasks()) {
        task->GetDeviceInfo(false);
        task->GetImageInfo();
    }
    if (!controller.StartUpdate())
        return false;
    while (!controller.IsIdle())
        std::this_thread::sleep_for(200us);
    bool success = false;
    return controller.GetUpdateResult(success) && success;
}

void BM_WholeUpdate(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string image = FirmwareImage(size);
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<corvane::bench::EmulatedBench>();
        auto firmware = std::make_unique<corvane::test::MemoryImageProvider>(image);
        state.ResumeTiming();
        const bool succeeded = RunUpdate(std::move(firmware));
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
        if (!succeeded) {
            state.SkipWithError("update failed");
            break;
        }
    }
    state.counters["image_MiB"] = static_cast<double>(size) / kMiB;
    state.counters["cpu_s_per_MiB"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(size) / kMiB,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A few updates of the large image too, for a steadier per-MiB figure.
BENCHMARK(BM_WholeUpdate)->Arg(1)->Arg(16)->MinTime(2.0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The EEPROM addresses the requests wrote a byte to: each access write goes
// to the address set last.
std::size_t EepromBytesWritten(const std::vector<corvane::emulation::ReceivedRequest>& requests)
{
    std::set<unsigned> written;
    unsigned address = 0;
    for (const auto& request : requests) {
        const bool write = request.setup.bRequest == corvane::platform::usb::kVideoSetCur &&
                           (request.setup.wIndex >> 8) == corvane::emulation::kTestDebugUnitId;
        const auto selector = request.setup.wValue >> 8;
        if (write && selector == 3 && request.data.size() == 2)
            address = request.data[0] | request.data[1] << 8;
        else if (write && selector == 4)
            written.insert(address);
    }
    return written.size();
}

void BM_ProtocolFloor(benchmark::State& state, const char* profileName, bool firstEepromReadFails)
{
    const auto path = corvane::emulation::ResolveProfile(profileName);
    if (!path) {
        state.SkipWithError("no shipped camera profile");
        return;
    }
    CameraProfile profile = corvane::emulation::LoadProfile(*path).at(0);
    profile.latency = 1ms;
    if (firstEepromReadFails)
        profile.faults.eepromUnreadableOnce = {0};
    for (auto _ : state) {
        corvane::bench::EmulatedBench bench(profile, true);
        const auto waitTimer = std::make_shared<CameraWaitTimer>();
        if (!RunUpdate(std::make_unique<ResourceImageProvider>("VIDEO"), waitTimer)) {
            state.SkipWithError("update failed");
            break;
        }
        const auto requests = bench.Camera().Requests();
        state.counters["floor_s"] = std::chrono::duration<double>(bench.Slept()).count();
        state.counters["requests"] = static_cast<double>(requests.size());
        state.counters["eeprom_bytes"] = static_cast<double>(EepromBytesWritten(requests));
        state.counters["camera_wait_s"] = std::chrono::duration<double>(waitTimer->Total()).count();
    }
}
BENCHMARK_CAPTURE(BM_ProtocolFloor, blank, "camera-outdated", false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProtocolFloor, blank_every_byte, "camera-outdated", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProtocolFloor, minor, "camera-minor-revision", false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProtocolFloor, minor_every_byte, "camera-minor-revision", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
