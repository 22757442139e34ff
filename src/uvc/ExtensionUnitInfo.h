#pragma once

#include <array>
#include <cstdint>

namespace corvane::uvc {

// The extension units of a device in descriptor order. The capacities are
// fixed: room for 30 units (the text table is the smallest) and 10 bmControls
// bytes per unit; units and bytes beyond them are not recorded.
struct ExtensionUnitInfo {
    static constexpr int kMaxUnits = 30;
    static constexpr int kMaxControlBytes = 10;

    // Each unit's GUID in canonical order (the order the text form writes).
    std::array<std::array<std::uint8_t, 16>, 40> guidBytes{};
    // Each unit's GUID as lower-case text, NUL-terminated.
    std::array<std::array<char, 40>, kMaxUnits> guidTexts{};
    std::array<std::uint8_t, 40> unitIds{};
    std::int32_t count = 0;
    std::array<std::uint8_t, 40> numControls{};
    std::array<std::uint8_t, 40> controlSizes{};
    // One bmControls byte per slot.
    std::array<std::array<std::uint32_t, kMaxControlBytes>, 40> controls{};
};

} // namespace corvane::uvc
