#pragma once

#include "util/guid.h"

namespace corvane::fwupdate::backend {

// The camera's extension units that the tasks address.

// EEPROM address and access.
inline const util::guid CORVANE_TEST_DEBUG{"1f5d4ca9-de11-4487-840d-50933c8ec8d1"};
// Firmware and EEPROM versions.
inline const util::guid CORVANE_DEVICE_INFO{"69678ee4-410f-40db-a850-7420d7d8240e"};
// The camera processor's firmware transfer.
inline const util::guid AIT_CUSTOM{"23e49ed0-1178-4f31-ae52-d2fb8a8d3b48"};
// Reboot.
inline const util::guid PERIPHERAL_CONTROL{"ffe52d21-8030-4e2c-82d9-f587d00540bd"};

} // namespace corvane::fwupdate::backend
