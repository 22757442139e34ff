#pragma once

#include <cstdint>

namespace corvane::product {

// The maker's USB vendor id and the camera's product ids.
inline constexpr std::uint16_t kCorvaVendorId = 0x5C0A;
inline constexpr std::uint16_t kCameraProductId = 0x0C01;
// A camera whose EEPROM signature is broken enumerates under this id.
inline constexpr std::uint16_t kCameraRecoveryProductId = 0x0C7F;

} // namespace corvane::product
