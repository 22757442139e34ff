#pragma once

#include "product/CameraImages.h"
#include "support/RecordingLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

// A main firmware image the virtual camera accepts, with `body` code bytes.
inline std::string FirmwareImage(const std::string& version, std::size_t body = 1000)
{
    return product::WriteFirmwareImage({version, std::string(product::kFirmwareTag), body});
}

// One S-record line without its line end (a braced list of bytes works
// here); `checksumDelta` spoils the checksum.
inline std::string SRecord(char type, std::uint16_t address, const std::vector<std::uint8_t>& data,
                           int checksumDelta = 0)
{
    return product::SRecord(type, address, data, checksumDelta);
}

// EEPROM contents of `size` bytes (at least 17): the signature AA 55, the
// version at 15 (minor) and 16 (major), filler elsewhere.
inline std::vector<std::uint8_t> EepromBytes(std::size_t size, std::uint8_t major = 1, std::uint8_t minor = 6)
{
    return product::EepromBytes({product::kEepromSignature, major, minor, size, std::nullopt});
}

// The bytes as the EEPROM image: S-records of 16 bytes from address 0, CR LF.
inline std::string EepromImage(const std::vector<std::uint8_t>& bytes)
{
    return product::WriteSRecords(bytes);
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

// What a task's device record shows.
struct ShownRecord {
    bool present = false;
    bool multipleDevices = false;
    std::string name;
    std::string version;
};

} // namespace corvane::test
