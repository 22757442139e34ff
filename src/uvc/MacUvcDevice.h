#pragma once

#include "uvc/IUvcDevice.h"

#include <memory>

namespace corvane::uvc {

class QVUVCVideoControlUnit;

// The camera on the USB video-class layer.
class MacUvcDevice final : public IUvcDevice {
public:
    // The first device with the id, opened; empty when none could be opened.
    static std::unique_ptr<MacUvcDevice> FindDevice(const util::UsbId& id);
    // Whether more than `threshold` devices with the id are attached.
    static bool DetectMultipleUvcDevice(const util::UsbId& id, int threshold);

    ~MacUvcDevice() override;

    util::UsbId GetUsbId() const override;
    const std::string& GetDevicePath() const override;
    const std::string& GetFriendlyName() const override;
    util::Result GetXuControl(const util::guid& extensionUnit, std::uint8_t selector,
                              std::vector<std::uint8_t>& value) override;
    util::Result SetXuControl(const util::guid& extensionUnit, std::uint8_t selector,
                              const std::vector<std::uint8_t>& value) override;

private:
    struct Impl;
    explicit MacUvcDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::uvc
