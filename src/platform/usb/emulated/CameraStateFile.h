#pragma once

#include "platform/usb/emulated/VirtualCamera.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace corvane::platform::usb::emulated {

// Keeps the virtual cameras' firmware and EEPROM in a JSON file across runs,
// by serial number, so that an update in one process is seen by the next.
class CameraStateFile {
public:
    explicit CameraStateFile(std::filesystem::path path);

    // Restores every camera that the file knows; a missing or unreadable file
    // changes nothing.
    void Load(const std::vector<std::shared_ptr<VirtualCamera>>& cameras) const;
    // Writes the state of every camera, replacing the file atomically.
    // Returns false when the file cannot be written.
    bool Save(const std::vector<std::shared_ptr<VirtualCamera>>& cameras) const;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace corvane::platform::usb::emulated
