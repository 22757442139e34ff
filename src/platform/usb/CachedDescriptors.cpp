/*
 * Serves USB descriptor requests from a snapshot of a device's sysfs folder instead of from the
 * device. Read loads the raw "descriptors" blob, the three string attributes and the active
 * configuration value. The constructor then records each configuration's offset and length inside
 * the blob once, and Configuration, Answer and FindInterfaces cut spans out of that record. String
 * descriptors are not in the blob, so StringDescriptor builds them as UTF-16 from the sysfs text
 * on each request.
 */
#include "platform/usb/CachedDescriptors.h"

#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace corvane::platform::usb {

namespace {

constexpr std::size_t kDeviceDescriptorLength = 18;
constexpr std::size_t kConfigurationHeaderLength = 9;
// Offsets of the string indexes in the device descriptor.
constexpr std::size_t kManufacturerIndex = 14;
constexpr std::size_t kProductIndex = 15;
constexpr std::size_t kSerialNumberIndex = 16;
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

// Only the first line is kept, which drops the trailing newline after a sysfs value. A missing
// file or an empty one gives nothing.
std::optional<std::string> ReadAttribute(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string text;
    if (!file || !std::getline(file, text))
        return std::nullopt;
    return text;
}

// Builds a string descriptor: a length byte, a type byte, then UTF-16 code units low byte first,
// so "AB" gives {6, 3, 'A', 0, 'B', 0}. Invalid UTF-8 is replaced first so that the conversion
// only ever sees valid input.
std::vector<std::uint8_t> Utf16Descriptor(const std::string& text)
{
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::vector<std::uint16_t> units;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));
    // A descriptor's length is one byte.
    units.resize(std::min<std::size_t>(units.size(), 126));
    // With at most 126 units the length is at most 2 + 2 × 126 = 254, which fits the first byte.
    std::vector<std::uint8_t> descriptor{static_cast<std::uint8_t>(2 + 2 * units.size()), kDescriptorString};
    for (const std::uint16_t unit : units) {
        descriptor.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        descriptor.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return descriptor;
}

} // namespace

CachedDescriptors::CachedDescriptors(std::vector<std::uint8_t> raw, Strings strings, std::uint8_t activeConfiguration)
    : raw_(std::move(raw)), strings_(std::move(strings)), activeConfiguration_(activeConfiguration)
{
    // Every configuration as long as it says, and no further than the copy.
    std::size_t at = std::min(raw_.size(), kDeviceDescriptorLength);
    // The walk stops at the first block that is not a configuration header or has no room for one,
    // so any trailing bytes are ignored.
    while (at + kConfigurationHeaderLength <= raw_.size() && raw_[at + 1] == kDescriptorConfiguration) {
        // wTotalLength is little-endian at offsets 2 and 3. Bytes 0x22, 0x00 give 34: the header
        // plus everything in this configuration.
        const std::size_t total = raw_[at + 2] | static_cast<std::size_t>(raw_[at + 3]) << 8;
        // A total below the 9-byte header cannot be right, and a total of zero would never move
        // `at`, so the walk ends here.
        if (total < kConfigurationHeaderLength)
            break;
        // A cut-off copy keeps what it has: a total of 34 with only 20 bytes left records 20.
        const std::size_t length = std::min(total, raw_.size() - at);
        configurations_.emplace_back(at, length);
        at += length;
    }
}

