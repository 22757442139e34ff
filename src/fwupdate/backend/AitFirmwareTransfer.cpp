/*
 * Drives the camera processor's firmware transfer through vendor extension-unit controls. A
 * command selector takes the initiate and finalize commands, a data selector takes the image
 * pieces, and a result selector is read back for status. The three steps run in the order
 * initiate, send, finalize, and each logs its own failures through the task log. Finalize waits
 * with sleeps between polls and feeds the waiting into the phase's progress.
 */
#include "fwupdate/backend/AitFirmwareTransfer.h"

#include "fwupdate/backend/ExtensionUnits.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace corvane::fwupdate::backend {

using util::LogLevel;

namespace {

constexpr std::uint8_t kFirmwareDataSelector = 3;
constexpr std::uint8_t kCommandSelector = 4;
constexpr std::uint8_t kCommandResultSelector = 5;

const std::vector<std::uint8_t> kInitiateCommand{0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kFinalizeCommand{0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr std::size_t kPieceSize = 32;

constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusFailed = 0x82;

constexpr int kPollIntervalMs = 2000;
constexpr int kReadsPerRound = 3;
// A camera that is done at the first poll still needs this long to settle.
constexpr int kSettleMs = 8000;
constexpr int kTimeoutMs = 120001;
// Progress is waiting time over this, shown only below kProgressLimitMs.
constexpr int kExpectedFinalizeMs = 15000;
constexpr int kProgressLimitMs = 13500;

bool SendCommand(uvc::IUvcDevice& device, const std::vector<std::uint8_t>& command, const TaskLog& log)
{
    const util::Result result = device.SetXuControl(AIT_CUSTOM, kCommandSelector, command);
    if (!result)
        log("Unable to set XU control 'AITXU_SET_MMP': " + result.ToString(), LogLevel::Error);
    return static_cast<bool>(result);
}

void LogFailedResultRead(const util::Result& result, const TaskLog& log)
{
    log("Unable to get XU control 'AITXU_GET_MMP_RESULT': " + result.ToString(), LogLevel::Error);
}

} // namespace

bool AitInitiateUpdate(uvc::IUvcDevice* device, const TaskLog& log)
{
    // Acceptance is checked with a single read of the result selector, with no retry. An answer
    // without bytes counts as a failed read.
    if (!device || !SendCommand(*device, kInitiateCommand, log))
        return false;
    std::vector<std::uint8_t> status;
    const util::Result result = device->GetXuControl(AIT_CUSTOM, kCommandResultSelector, status);
    if (!result || status.empty()) {
        LogFailedResultRead(result, log);
        return false;
    }
    if (status[0] != kStatusOk) {
        log("Device rejected firmware update initialization.", LogLevel::Error);
        return false;
    }
    return true;
}

bool AitSendImage(uvc::IUvcDevice* device, const std::vector<unsigned char>& image, const ActionProgress& progress,
                  const TaskLog& log)
{
    if (!device)
        return false;
    log("Sending firmware image data ...", LogLevel::Info);
    // One buffer is reused for every piece, and only a short last piece zeroes it first. A 70-byte
    // image sends pieces at offsets 0 and 32, then one at 64 with 6 image bytes and 26 zeros.
    std::vector<std::uint8_t> piece(kPieceSize);
    // An empty image sends nothing, updates no progress and returns true.
    for (std::size_t offset = 0; offset < image.size(); offset += kPieceSize) {
        const std::size_t length = std::min(kPieceSize, image.size() - offset);
        if (length < kPieceSize)
            std::fill(piece.begin(), piece.end(), 0);
        std::copy_n(image.begin() + static_cast<long>(offset), length, piece.begin());
        const util::Result result = device->SetXuControl(AIT_CUSTOM, kFirmwareDataSelector, piece);
        if (!result) {
            log("Unable to set XU control 'AITXU_SET_FW_DATA': " + result.ToString(), LogLevel::Error);
            return false;
        }
        progress.Update(static_cast<int>(offset + length), static_cast<int>(image.size()));
    }
    log("Done sending firmware image data.", LogLevel::Info);
    return true;
}

bool AitFinalizeUpdate(uvc::IUvcDevice* device, const ActionProgress& progress, const TaskLog& log)
{
    if (!device)
        return false;
    log("Finalizing firmware update ...", LogLevel::Info);
    if (!SendCommand(*device, kFinalizeCommand, log))
        return false;

    // Waiting is counted as the sum of the sleeps, not as time on a clock.
    int elapsedMs = 0;
    // Elapsed time grows in steps of 2000 ms, plus 8000 ms for settling. The last value below the
    // limit is therefore 12000 of 15000, so the displayed progress stops at 80% of the span.
    const auto wait = [&](int milliseconds) {
        platform::SleepFor(std::chrono::milliseconds(milliseconds));
        elapsedMs += milliseconds;
        if (elapsedMs < kProgressLimitMs)
            progress.Update(elapsedMs, kExpectedFinalizeMs);
    };
    // Each round waits before its first read. A failed read is retried up to twice, each time
    // after another wait, so one round costs 2 to 6 seconds.
    for (int round = 0;; ++round) {
        wait(kPollIntervalMs);
        std::vector<std::uint8_t> status;
        util::Result result = device->GetXuControl(AIT_CUSTOM, kCommandResultSelector, status);
        for (int reads = 1; !result && reads < kReadsPerRound; ++reads) {
            wait(kPollIntervalMs);
            result = device->GetXuControl(AIT_CUSTOM, kCommandResultSelector, status);
        }
        // The round gives up after three failed reads, or after a successful read that returned no
        // bytes.
        if (!result || status.empty()) {
            LogFailedResultRead(result, log);
            return false;
        }
        if (status[0] == kStatusFailed) {
            log("Device returned firmware update failure during finalization.", LogLevel::Error);
            return false;
        }
        // The settle wait is added only when the very first poll already reports done.
        if (status[0] == kStatusOk) {
            if (round == 0)
                wait(kSettleMs);
            log("Firmware update finalized.", LogLevel::Info);
            return true;
        }
        // Any status other than done or failed keeps polling. The elapsed time is a multiple of
        // 2000, so the 120001 ms limit is first reached at 122000 ms, after the 61st wait.
        if (elapsedMs >= kTimeoutMs) {
            log("Timeout waiting for device to finalize firmware update.", LogLevel::Error);
            return false;
        }
    }
}

} // namespace corvane::fwupdate::backend
