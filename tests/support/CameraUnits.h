#pragma once

#include "emulation/CameraDescriptors.h"
#include "fwupdate/backend/S19Image.h"
#include "platform/bundle/Bundle.h"
#include "product/UsbIds.h"
#include "util/UsbId.h"
#include "util/guid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// What the updater calls the camera and its extension units, taken from the
// virtual camera's own description, and what its log says of them.
namespace corvane::test {

inline const util::UsbId kCamera{product::kCorvaVendorId, product::kCameraProductId};
inline const util::UsbId kRecoveryCamera{product::kCorvaVendorId, product::kCameraRecoveryProductId};

// The GUID of the virtual camera's extension unit with that id.
inline util::guid ExtensionUnitGuid(std::uint8_t unitId)
{
    const auto& units = emulation::kExtensionUnits;
    const auto unit =
        std::find_if(units.begin(), units.end(), [unitId](const auto& entry) { return entry.unitId == unitId; });
    return util::guid(unit == units.end() ? "" : unit->guid);
}

inline const util::guid kTestDebug = ExtensionUnitGuid(emulation::kTestDebugUnitId);
inline const util::guid kDeviceInfo = ExtensionUnitGuid(emulation::kDeviceInfoUnitId);
inline const util::guid kAitCustom = ExtensionUnitGuid(emulation::kAitCustomUnitId);
inline const util::guid kPeripheral = ExtensionUnitGuid(emulation::kPeripheralControlUnitId);

// How a failed request's stall ends a log line.
inline const std::string kStalled = " (Error: 0xE000404F)";

// The shipped EEPROM image's bytes by address.
inline std::vector<std::uint8_t> ShippedEepromBytes()
{
    std::ifstream in(platform::Bundle::Main().ResourceDir() / "EEPROM.bin", std::ios::binary);
    const std::vector<unsigned char> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fwupdate::backend::S19Image image;
    EXPECT_TRUE(image.Parse(text));
    std::vector<std::uint8_t> bytes;
    while (const auto byte = image.ReadImageByte(static_cast<std::uint16_t>(bytes.size())))
        bytes.push_back(*byte);
    EXPECT_EQ(bytes.size(), image.CountImageBytes()) << "the shipped image has a gap";
    return bytes;
}

} // namespace corvane::test
