#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::product {

// The camera's two images, written down once: the update tasks read them,
// the virtual camera takes them, and the image tool, the tests and the
// benchmarks write them with the functions below.

// The camera's firmware flash. No image it takes is larger, so no image file
// larger than this is ever read (the EEPROM's S-records are far smaller).
inline constexpr std::size_t kFlashBytes = 16u << 20;

// The main firmware: the six-byte tag, the processor's code, and somewhere
// in it the version text between the marker and '>'.
inline constexpr std::string_view kFirmwareTag = "AIT842";
inline constexpr std::string_view kFirmwareVersionMarker = "VERSIONMAGIC<";
inline constexpr char kFirmwareVersionEnd = '>';

struct FirmwareImageLayout {
    std::string version;
    std::string tag{kFirmwareTag};
    // Code bytes between the tag and the marker.
    std::size_t bodyBytes = 8192;
    // Without the marker the image has no version; without the end its
    // version text runs to the end of the image.
    bool marker = true;
    bool end = true;
};

std::string WriteFirmwareImage(const FirmwareImageLayout& layout);

// The configuration EEPROM: a signature at 0 (big-endian), the version's
// minor number at 15 and major at 16, the brand byte at 0x121.
inline constexpr std::uint16_t kEepromSignature = 0xAA55;
inline constexpr std::size_t kEepromSignatureAddress = 0;
inline constexpr std::size_t kEepromMinorAddress = 15;
inline constexpr std::size_t kEepromMajorAddress = 16;
inline constexpr std::size_t kEepromBrandAddress = 0x121;
// The EEPROM's size: every address its 16-bit address control can name.
inline constexpr std::size_t kEepromBytes = 0x10000;

struct EepromContents {
    std::uint16_t signature = kEepromSignature;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    // At least up to the major number.
    std::size_t bytes = 384;
    // The brand byte, when given and the contents reach it.
    std::optional<std::uint8_t> brand;
};

// The EEPROM's bytes: `fill` everywhere, or a deterministic pattern when
// absent, with the fields above in place.
std::vector<std::uint8_t> EepromBytes(const EepromContents& contents, std::optional<std::uint8_t> fill = {});

// The EEPROM image is Motorola S-records with 16-bit addresses.
// One record without its line end; `checksumDelta` spoils the checksum.
std::string SRecord(char type, std::uint16_t address, std::span<const std::uint8_t> data, int checksumDelta = 0);

struct SRecordLayout {
    std::string header = "EEPROM";
    std::size_t bytesPerRecord = 16;
    std::string lineEnd = "\r\n";
    // Spoils the checksum of the first data record.
    bool badChecksum = false;
};

// A header record (S0), data records (S1) from address 0, an end record (S9).
std::string WriteSRecords(std::span<const std::uint8_t> bytes, const SRecordLayout& layout = {});

} // namespace corvane::product
