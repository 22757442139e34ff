#pragma once

#include "platform/usb/IUsbDevice.h"
#include "uvc/ExtensionUnitInfo.h"
#include "uvc/VideoControlDescriptors.h"

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::uvc {

// Statuses of this layer besides the USB layer's own.
inline constexpr std::uint32_t kStatusMissingArgument = 8;
inline constexpr std::uint32_t kStatusUnknownUnit = 17;
inline constexpr std::uint32_t kStatusUnsupported = 0xE00002C7;

// The USB video-class view of one camera: finds it by vendor and product id,
// reads its descriptors, records the VideoControl interface's terminals and
// units, and carries class-specific requests to them on endpoint 0.
class QVCUVCInterface {
public:
    // The first device with the ids, opened and processed; null when none
    // matches or it cannot be opened. The serial number and product name are
    // stored only when the device has them. The returned object owns the
    // opened device.
    static std::unique_ptr<QVCUVCInterface> CreateUVCInterface(int vendorId, int productId, std::string& serialNumber,
                                                               std::string& productName);

    // Processes a device opened elsewhere, which must outlive this object.
    explicit QVCUVCInterface(platform::usb::IUsbDevice* device);
    ~QVCUVCInterface();
    QVCUVCInterface(const QVCUVCInterface&) = delete;
    QVCUVCInterface& operator=(const QVCUVCInterface&) = delete;

    // Null when failed.
    platform::usb::IUsbDevice* getDeviceInterface() const;

    // A class request from the device (getData) or to it (sendData).
    std::uint32_t getData(int request, void* data, int length, int selector, int unitId);
    std::uint32_t sendData(int request, void* data, int length, int selector, int unitId);
    // One request, with the control interface opened and closed around it.
    std::uint32_t sendControlRequest(platform::usb::IUsbInterface* controlInterface,
                                     platform::usb::DeviceRequest request);

    // The unit id of the extension unit with that GUID text (any case), or -1.
    int GetUnitIDFromGUID(const char* guidText) const;
    ExtensionUnitInfo getExtensionUnitInfo() const;

    // 255 when failed.
    int GetProcessingUnitID() const;
    int GetCameraTerminalUnitID() const;
    // The unit (or terminal) id in bits 40-47, the control size in bits
    // 32-39 and the control bitmap in bits 0-31.
    std::uint64_t getProcessingUnitControls() const;
    std::uint64_t getCameraTerminalControls() const;

private:
    explicit QVCUVCInterface(std::unique_ptr<platform::usb::IUsbDevice> device);

    void ProcessDevice(platform::usb::IUsbDevice* device);
    std::uint32_t ClassRequest(std::uint8_t requestType, int request, void* data, int length, int selector, int unitId);
    std::unique_ptr<platform::usb::IUsbInterface> getControlInferfaceWithDeviceInterface(
        platform::usb::IUsbDevice* device);
    bool ReadConfigurationHeader(platform::usb::IUsbDevice* device, int index, std::uint16_t length,
                                 std::uint8_t (&header)[10]);
    void DecodeConfigBytes(const std::uint8_t* header, platform::usb::IUsbDevice* device, int index, bool otherSpeed);

    // Declared first so that it goes last, after the interface made from it.
    std::unique_ptr<platform::usb::IUsbDevice> ownedDevice_;
    bool failed_ = false;
    std::uint16_t productId_ = 0;
    std::uint16_t vendorId_ = 0;
    std::uint16_t releaseNumber_ = 0;
    VideoControlDescriptors descriptors_;
    platform::usb::IUsbDevice* device_ = nullptr;
    std::unique_ptr<platform::usb::IUsbInterface> controlInterface_;
};

} // namespace corvane::uvc
