#pragma once

#include "fwupdate/backend/UpdateTask.h"

#include <memory>

namespace corvane::fwupdate::backend {

// Replaces the camera's main firmware ("video"): checks the image's tag,
// reads its version, and writes it through the camera processor's extension
// unit, then reboots the camera.
class VideoDeviceUpdateTask : public UpdateTask {
public:
    VideoDeviceUpdateTask();
    ~VideoDeviceUpdateTask() override;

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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::fwupdate::backend
