#pragma once

#include "emulation/CameraProfile.h"
#include "platform/clock/Clock.h"
#include "platform/usb/IUsbDevice.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace corvane::emulation {

namespace usb = platform::usb;

struct SetupPacket {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    friend bool operator==(const SetupPacket&, const SetupPacket&) = default;
};

// What the camera answers to a control transfer: data (possibly none), a
// stall, or nothing because it is not (or no longer) on the bus.
struct CameraReply {
    enum class Kind { Data, Stall, Gone };
    Kind kind = Kind::Data;
    std::vector<std::uint8_t> data;
};

// A control transfer as the camera received it.
struct ReceivedRequest {
    SetupPacket setup;
    std::vector<std::uint8_t> data;
};

// What survives a power cycle: the firmware the camera boots next and its
// EEPROM.
struct CameraState {
    FirmwareVersion firmware;
    std::vector<std::uint8_t> eeprom;
};

// The virtual camera: a model of the device behind endpoint 0, independent
// of how it is attached (in process, or under a usbfs emulation). A setup
// packet and the data stage go in; data, a stall or "gone" come out. It
// answers the standard descriptor requests and the UVC requests on its
// extension units: firmware and EEPROM versions, the firmware transfer,
// EEPROM access and reboot. Time is the platform clock's. Thread-safe.
class VirtualCamera {
public:
    explicit VirtualCamera(CameraProfile profile);

    // Whether the camera is on the bus now; a rebooting camera comes back
    // once its delay has passed on the clock.
    bool Attached();
    // Changes each time the camera appears; 0 while it is away. A transfer
    // for an older connection is answered as gone.
    std::uint64_t Connection();
    // As of the last boot: a camera with a broken EEPROM signature shows the
    // recovery product id and no product name.
    usb::UsbDeviceProperties Properties();
    std::vector<std::uint8_t> DeviceDescriptor();
    std::vector<std::uint8_t> ConfigurationDescriptor() const;

    CameraReply Transfer(std::uint64_t connection, const SetupPacket& setup, std::span<const std::uint8_t> data);

    // A cable pulled and plugged back in (a fresh boot).
    void Unplug();
    void Plug();

    const std::string& SerialNumber() const { return profile_.serialNumber; }
    // What the camera will boot with next.
    CameraState State();
    // Takes over a saved state and boots with it.
    void Restore(const CameraState& state);
    // Changes whenever what State() returns may have changed: an EEPROM byte
    // written, a finished finalize, a reboot into new firmware, a restore.
    std::uint64_t Revision();

    // Inspection.
    FirmwareVersion RunningFirmware();
    std::vector<std::uint8_t> Eeprom();
    std::vector<ReceivedRequest> Requests();
    void ClearRequests();
    // Whether requests are kept for Requests() (the default). Nothing but a
    // test reads them, and a long run would keep every firmware piece twice.
    void KeepRequests(bool keep);

private:
    void Boot();
    void Update();
    void Disappear(std::optional<platform::IClock::Duration> comeBackAfter);
    std::uint16_t ProductId() const;
    CameraReply Standard(const SetupPacket& setup);
    CameraReply Class(const SetupPacket& setup, std::span<const std::uint8_t> data);
    CameraReply Read(std::uint8_t unit, std::uint8_t selector);
    CameraReply Write(std::uint8_t unit, std::uint8_t selector, std::span<const std::uint8_t> data);
    CameraReply Command(std::span<const std::uint8_t> data);
    CameraReply Piece(std::span<const std::uint8_t> data);
    std::uint8_t TransferStatus() const;
    bool FinalizeDone() const;
    // Done, and what the camera boots next.
    bool FinalizeKept() const;
    std::vector<std::uint8_t> BuildDeviceDescriptor() const;
    std::optional<FirmwareVersion> ValidateImage() const;

    std::mutex mutex_;
    const CameraProfile profile_;
    CameraFaults faults_;
    FirmwareVersion firmware_;
    std::vector<std::uint8_t> eeprom_;
    // Read at boot.
    std::uint8_t eepromMajor_ = 0;
    std::uint8_t eepromMinor_ = 0;
    bool recovery_ = false;

    bool attached_ = true;
    std::optional<platform::IClock::Duration> reappearAt_;
    std::uint64_t connection_ = 0;
    std::uint64_t lastConnection_ = 0;
    std::uint32_t classRequests_ = 0;
    std::uint64_t revision_ = 0;

    // The firmware transfer.
    bool receiving_ = false;
    std::vector<std::uint8_t> image_;
    std::uint32_t pieces_ = 0;
    std::uint8_t commandStatus_ = 0;
    std::vector<std::uint8_t> lastCommand_;
    std::optional<platform::IClock::Duration> finalizeStarted_;
    std::optional<FirmwareVersion> finalizedImage_;
    std::uint16_t eepromAddress_ = 0;

    bool keepRequests_ = true;
    std::vector<ReceivedRequest> requests_;
};

} // namespace corvane::emulation