std::optional<CachedDescriptors> CachedDescriptors::Read(const std::filesystem::path& device)
{
    std::ifstream file(device / "descriptors", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (raw.size() < kDeviceDescriptorLength)
        return std::nullopt;
    Strings strings{ReadAttribute(device / "manufacturer"), ReadAttribute(device / "product"),
                    ReadAttribute(device / "serial")};
    const auto value = ReadAttribute(device / "bConfigurationValue");
    std::uint8_t active = 0;
    // A missing or empty value leaves 0, as for an unconfigured device.
    if (value && !value->empty())
        active = static_cast<std::uint8_t>(std::strtoul(value->c_str(), nullptr, 10));
    return CachedDescriptors(std::move(raw), std::move(strings), active);
}

std::span<const std::uint8_t> CachedDescriptors::Configuration(std::size_t index) const
{
    if (index >= configurations_.size())
        return {};
    const auto [offset, length] = configurations_[index];
    return {raw_.data() + offset, length};
}

std::span<const std::uint8_t> CachedDescriptors::ActiveConfiguration() const
{
    for (std::size_t i = 0; i < configurations_.size(); ++i) {
        const auto configuration = Configuration(i);
        // Byte 5 of a configuration header is its bConfigurationValue. Every recorded
        // configuration is at least 9 bytes long, so this read stays in range.
        if (configuration[5] == activeConfiguration_)
            return configuration;
    }
    // When no configuration matches, for example with 0, the first one stands in. With no
    // configurations at all this span is empty.
    return Configuration(0);
}

std::optional<std::vector<std::uint8_t>> CachedDescriptors::StringDescriptor(std::uint8_t index) const
{
    if (index == 0)
        return std::vector<std::uint8_t>{4, kDescriptorString, kLanguageEnglishUs & 0xFF, kLanguageEnglishUs >> 8};
    const std::pair<std::size_t, const std::optional<std::string>*> named[] = {
        {kManufacturerIndex, &strings_.manufacturer},
        {kProductIndex, &strings_.product},
        {kSerialNumberIndex, &strings_.serialNumber},
    };
    for (const auto& [offset, text] : named) {
        // The device descriptor names each string's index at the offsets above. An index that none
        // of them names, or whose attribute was missing, has no descriptor.
        if (raw_[offset] == index && *text)
            return Utf16Descriptor(**text);
    }
    return std::nullopt;
}

UsbStatus CachedDescriptors::Answer(DeviceRequest& request) const
{
    request.wLenDone = 0;
    // wLenDone is cleared first, so every failure reports no bytes moved.
    if (request.bmRequestType != kRequestStandardDeviceIn || request.bRequest != kRequestGetDescriptor)
        return kUsbUnsupported;
    // wValue holds the type in its high byte and the index in its low byte, so 0x0302 asks for
    // string 2.
    const std::uint8_t type = request.wValue >> 8;
    const std::uint8_t index = request.wValue & 0xFF;
    std::vector<std::uint8_t> text;
    std::span<const std::uint8_t> descriptor;
    switch (type) {
    case kDescriptorDevice:
        descriptor = {raw_.data(), kDeviceDescriptorLength};
        break;
    case kDescriptorConfiguration:
        descriptor = Configuration(index);
        break;
    case kDescriptorString:
        if (auto found = StringDescriptor(index)) {
            // The built string is kept in `text` because `descriptor` only views it, and it must
            // live until the copy below.
            text = std::move(*found);
            descriptor = text;
        }
        break;
    default:
        break;
    }
    if (descriptor.empty())
        return kUsbPipeStalled;
    // The caller's wLength caps the copy: asking for 8 bytes of the 18-byte device descriptor
    // moves 8 and sets wLenDone to 8.
    const std::size_t count = std::min<std::size_t>(descriptor.size(), request.wLength);
    if (count > 0 && !request.pData)
        return kUsbBadArgument;
    if (count > 0)
        std::memcpy(request.pData, descriptor.data(), count);
    request.wLenDone = static_cast<std::uint32_t>(count);
    return kUsbSuccess;
}

std::vector<std::uint8_t> CachedDescriptors::FindInterfaces(std::uint8_t interfaceClass,
                                                            std::optional<std::uint8_t> subclass) const
{
    std::vector<std::uint8_t> numbers;
    const auto configuration = ActiveConfiguration();
    // The walk starts after the configuration header, whose own length is its first byte. Each
    // step then moves by the current descriptor's bLength.
    std::size_t at = configuration.empty() ? 0 : configuration[0];
    while (at + 2 <= configuration.size()) {
        const std::size_t length = configuration[at];
        // A length below 2 would never advance. A length running past the configuration means the
        // descriptor is cut off. Either one ends the walk.
        if (length < 2 || at + length > configuration.size())
            break;
        const std::uint8_t* descriptor = configuration.data() + at;
        // Bytes 2, 5 and 6 of an interface descriptor are its number, class and subclass.
        // Alternate settings repeat the number, so each number is listed only once.
        if (descriptor[1] == kDescriptorInterface && length >= 9 && descriptor[5] == interfaceClass &&
            (!subclass || descriptor[6] == *subclass) &&
            std::find(numbers.begin(), numbers.end(), descriptor[2]) == numbers.end())
            numbers.push_back(descriptor[2]);
        at += length;
    }
    return numbers;
}

} // namespace corvane::platform::usb
