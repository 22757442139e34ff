/*
 * Converts camera states to and from the state file's JSON, {"cameras": {serial:
 * {"firmwareVersion", "eeprom"}}}, where each EEPROM is exactly kEepromSize*2 hex digits.
 * ParseCameraStates uses the JSON library with exceptions turned off and checks each entry with
 * ParseEntry. FormatCameraStates builds the same shape by hand and can report where each camera's
 * digits start. CameraStateFile uses those offsets together with HexByte to overwrite single bytes
 * in place. Digits are written in lowercase, and either case is accepted on reading.
 */
#include "emulation/CameraStateJson.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace corvane::emulation {

using nlohmann::json;

namespace {

std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    // The string is sized once, and two digits are written per byte, high half first: 0xA5 becomes
    // "a5".
    std::string text(bytes.size() * 2, '0');
    char* out = text.data();
    for (auto byte : bytes) {
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0x0F];
    }
    return text;
}

int Nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<std::uint8_t> EepromFromHex(const std::string& text, const std::string& camera)
{
    // A wrong length is refused before any decoding, so a file that was cut short never produces a
    // short EEPROM.
    if (text.size() != kEepromSize * 2)
        throw std::runtime_error("camera \"" + camera + "\": \"eeprom\" holds " + std::to_string(text.size()) +
                                 " hex digits instead of " + std::to_string(kEepromSize * 2));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kEepromSize);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = Nibble(text[i]);
        const int low = Nibble(text[i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error("camera \"" + camera + "\": \"eeprom\" holds a character that is not a hex digit");
        // For example, "A5" gives high 10 and low 5, which is 0xA5.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

CameraState ParseEntry(const std::string& camera, const json& entry)
{
    // This throws when the entry is not an object or the key is missing or not a string, naming
    // the camera.
    const auto string = [&](const char* key) -> std::string {
        if (!entry.is_object() || !entry.contains(key) || !entry.at(key).is_string())
            throw std::runtime_error("camera \"" + camera + "\": no text \"" + key + "\"");
        return entry.at(key).get<std::string>();
    };
    const auto firmware = FirmwareVersion::Parse(string("firmwareVersion"));
    if (!firmware)
        throw std::runtime_error("camera \"" + camera + "\": \"firmwareVersion\" is not major.minor.build");
    return CameraState{*firmware, EepromFromHex(string("eeprom"), camera)};
}

} // namespace

std::string HexByte(std::uint8_t byte)
{
    return ToHex({byte});
}

CameraStates ParseCameraStates(std::string_view text)
{
    // With exceptions off, a parse failure yields a discarded value instead of throwing, which is
    // turned into the reason below.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded())
        throw std::runtime_error(text.empty() ? "empty" : "not JSON, or cut short");
    if (!document.is_object() || !document.contains("cameras") || !document.at("cameras").is_object())
        throw std::runtime_error("no \"cameras\" object");
    CameraStates states;
    // The serial numbers are the object's keys, and each entry is validated as it is read.
    for (const auto& [serial, entry] : document.at("cameras").items())
        states.emplace(serial, ParseEntry(serial, entry));
    return states;
}

std::string FormatCameraStates(const CameraStates& states, std::map<std::string, std::size_t>* eepromOffsets)
{
    // Written by hand: it is written for every EEPROM byte an update sends,
    // and a JSON document of the whole EEPROM costs far more to build.
    std::string text = "{\n  \"cameras\": {";
    const char* separator = "\n";
    for (const auto& [serial, state] : states) {
        text += separator;
        // dump() quotes and escapes the serial, so any text is valid as a JSON key.
        text += "    " + json(serial).dump() + ": {\n      \"firmwareVersion\": \"" + state.firmware.ToString() +
                "\",\n      \"eeprom\": \"";
        if (eepromOffsets)
            (*eepromOffsets)[serial] = text.size();
        text += ToHex(state.eeprom) + "\"\n    }";
        separator = ",\n";
    }
    // An empty map closes as "{\n  \"cameras\": {}\n}\n".
    text += states.empty() ? "}\n}\n" : "\n  }\n}\n";
    return text;
}

} // namespace corvane::emulation
