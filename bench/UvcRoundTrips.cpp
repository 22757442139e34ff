// Extension-unit round trips through the whole host stack: IUvcDevice, the
// USB video-class layer and the emulated backend, on a camera that answers
// at once. items_per_second is requests per second.
#include "EmulatedBench.h"
#include "fwupdate/backend/ExtensionUnits.h"
#include "product/UsbIds.h"
#include "uvc/UvcDeviceFactory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using corvane::fwupdate::backend::AIT_CUSTOM;
using corvane::fwupdate::backend::CORVANE_DEVICE_INFO;

constexpr std::uint8_t kFirmwareDataSelector = 3;
constexpr std::uint8_t kCommandSelector = 4;
constexpr std::uint8_t kFirmwareVersionSelector = 1;
const std::vector<std::uint8_t> kInitiateCommand{0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
// The camera keeps the image it receives: start afresh this often, well
// below its image limit.
constexpr std::int64_t kPiecesPerTransfer = 65536;

std::unique_ptr<corvane::uvc::IUvcDevice> OpenCamera()
{
    return corvane::uvc::UvcDeviceFactory().CreateUvcDevice(
        {corvane::product::kCorvaVendorId, corvane::product::kCameraProductId});
}

void BM_FirmwarePieceWrite(benchmark::State& state)
{
    const corvane::bench::EmulatedBench bench;
    const auto device = OpenCamera();
    if (!device) {
        state.SkipWithError("no camera");
        return;
    }
    const std::vector<std::uint8_t> piece(32, 0xA5);
    std::int64_t sent = 0;
    for (auto _ : state) {
        if (sent++ % kPiecesPerTransfer == 0)
            device->SetXuControl(AIT_CUSTOM, kCommandSelector, kInitiateCommand);
        if (!device->SetXuControl(AIT_CUSTOM, kFirmwareDataSelector, piece)) {
            state.SkipWithError("piece refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmwarePieceWrite);

void BM_FirmwareVersionRead(benchmark::State& state)
{
    const corvane::bench::EmulatedBench bench;
    const auto device = OpenCamera();
    if (!device) {
        state.SkipWithError("no camera");
        return;
    }
    std::vector<std::uint8_t> value;
    for (auto _ : state) {
        if (!device->GetXuControl(CORVANE_DEVICE_INFO, kFirmwareVersionSelector, value)) {
            state.SkipWithError("read refused");
            break;
        }
        benchmark::DoNotOptimize(value.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmwareVersionRead);

} // namespace
