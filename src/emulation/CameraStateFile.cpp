/*
 * Keeps camera states in memory that mirror a JSON file, and writes back only what changed. Load
 * fills states_ from the file, refusing to follow links, and Find answers from states_. Save
 * collects the cameras whose firmware or EEPROM differ from states_ and first tries SaveInPlace,
 * which patches hex digits in the file this object last wrote. Otherwise it rewrites the whole
 * file and keeps its descriptor along with the EEPROM offsets that FormatCameraStates reports.
 * In-place patches are correct only while states_, written_ and eepromOffsets_ match the file's
 * contents.
 */
#include "emulation/CameraStateFile.h"

#include "platform/files/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane::emulation {

namespace {

// More changed bytes than this are written as a whole new file.
constexpr std::size_t kMostBytesInPlace = 16;

} // namespace

CameraStateFile::CameraStateFile(std::filesystem::path path) : path_(std::move(path)) {}

void CameraStateFile::Load()
{
    const auto text = platform::ReadRegularFile(path_, platform::FollowLinks::No, kStateFileLimit);
    // A missing file yields no states, while a malformed one throws from ParseCameraStates.
    states_ = text ? ParseCameraStates(*text) : CameraStates{};
}

std::optional<CameraState> CameraStateFile::Find(const std::string& serialNumber) const
{
    const auto found = states_.find(serialNumber);
    if (found == states_.end())
        return std::nullopt;
    return found->second;
}

void CameraStateFile::Save(const CameraStates& cameras)
{
    CameraStates changed;
    for (const auto& [serial, state] : cameras) {
        const auto saved = states_.find(serial);
        // A camera counts as changed when the file lacks it, its firmware differs or any EEPROM
        // byte differs.
        if (saved == states_.end() || !(saved->second.firmware == state.firmware) ||
            saved->second.eeprom != state.eeprom)
            changed.emplace(serial, state);
    }
    if (changed.empty() || SaveInPlace(changed))
        return;
    // The changes are merged onto every state that is held, so cameras of other profiles in the
    // file are kept.
    CameraStates states = states_;
    for (const auto& [serial, state] : changed)
        states[serial] = state;
    std::map<std::string, std::size_t> offsets;
    written_ = platform::ReplaceRegularFile(path_, FormatCameraStates(states, &offsets));
    // The members are updated only after the replacement returns; if it throws, they still
    // describe the old file.
    states_ = std::move(states);
    eepromOffsets_ = std::move(offsets);
}

bool CameraStateFile::SaveInPlace(const CameraStates& changed)
{
    struct stat mine {};
    struct stat there {};
    // The descriptor must still be the file at the path. If another process replaced or removed
    // it, patching would write into a file nobody reads. lstat makes a link at the path never
    // match.
    if (!written_ || fstat(written_.get(), &mine) != 0 || lstat(path_.c_str(), &there) != 0 ||
        mine.st_ino != there.st_ino || mine.st_dev != there.st_dev)
        return false;
    struct Change {
        std::size_t at;
        std::uint8_t byte;
    };
    std::vector<Change> changes;
    for (const auto& [serial, state] : changed) {
        const auto saved = states_.find(serial);
        const auto offset = eepromOffsets_.find(serial);
        // Only EEPROM digits keep their length, so a new camera, changed firmware or a resized
        // EEPROM needs a full rewrite.
        if (saved == states_.end() || offset == eepromOffsets_.end() || !(saved->second.firmware == state.firmware) ||
            saved->second.eeprom.size() != state.eeprom.size())
            return false;
        const auto& before = saved->second.eeprom;
        const auto& after = state.eeprom;
        // Compared a block at a time: usually a single byte differs.
        constexpr std::size_t kBlock = 512;
        for (std::size_t block = 0; block < after.size(); block += kBlock) {
            const std::size_t end = std::min(block + kBlock, after.size());
            if (std::memcmp(before.data() + block, after.data() + block, end - block) == 0)
                continue;
            for (std::size_t i = block; i < end; ++i) {
                if (before[i] == after[i])
                    continue;
                // The cap of 16 counts changes across all cameras; the 17th changed byte forces a
                // rewrite before anything is written.
                if (changes.size() == kMostBytesInPlace)
                    return false;
                // Byte i's two digits start at offset + 2*i; with an offset of 100, byte 3 lands
                // at 106.
                changes.push_back({offset->second + 2 * i, after[i]});
            }
        }
    }
    for (const auto& change : changes) {
        errno = 0;
        if (pwrite(written_.get(), HexByte(change.byte).data(), 2, static_cast<off_t>(change.at)) != 2)
            throw std::runtime_error(errno ? std::strerror(errno) : "short write");
    }
    // states_ changes only after every write has succeeded; firmware is known to be unchanged, so
    // only the EEPROM is copied.
    for (const auto& [serial, state] : changed)
        states_[serial].eeprom = state.eeprom;
    return true;
}

} // namespace corvane::emulation
