#pragma once

#include "fwupdate/backend/UpdateTask.h"

#include <memory>

namespace corvane::fwupdate::backend {

// Rewrites the camera's configuration EEPROM ("eeprom") from an S-record
// image, byte by byte, and keeps the brand byte that tells which of the
// maker's brands the camera carries. It also opens a camera whose EEPROM is
// broken, which enumerates under the recovery product id, so that it can be
// repaired.
class VideoEepromUpdateTask : public UpdateTask {
public:
    VideoEepromUpdateTask();
    ~VideoEepromUpdateTask() override;

    // Of the last run that reached the EEPROM, the brand byte included.
    std::optional<WriteCounts> GetWriteCounts() const override;

protected:
    bool DoVerifyImage() const override;
    ImageInfo DoGetImageInfo() const override;
    bool DoOpenDevice() const override;
    DeviceInfo DoGetDeviceInfo(bool refresh) const override;
    void DoCloseDevice() const override;
    bool DoDetectMultipleDevices() const override;
    void DoPerformUpdate() override;
    int DoGetUpdateProgress() const override;
    int DoGetErrorCode() const override;
    bool DoGetUpdateResult(bool& success) const override;
    bool DoTellIfDeviceIsInteresting(unsigned short vendorId, unsigned short productId) const override;
    bool DoDetectIsVelmora(bool& isVelmora) override;
    bool DoSetVelmoraInfo(bool isVelmora) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::fwupdate::backend
