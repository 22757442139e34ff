#pragma once

#include "emulation/CameraStateJson.h"
#include "platform/files/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvane::emulation {

// Each camera takes some 130 KiB (its EEPROM in hex digits): room for dozens.
inline constexpr std::size_t kStateFileLimit = 8u << 20;

// Keeps the virtual cameras' firmware and EEPROM in a JSON file across runs,
// by serial number, so that an update in one process is seen by the next.
// The file holds the cameras of every profile used with it.
class CameraStateFile {
public:
    explicit CameraStateFile(std::filesystem::path path);

    // Reads the file; a missing file holds no camera. Throws
    // std::runtime_error with the reason when something is there that is not
    // a regular file holding camera states.
    void Load();
    // What the file holds for the camera, as of the last load or save.
    std::optional<CameraState> Find(const std::string& serialNumber) const;
    // Writes the states of the given cameras that differ from what the file
    // holds, beside the others it holds, replacing the file in one step. A few changed EEPROM bytes of a file
    // this object wrote, and that is still in place, are written into it
    // instead, two hex digits each, which a killed run leaves whole as well.
    // Throws std::runtime_error with the reason when the file cannot be
    // written; it is left as it was then.
    void Save(const CameraStates& cameras);

    const std::filesystem::path& Path() const { return path_; }

private:
    bool SaveInPlace(const CameraStates& changed);

    std::filesystem::path path_;
    CameraStates states_;
    // The file as this object last wrote it, and where each camera's EEPROM
    // digits start in it.
    platform::FileDescriptor written_;
    std::map<std::string, std::size_t> eepromOffsets_;
};

} // namespace corvane::emulation
