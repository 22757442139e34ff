#pragma once

#include "fwupdate/backend/ActionProgress.h"
#include "fwupdate/backend/S19Image.h"
#include "fwupdate/backend/TaskLog.h"
#include "product/CameraImages.h"
#include "uvc/IUvcDevice.h"

#include <cstddef>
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

// Sets the address, then writes the byte; it is not read back. A failure is
// logged.
bool WriteEepromByte(uvc::IUvcDevice& device, std::uint16_t address, std::uint8_t value, const TaskLog& log);

// Writes every data byte of the image in file order, each with up to three
// attempts 20 ms apart; a byte that fails three times is skipped and the
// rest still written. Progress is the bytes of the records done over all
// bytes. Returns how many bytes were skipped.
std::size_t SendEepromImage(uvc::IUvcDevice& device, const S19Image& image, const ActionProgress& progress,
                            const TaskLog& log);

// The byte at the brand address; nothing, logged, when it cannot be read.
std::optional<std::uint8_t> ReadBrandByte(uvc::IUvcDevice& device, const TaskLog& log);

} // namespace corvane::fwupdate::backend
