/*
 * Writes the camera's test images. A firmware image holds the tag, deterministic filler code and
 * optional version text. The EEPROM bytes are a fill with the signature, version and brand fields
 * placed over it, and those bytes can be written out as S-records.
 */
#include "product/CameraImages.h"

#include <algorithm>
#include <cstdio>

namespace corvane::product {

namespace {

// Deterministic code bytes that never form the version marker.
std::uint8_t Filler(std::size_t i)
{
    // Values stay below 251. For example, i=0 gives 7, i=1 gives 138 and i=2 gives 18.
    return static_cast<std::uint8_t>((i * 131 + 7) % 251);
}

std::string Hex(unsigned byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
    return text;
}

} // namespace

std::string WriteFirmwareImage(const FirmwareImageLayout& layout)
{
    std::string image = layout.tag;
    // The extra 5 covers the end character and the four bytes after it.
    image.reserve(layout.tag.size() + layout.bodyBytes + kFirmwareVersionMarker.size() + layout.version.size() + 5);
    for (std::size_t i = 0; i < layout.bodyBytes; ++i)
        image.push_back(static_cast<char>(Filler(i)));
    if (layout.marker) {
        image += kFirmwareVersionMarker;
        image += layout.version;
        if (layout.end)
            image += std::string(1, kFirmwareVersionEnd) + "\x01\x02\x03\x04";
    }
    return image;
}

std::vector<std::uint8_t> EepromBytes(const EepromContents& contents, std::optional<std::uint8_t> fill)
{
    // The size is at least 17 so the major number fits. The signature is big-endian: 0xAA55 puts
    // 0xAA at 0 and 0x55 at 1.
    std::vector<std::uint8_t> bytes(std::max(contents.bytes, kEepromMajorAddress + 1));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = fill ? *fill : Filler(i);
    bytes[kEepromSignatureAddress] = static_cast<std::uint8_t>(contents.signature >> 8);
    bytes[kEepromSignatureAddress + 1] = static_cast<std::uint8_t>(contents.signature);
    bytes[kEepromMinorAddress] = contents.minor;
    bytes[kEepromMajorAddress] = contents.major;
    // The default of 384 bytes (0x180) reaches 0x121. A smaller size silently drops the brand.
    if (contents.brand && bytes.size() > kEepromBrandAddress)
        bytes[kEepromBrandAddress] = *contents.brand;
    return bytes;
}

std::string SRecord(char type, std::uint16_t address, std::span<const std::uint8_t> data, int checksumDelta)
{
    // The count covers the two address bytes and the checksum on top of the data.
    const unsigned count = static_cast<unsigned>(data.size()) + 3;
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    std::string line = std::string("S") + type + Hex(count) + Hex(address >> 8) + Hex(address);
    for (const auto byte : data) {
        line += Hex(byte);
        sum += byte;
    }
    // Hex keeps only the low byte, so the checksum is the low byte of the inverted sum. For
    // example, an empty S9 record at 0 has count 3 and sum 3, which gives "S9030000FC"; a
    // checksumDelta of 1 makes it FD.
    return line + Hex(~sum + static_cast<unsigned>(checksumDelta));
}

std::string WriteSRecords(std::span<const std::uint8_t> bytes, const SRecordLayout& layout)
{
    const std::vector<std::uint8_t> header(layout.header.begin(), layout.header.end());
    std::string text = SRecord('0', 0, header) + layout.lineEnd;
    // For example, 384 bytes at 16 per record give 24 S1 records at 0x0000 through 0x0170. The
    // address is cast to 16 bits.
    for (std::size_t at = 0; at < bytes.size(); at += layout.bytesPerRecord) {
        const std::size_t n = std::min(layout.bytesPerRecord, bytes.size() - at);
        text +=
            SRecord('1', static_cast<std::uint16_t>(at), bytes.subspan(at, n), layout.badChecksum && at == 0 ? 1 : 0) +
            layout.lineEnd;
    }
    return text + SRecord('9', 0, {}) + layout.lineEnd;
}

} // namespace corvane::product
