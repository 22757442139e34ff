/*
 * Parses the raw bytes of one configuration into a VideoControlDescriptors record.
 * DecodeConfiguration steps through descriptors by their length byte and tracks the current
 * interface's number, class and subclass. DecodeInterfaceDescriptor keeps only video-class data,
 * and DecodeVideoControlDescriptor sends class-specific VideoControl descriptors by subtype to
 * extension-unit, processing-unit or input-terminal decoding. The record is only added to, so
 * several configurations accumulate into it.
 */
#include "uvc/VideoControlDescriptors.h"

#include "platform/usb/DeviceRequest.h"
#include "util/guid.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace corvane::uvc {

namespace usb = platform::usb;

namespace {

constexpr std::uint8_t kClassSpecificInterface = 0x24;
constexpr std::uint8_t kSubtypeInputTerminal = 0x02;
constexpr std::uint8_t kSubtypeProcessingUnit = 0x05;
constexpr std::uint8_t kSubtypeExtensionUnit = 0x06;

// Descriptor types that never belong to the video function's class data:
// interface, endpoint, device qualifier, interface association, HID, hub.
bool IsIgnoredType(std::uint8_t type)
{
    switch (type) {
    case 4:
    case 5:
    case 6:
    case 11:
    case 33:
    case 41:
        return true;
    default:
        return false;
    }
}

// A descriptor's GUID has its first three fields little-endian and its last two big-endian, hence
// both byte orders here.
std::uint32_t Little32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

unsigned Little16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0] | p[1] << 8);
}

unsigned Big16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0] << 8 | p[1]);
}

unsigned long long Big48(const std::uint8_t* p)
{
    unsigned long long value = 0;
    for (int i = 0; i < 6; ++i)
        value = value << 8 | p[i];
    return value;
}

void DecodeExtensionUnit(const std::uint8_t* descriptor, std::size_t length, ExtensionUnitInfo& units)
{
    // Units beyond the table's room are not recorded.
    if (length < 23 || units.count >= ExtensionUnitInfo::kMaxUnits)
        return;
    // Layout as read: unit id at 3, GUID at 4-19, control count at 20 and pin count at 21, then
    // one source id per pin, the control size and the bitmap. With 1 pin and control size 2, the
    // size sits at 23 and the bitmap at 24-25, so the length must be at least 26.
    const std::size_t pins = descriptor[21];
    if (length < 23 + pins)
        return;
    const std::size_t controlSize = descriptor[22 + pins];
    if (length < 23 + pins + controlSize)
        return;

    const auto i = static_cast<std::size_t>(units.count);
    // 36 characters plus the terminator; all 40 bytes, zero padding included, are copied into the
    // table entry.
    char text[40] = {};
    std::snprintf(text, sizeof text, "%8.8x-%4.4x-%4.4x-%4.4x-%12.12llx", Little32(descriptor + 4),
                  Little16(descriptor + 8), Little16(descriptor + 10), Big16(descriptor + 12), Big48(descriptor + 14));
    std::copy(std::begin(text), std::end(text), units.guidTexts[i].begin());
    units.unitIds[i] = descriptor[3];
    units.guidBytes[i] = util::guid(text).CanonicalBytes();
    units.numControls[i] = descriptor[20];
    units.controlSizes[i] = static_cast<std::uint8_t>(controlSize);
    // controlSizes keeps the size the device announced, but only the first kMaxControlBytes bitmap
    // bytes are stored.
    const std::size_t recorded = std::min<std::size_t>(controlSize, ExtensionUnitInfo::kMaxControlBytes);
    for (std::size_t b = 0; b < recorded; ++b)
        units.controls[i][b] = descriptor[23 + pins + b];
    ++units.count;
}

