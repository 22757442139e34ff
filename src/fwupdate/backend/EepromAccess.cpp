/*
 * Reads and writes single EEPROM bytes through two test-debug extension-unit controls: the address
 * is set first, then the byte is accessed. The file also formats addresses and bytes as
 * hexadecimal text for log lines. Each access sends its address again, so no address is assumed to
 * carry over between calls.
 */
#include "fwupdate/backend/EepromAccess.h"

#include "fwupdate/backend/ExtensionUnits.h"

#include <cstdio>
#include <string>
#include <vector>

namespace corvane::fwupdate::backend {

using util::LogLevel;

namespace {

constexpr std::uint8_t kAddressSelector = 3;
constexpr std::uint8_t kAccessSelector = 4;

std::vector<std::uint8_t> AddressBytes(std::uint16_t address)
{
    // The low byte goes first: address 0x1234 is sent as {0x34, 0x12}.
    return {static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8)};
}

} // namespace

std::string HexAddress(std::uint16_t address)
{
    // Five characters hold four digits and the terminator, and a 16-bit value never needs more
    // than four hex digits.
    char text[5];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(address));
    return text;
}

std::string HexByte(std::uint8_t value)
{
    // "0x", two digits and the terminator fill all five characters exactly, since an 8-bit value
    // needs at most two hex digits.
    char text[5];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(value));
    return text;
}

bool WriteEepromByte(uvc::IUvcDevice& device, std::uint16_t address, std::uint8_t value, const TaskLog& log)
{
    util::Result result = device.SetXuControl(CORVANE_TEST_DEBUG, kAddressSelector, AddressBytes(address));
    if (!result) {
        log("Unable to write XU control 'TXU_EEPROM_ADDRESS': " + result.ToString(), LogLevel::Error);
        return false;
    }
    // The byte is sent as a one-byte payload to the address set just above.
    result = device.SetXuControl(CORVANE_TEST_DEBUG, kAccessSelector, {value});
    if (!result) {
        log("Unable to write XU control 'TXU_EEPROM_ACCESS': " + result.ToString(), LogLevel::Error);
        return false;
    }
    return true;
}

std::optional<std::uint8_t> ReadEepromByte(uvc::IUvcDevice& device, std::uint16_t address, const TaskLog& log)
{
    util::Result result = device.SetXuControl(CORVANE_TEST_DEBUG, kAddressSelector, AddressBytes(address));
    if (!result) {
        log("Unable to read XU control 'TXU_EEPROM_ADDRESS': " + result.ToString(), LogLevel::Error);
        return std::nullopt;
    }
    std::vector<std::uint8_t> value;
    result = device.GetXuControl(CORVANE_TEST_DEBUG, kAccessSelector, value);
    // An answer without bytes holds no value.
    if (!result || value.empty()) {
        log("Unable to read XU control 'TXU_EEPROM_ACCESS': " + result.ToString(), LogLevel::Error);
        return std::nullopt;
    }
    // Only the first byte of the answer is used; any further bytes are ignored.
    return value[0];
}

} // namespace corvane::fwupdate::backend
