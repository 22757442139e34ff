#pragma once

#include "support/RecordingLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane::test {

// "AIT842", `body` filler bytes, then the version marker with the text and
// a short trailer: a main firmware image the virtual camera accepts.
inline std::string FirmwareImage(const std::string& version, std::size_t body = 1000)
{
    std::string image = "AIT842";
    for (std::size_t i = 0; i < body; ++i)
        image.push_back(static_cast<char>('a' + i % 26));
    return image + "VERSIONMAGIC<" + version + ">\x01\x02";
}

// One S-record line without its line end; `checksumDelta` spoils the checksum.
inline std::string SRecord(char type, std::uint16_t address, const std::vector<std::uint8_t>& data,
                           int checksumDelta = 0)
{
    const auto hex = [](unsigned byte) {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
        return std::string(text);
    };
    const unsigned count = static_cast<unsigned>(data.size()) + 3;
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    std::string line = std::string("S") + type + hex(count) + hex(address >> 8) + hex(address);
    for (const auto byte : data) {
        line += hex(byte);
        sum += byte;
    }
    return line + hex(~sum + static_cast<unsigned>(checksumDelta));
}

// EEPROM contents of `size` bytes: the signature AA 55, the version at 15
// (minor) and 16 (major), filler elsewhere.
inline std::vector<std::uint8_t> EepromBytes(std::size_t size, std::uint8_t major = 1, std::uint8_t minor = 6)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    bytes[0] = 0xAA;
    bytes[1] = 0x55;
    if (size > 16) {
        bytes[15] = minor;
        bytes[16] = major;
    }
    return bytes;
}

// The bytes as an S-record image from address 0: a header, records of 16
// bytes and an end record, CR LF line ends.
inline std::string EepromImage(const std::vector<std::uint8_t>& bytes)
{
    std::string text = SRecord('0', 0, {'E', 'E'}) + "\r\n";
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const auto end = bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 16));
        text += SRecord('1', static_cast<std::uint16_t>(at), {bytes.begin() + static_cast<long>(at), end}) + "\r\n";
    }
    return text + SRecord('9', 0, {}) + "\r\n";
}

// The entries of one level, in order.
inline std::vector<LogEntry> AtLevel(const LogRecord& log, util::LogLevel level)
{
    std::vector<LogEntry> entries;
    for (auto& entry : log.Entries()) {
        if (entry.level == level)
            entries.push_back(entry);
    }
    return entries;
}

inline std::vector<LogEntry> Errors(const LogRecord& log)
{
    return AtLevel(log, util::LogLevel::Error);
}

} // namespace corvane::test
