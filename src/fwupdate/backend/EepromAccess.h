#pragma once

#include "fwupdate/backend/TaskLog.h"
#include "product/CameraImages.h"
#include "uvc/IUvcDevice.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::fwupdate::backend {

// The camera's EEPROM, one byte at a time: an address control, then an
// access control that reads or writes the byte at the address last set.

// Where the EEPROM records the brand, and its values.
inline constexpr std::uint16_t kBrandAddress = product::kEepromBrandAddress;
inline constexpr std::uint8_t kRegionalBrand = 0xAA;
inline constexpr std::uint8_t kMakerBrand = 0xBB;

// Four lower-case hexadecimal digits, as the log names EEPROM addresses.
std::string HexAddress(std::uint16_t address);
// Two lower-case hexadecimal digits after "0x", as the log names EEPROM bytes.
std::string HexByte(std::uint8_t value);

// Sets the address, then writes the byte; it is not read back. A failure is
// logged.
bool WriteEepromByte(uvc::IUvcDevice& device, std::uint16_t address, std::uint8_t value, const TaskLog& log);

// Sets the address, then reads the byte; nothing, logged, when it cannot be
// read.
std::optional<std::uint8_t> ReadEepromByte(uvc::IUvcDevice& device, std::uint16_t address, const TaskLog& log);

} // namespace corvane::fwupdate::backend