void DecodeVideoControlDescriptor(const std::uint8_t* descriptor, std::size_t length, VideoControlDescriptors& found)
{
    auto& processingUnit = found.processingUnit;
    auto& cameraTerminal = found.cameraTerminal;
    switch (descriptor[2]) {
    case kSubtypeExtensionUnit:
        DecodeExtensionUnit(descriptor, length, found.extensionUnits);
        break;
    case kSubtypeProcessingUnit:
        // Id at 3, control size at 7 and bitmap from 8. The id is replaced, but bits are ORed into
        // what earlier processing units left, and only the two low bits of a third bitmap byte are
        // kept.
        if (length < 8)
            return;
        processingUnit.unitId = descriptor[3];
        processingUnit.controlSize = descriptor[7];
        if (processingUnit.controlSize >= 1 && length > 8)
            processingUnit.controls |= descriptor[8];
        if (processingUnit.controlSize >= 2 && length > 9)
            processingUnit.controls |= static_cast<std::uint32_t>(descriptor[9]) << 8;
        if (processingUnit.controlSize >= 3 && length > 10)
            processingUnit.controls |= static_cast<std::uint32_t>(descriptor[10] & 0x03) << 16;
        break;
    case kSubtypeInputTerminal:
        // Any input terminal of at least 15 bytes is read this way, with the control size at 14
        // and the bitmap from 15; a third bitmap byte keeps its three low bits.
        if (length < 15)
            return;
        cameraTerminal.terminalId = descriptor[3];
        cameraTerminal.controlSize = descriptor[14];
        if (cameraTerminal.controlSize >= 1 && length > 15)
            cameraTerminal.controls |= descriptor[15];
        if (cameraTerminal.controlSize >= 2 && length > 16)
            cameraTerminal.controls |= static_cast<std::uint32_t>(descriptor[16]) << 8;
        if (cameraTerminal.controlSize >= 3 && length > 17)
            cameraTerminal.controls |= static_cast<std::uint32_t>(descriptor[17] & 0x07) << 16;
        break;
    default:
        break;
    }
}

void DecodeInterfaceDescriptor(const std::uint8_t* descriptor, std::size_t length, std::uint8_t interfaceClass,
                               std::uint8_t subclass, std::uint8_t interfaceNumber, VideoControlDescriptors& found)
{
    if (IsIgnoredType(descriptor[1]) || interfaceClass != usb::kClassVideo)
        return;
    // Set by the first kept descriptor under a video-class interface, not by the interface
    // descriptor itself, which IsIgnoredType filters out.
    if (!found.controlInterfaceFound) {
        found.controlInterfaceFound = true;
        found.controlInterfaceNumber = interfaceNumber;
    }
    // Only class-specific descriptors of VideoControl count; VideoStreaming
    // ones describe formats the updater never reads.
    if (descriptor[1] == kClassSpecificInterface && length >= 4 && subclass == usb::kSubclassVideoControl)
        DecodeVideoControlDescriptor(descriptor, length, found);
}

} // namespace

void DecodeConfiguration(std::span<const std::uint8_t> configuration, VideoControlDescriptors& found)
{
    if (configuration.size() < 4)
        return;
    // Bounded by both the announced total and the bytes given: a total of 314 with only 200 bytes
    // read walks 200.
    const std::size_t end = std::min<std::size_t>(Little16(configuration.data() + 2), configuration.size());
    std::uint8_t interfaceNumber = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t subclass = 0;
    // Starts after the configuration descriptor itself, whose first byte is its own length.
    std::size_t at = configuration[0];
    while (at + 2 <= end) {
        const std::uint8_t* descriptor = configuration.data() + at;
        const std::size_t length = descriptor[0];
        if (length < 2 || at + length > end)
            break;
        // These values persist until the next interface descriptor, so each class descriptor is
        // judged by the interface it follows.
        if (descriptor[1] == usb::kDescriptorInterface && length >= 7) {
            interfaceNumber = descriptor[2];
            interfaceClass = descriptor[5];
            subclass = descriptor[6];
        }
        DecodeInterfaceDescriptor(descriptor, length, interfaceClass, subclass, interfaceNumber, found);
        at += length;
    }
}

} // namespace corvane::uvc
