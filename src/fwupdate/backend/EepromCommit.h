#pragma once

#include "fwupdate/backend/S19Image.h"
#include "fwupdate/backend/TaskLog.h"
#include "uvc/IUvcDevice.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvane::fwupdate::backend {

// What writing an image to the EEPROM came to.
struct EepromCommitOutcome {
    // Addresses of the image, version bytes included, that never read back
    // as the image holds them.
    std::size_t failedBytes = 0;
    bool brandFailed = false;
};

// Writes the image and then the brand byte to the EEPROM so that the camera
// reports the image's version only once everything else holds, and a run
// stopped anywhere is repeated by the next one. Every byte but the version
// bytes goes first, in file order, each with up to three attempts 20 ms
// apart; then each address is read back and, within its attempts, rewritten
// while it differs from what it should end with (the last write in file
// order, the brand at the brand address). The version bytes come last, each
// written and read back, and only when everything before held. Progress
// moves over `span` points from where it stands.
EepromCommitOutcome CommitEepromImage(uvc::IUvcDevice& device, const S19Image& image, std::uint8_t brand,
                                      std::atomic<std::int32_t>& progress, std::int32_t span, const TaskLog& log);

} // namespace corvane::fwupdate::backend
