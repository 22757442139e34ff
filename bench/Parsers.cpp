// The parsers of outside input: S-record EEPROM images and video firmware
// images (bytes_per_second), the walk over a camera's configuration
// descriptor (items_per_second: walks per second) and the version comparator
// (items_per_second: comparisons per second).
#include "EmulatedBench.h"
#include "fwupdate/StringVersionComparator.h"
#include "fwupdate/backend/FirmwareImage.h"
#include "fwupdate/backend/S19Image.h"
#include "product/CameraImages.h"
#include "product/UsbIds.h"
#include "uvc/QVCUVCInterface.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace corvane::fwupdate;
namespace product = corvane::product;

// A whole 64 KiB EEPROM as S-records of 16 bytes, CR LF line ends.
std::vector<unsigned char> EepromText()
{
    product::EepromContents contents;
    contents.bytes = 0x10000;
    const std::string text = product::WriteSRecords(product::EepromBytes(contents));
    return {text.begin(), text.end()};
}

void BM_S19Parse(benchmark::State& state)
{
    const auto text = EepromText();
    backend::S19Image image;
    if (!image.Parse(text) || image.CountImageBytes() != 0x10000) {
        state.SkipWithError("sample does not parse");
        return;
    }
    for (auto _ : state) {
        image.Parse(text);
        benchmark::DoNotOptimize(image.Blocks().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_S19Parse);

// A firmware image of `size` bytes with its version marker near the very
// end, so that the version search reads all of it.
std::vector<unsigned char> FirmwareImage(std::size_t size)
{
    product::FirmwareImageLayout layout{"2.6.5012"};
    layout.bodyBytes = 0;
    layout.bodyBytes = size - product::WriteFirmwareImage(layout).size();
    const std::string text = product::WriteFirmwareImage(layout);
    return {text.begin(), text.end()};
}

void BM_FirmwareImageCheck(benchmark::State& state)
{
    const auto image = FirmwareImage(static_cast<std::size_t>(state.range(0)));
    std::string version;
    for (auto _ : state) {
        benchmark::DoNotOptimize(backend::CheckFirmwareTag(image));
        benchmark::DoNotOptimize(backend::ReadFirmwareVersion(image, version));
    }
    if (version != "2.6.5012")
        state.SkipWithError("version not found");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirmwareImageCheck)->Arg(1 << 20)->Arg(16 << 20);

// Reads and decodes the configuration descriptor of the emulated camera: the
// requests and the walk over its interfaces, terminals and units.
void BM_DescriptorWalk(benchmark::State& state)
{
    const corvane::bench::EmulatedBench bench;
    auto services = corvane::platform::usb::Host()->Match({corvane::product::kCorvaVendorId, {}, {}});
    std::unique_ptr<corvane::platform::usb::IUsbDevice> device;
    if (services.empty() || services.front()->Open(device) != 0) {
        state.SkipWithError("no camera");
        return;
    }
    for (auto _ : state) {
        const corvane::uvc::QVCUVCInterface uvc(device.get());
        benchmark::DoNotOptimize(uvc.GetProcessingUnitID());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DescriptorWalk);

void BM_VersionCompare(benchmark::State& state)
{
    const StringVersionComparator<char> compare;
    const std::string current = "2.5.4660";
    const std::string target = "2.6.5012";
    for (auto _ : state)
        benchmark::DoNotOptimize(compare(current, target));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VersionCompare);

} // namespace
