#pragma once

#include "fwupdate/Records.h"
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
    // The image's addresses, the brand's included, that were written and
    // read back right, and those that held their byte already.
    WriteCounts counts;
};

// Writes the image and then the brand byte to the EEPROM so that the camera
// reports the image's version only once everything else holds, and a run
// stopped anywhere is repeated by the next one. With `readFirst`, the
// camera's bytes at the image's addresses are read first and only those
// that differ from what they should end with (the last write in file order,
// the brand at the brand address) are written, in address order; when a
// byte cannot be read, or without `readFirst` (a camera in recovery), every
// byte is written in file order. Every byte but the version bytes goes
// first, each with up to three attempts 20 ms apart; then each written
// address is read back and, within its attempts, rewritten while it
// differs. The version bytes come last, written when they differ and read
// back, and only when everything before held. When other bytes change but
// the version bytes are not known to, one version byte is first set to 0 so
// that the camera asks for the update until the run ends, and written back
// last. Progress moves over `span` points from where it stands.
EepromCommitOutcome CommitEepromImage(uvc::IUvcDevice& device, const S19Image& image, std::uint8_t brand,
                                      bool readFirst, std::atomic<std::int32_t>& progress, std::int32_t span,
                                      const TaskLog& log);

} // namespace corvane::fwupdate::backend
