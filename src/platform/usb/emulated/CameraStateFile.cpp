/*
 * Persists each virtual camera's firmware version and EEPROM as {"cameras": {serial:
 * {"firmwareVersion", "eeprom"}}}, with the EEPROM written as hex. Load applies only entries that
 * parse fully and whose EEPROM has kEepromSize bytes, and skips the rest. Save writes every camera
 * to a sibling ".tmp" file and renames it over the target.
 */
#include "platform/usb/emulated/CameraStateFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corvane::platform::usb::emulated {

using nlohmann::json;

namespace {

std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    // Writes two lowercase digits per byte, high nibble first: {0x0A, 0xFF} gives "0aff".
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text)
{
    // An odd length or any non-hex character rejects the whole text; letters of either case are
    // accepted.
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

} // namespace

CameraStateFile::CameraStateFile(std::filesystem::path path) : path_(std::move(path)) {}

void CameraStateFile::Load(const std::vector<std::shared_ptr<VirtualCamera>>& cameras) const
{
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return;
    // Parsing with exceptions off yields a discarded value for bad JSON, which the is_object check
    // below turns away.
    const json document = json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr,
                                      false);
    if (!document.is_object() || !document.contains("cameras") || !document.at("cameras").is_object())
        return;
    const auto& saved = document.at("cameras");
    for (const auto& camera : cameras) {
        if (!saved.contains(camera->SerialNumber()))
            continue;
        const auto& entry = saved.at(camera->SerialNumber());
        if (!entry.is_object() || !entry.contains("firmwareVersion") || !entry.contains("eeprom") ||
            !entry.at("firmwareVersion").is_string() || !entry.at("eeprom").is_string())
            continue;
        const auto firmware = FirmwareVersion::Parse(entry.at("firmwareVersion").get<std::string>());
        const auto eeprom = FromHex(entry.at("eeprom").get<std::string>());
        // A camera whose serial is absent, or whose entry fails any check, keeps its current
        // state.
        if (firmware && eeprom && eeprom->size() == kEepromSize)
            camera->Restore(CameraState{*firmware, *eeprom});
    }
}

bool CameraStateFile::Save(const std::vector<std::shared_ptr<VirtualCamera>>& cameras) const
{
    json saved = json::object();
    for (const auto& camera : cameras) {
        const auto state = camera->State();
        // When cameras share a serial number, only the last one's state remains in the file.
        saved[camera->SerialNumber()] = {{"firmwareVersion", state.firmware.ToString()},
                                         {"eeprom", ToHex(state.eeprom)}};
    }
    const json document = {{"cameras", saved}};
    auto temporary = path_;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document.dump(2) << '\n';
        if (!out)
            return false;
    }
    std::error_code error;
    // With the error_code overload, a failed rename returns false rather than throwing.
    std::filesystem::rename(temporary, path_, error);
    return !error;
}

} // namespace corvane::platform::usb::emulated
