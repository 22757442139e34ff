#pragma once

#include "emulation/VirtualCamera.h"

#include <map>
#include <string>
#include <string_view>

namespace corvane::emulation {

// The cameras of a state file by serial number.
using CameraStates = std::map<std::string, CameraState>;

// The text of a state file: {"cameras": {"<serial>": {"firmwareVersion":
// "2.5.4660", "eeprom": "<hex digits of the whole EEPROM>"}, ...}}. Throws
// std::runtime_error with the reason when the text is not of that shape,
// down to each camera's entry.
CameraStates ParseCameraStates(std::string_view text);
// With `eepromOffsets`, also where each camera's EEPROM digits start, so
// that a changed byte can be written in place: byte i is at offset + 2 i.
std::string FormatCameraStates(const CameraStates& states, std::map<std::string, std::size_t>* eepromOffsets = nullptr);
// The two hex digits of a byte, as the text holds them.
std::string HexByte(std::uint8_t byte);

} // namespace corvane::emulation
