// The walk over a configuration's descriptors: whatever the bytes, it stays
// inside them, records at most the table's room, and every recorded GUID
// text is the 36-character form whose bytes parse back.
#include "util/guid.h"
#include "uvc/VideoControlDescriptors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

using corvane::uvc::ExtensionUnitInfo;
using corvane::uvc::VideoControlDescriptors;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A device's configurations are walked one after the other into the same
    // record: the input twice, as two configurations.
    VideoControlDescriptors found;
    corvane::uvc::DecodeConfiguration(std::span<const std::uint8_t>(data, size), found);
    const int once = found.extensionUnits.count;
    corvane::uvc::DecodeConfiguration(std::span<const std::uint8_t>(data, size), found);
    const auto& units = found.extensionUnits;
    if (units.count < 0 || units.count > ExtensionUnitInfo::kMaxUnits ||
        units.count != std::min(2 * once, ExtensionUnitInfo::kMaxUnits))
        std::abort();
    for (int i = 0; i < units.count; ++i) {
        const auto& text = units.guidTexts[static_cast<std::size_t>(i)];
        if (std::strlen(text.data()) != 36 ||
            corvane::util::guid(text.data()).CanonicalBytes() != units.guidBytes[static_cast<std::size_t>(i)])
            std::abort();
    }
    if (found.processingUnit.controls >> 18 != 0 || found.cameraTerminal.controls >> 19 != 0)
        std::abort();
    return 0;
}
