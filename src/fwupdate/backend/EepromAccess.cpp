#include "fwupdate/backend/EepromAccess.h"

#include "fwupdate/backend/ExtensionUnits.h"
#include "platform/clock/Clock.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane::fwupdate::backend {

using util::LogLevel;

namespace {

constexpr std::uint8_t kAddressSelector = 3;
constexpr std::uint8_t kAccessSelector = 4;
constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kPauseBeforeAttempt{20};

std::vector<std::uint8_t> AddressBytes(std::uint16_t address)
{
    return {static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8)};
}

} // namespace

std::string HexAddress(std::uint16_t address)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(address));
    return text;
}

bool WriteEepromByte(uvc::IUvcDevice& device, std::uint16_t address, std::uint8_t value, const TaskLog& log)
{
    util::Result result = device.SetXuControl(CORVANE_TEST_DEBUG, kAddressSelector, AddressBytes(address));
    if (!result) {
        log("Unable to write XU control 'TXU_EEPROM_ADDRESS': " + result.ToString(), LogLevel::Error);
        return false;
    }
    result = device.SetXuControl(CORVANE_TEST_DEBUG, kAccessSelector, {value});
    if (!result) {
        log("Unable to write XU control 'TXU_EEPROM_ACCESS': " + result.ToString(), LogLevel::Error);
        return false;
    }
    return true;
}

std::size_t SendEepromImage(uvc::IUvcDevice& device, const S19Image& image, const ActionProgress& progress,
                            const TaskLog& log)
{
    log("Sending EEPROM image data ...", LogLevel::Info);
    const auto total = static_cast<int>(image.CountImageBytes());
    int done = 0;
    std::size_t skipped = 0;
    for (const auto& block : image.Blocks()) {
        for (const auto& [start, data] : block.records) {
            for (std::size_t index = 0; index < data.size(); ++index) {
                const auto address = static_cast<std::uint16_t>(start + index);
                bool written = false;
                for (int attempt = 1; attempt <= kAttempts; ++attempt) {
                    platform::SleepFor(kPauseBeforeAttempt);
                    if (WriteEepromByte(device, address, data[index], log)) {
                        written = true;
                        break;
                    }
                    const std::string line = "Failure to write EEPROM byte at address 0x" + HexAddress(address) + ".";
                    const int left = kAttempts - attempt;
                    if (left > 0)
                        log(line + " Retrying (" + std::to_string(left) + " attempts left) ...", LogLevel::Warning);
                    else
                        log(line, LogLevel::Error);
                }
                if (!written)
                    ++skipped;
            }
            done += static_cast<int>(data.size());
            if (total > 0)
                progress.Update(done, total);
        }
    }
    log("Done sending EEPROM image data.", LogLevel::Info);
    return skipped;
}

std::optional<std::uint8_t> ReadBrandByte(uvc::IUvcDevice& device, const TaskLog& log)
{
    util::Result result = device.SetXuControl(CORVANE_TEST_DEBUG, kAddressSelector, AddressBytes(kBrandAddress));
    if (!result) {
        log("Unable to read XU control 'TXU_EEPROM_ADDRESS': " + result.ToString(), LogLevel::Error);
        return std::nullopt;
    }
    std::vector<std::uint8_t> value;
    result = device.GetXuControl(CORVANE_TEST_DEBUG, kAccessSelector, value);
    // An answer without bytes holds no brand either.
    if (!result || value.empty()) {
        log("Unable to read XU control 'TXU_EEPROM_ACCESS': " + result.ToString(), LogLevel::Error);
        return std::nullopt;
    }
    return value[0];
}

} // namespace corvane::fwupdate::backend
