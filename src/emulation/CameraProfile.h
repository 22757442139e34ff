#pragma once

#include "emulation/CameraDescriptors.h"
#include "product/CameraImages.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::emulation {

struct FirmwareVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t build = 0;

    // "major.minor.build"; nothing when the text is not of that form.
    static std::optional<FirmwareVersion> Parse(const std::string& text);
    std::string ToString() const;
    friend bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
};

enum class FinalizeOutcome { Done, Failed, NeverDone };

// Faults a virtual camera injects. Requests count the class requests to the
// camera from its creation, pieces the firmware data pieces since the last
// initiate; both from 1.
struct CameraFaults {
    bool rejectInitiate = false;
    std::optional<std::uint32_t> stallAtRequest;
    std::optional<std::uint32_t> unplugAtRequest;
    std::optional<std::uint32_t> stallAtPiece;
    std::optional<std::uint32_t> unplugAtPiece;
    // What finalizing ends in when the received image is valid.
    FinalizeOutcome finalize = FinalizeOutcome::Done;
    // Status reads after a finalize that stall, counted down.
    std::uint32_t failingStatusReads = 0;
    // EEPROM addresses whose byte writes stall the first time, or every time.
    std::set<std::uint16_t> eepromFailOnce;
    std::set<std::uint16_t> eepromFailAlways;
    // EEPROM addresses whose byte writes are taken but not kept the first
    // time, or every time.
    std::set<std::uint16_t> eepromLostOnce;
    std::set<std::uint16_t> eepromLostAlways;
    // Reads of the EEPROM access control answer no bytes: its length query
    // reports 0. Writes are not affected.
    bool eepromReadsEmpty = false;
    // EEPROM addresses whose first read stalls.
    std::set<std::uint16_t> eepromUnreadableOnce;
    // After a reboot the camera stays off the bus (a camera that does not
    // survive its restart).
    bool staysGoneAfterReboot = false;
    // A finished finalize is not kept: the camera boots its old firmware
    // again (a flash that did not take).
    bool bootsOldFirmware = false;
};

inline constexpr std::size_t kEepromSize = product::kEepromBytes;

struct CameraProfile {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t recoveryProductId = 0;
    std::uint16_t releaseNumber = 0x0100;
    std::string manufacturer = "Corvane";
    std::string productName = "Corva Camera";
    std::string serialNumber = "CV0000000001";
    std::uint8_t bus = 1;
    std::vector<std::uint8_t> ports{1};
    FirmwareVersion firmware{2, 5, 4660};
    std::vector<std::uint8_t> eeprom;
    std::chrono::milliseconds latency{0};
    std::chrono::milliseconds rebootDelay{3000};
    std::chrono::milliseconds finalizeDuration{6000};
    StreamingFormats streaming;
    CameraFaults faults;

    // The maker's camera, running firmware older than the shipped images,
    // with a valid EEPROM of version 1.5 and the maker's own brand.
    CameraProfile();
};

// A 64 KiB EEPROM filled with `fill` (without one, the pattern the shipped
// EEPROM image is made of), the signature at 0 and 1, the version
// at 15 (minor) and 16 (major) and the brand byte at 0x121.
std::vector<std::uint8_t> MakeEeprom(std::uint16_t signature, std::uint8_t major, std::uint8_t minor,
                                     std::uint8_t brand, std::optional<std::uint8_t> fill = 0xFF);

// A profile is a JSON object {"cameras": [ {...}, ... ]}; every key of a
// camera is optional and defaults to CameraProfile(). Throws
// std::runtime_error with the reason when the text is not a valid profile.
std::vector<CameraProfile> ParseProfile(const std::string& json);

// A profile describes its cameras' EEPROM by its fields, not its bytes: a
// few kilobytes.
inline constexpr std::size_t kProfileLimit = 1u << 20;
// The cameras one profile may declare: the product is plugged in a few at a
// time, and each camera holds a whole EEPROM.
inline constexpr std::size_t kMaxProfileCameras = 8;

// As ParseProfile, from a regular file of at most kProfileLimit bytes; the
// reason of a refused file is thrown as well.
std::vector<CameraProfile> LoadProfile(const std::filesystem::path& path);

} // namespace corvane::emulation
