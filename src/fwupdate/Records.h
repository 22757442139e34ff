#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::fwupdate {

// What a task knows about the attached device.
struct DeviceInfo {
    bool present = false;
    bool multipleDevices = false;
    std::string name;
    std::string version;
    std::int32_t extraNumber = 0;
    std::string extraText1;
    std::string extraText2;
    // The device answers under its recovery identity: whatever its versions
    // say, its update is due.
    bool recoveryMode = false;
};

// What a task knows about its firmware image.
struct ImageInfo {
    bool present = false;
    std::string name;
    std::string version;
    std::string extraText1;
    std::string extraText2;
};

// What an update run did with its image's bytes: those it wrote to the
// device, and those the device held already, which it left alone.
struct WriteCounts {
    std::size_t written = 0;
    std::size_t alreadyMatching = 0;
    friend bool operator==(const WriteCounts&, const WriteCounts&) = default;
};

// One pass of an update run: the tasks it ran, then, for every task, the
// version its camera reported once back from its restart (absent when it
// could not be read).
struct UpdatePass {
    std::vector<std::string> tasksRun;
    std::vector<std::pair<std::string, std::optional<std::string>>> versionsAfter;
    friend bool operator==(const UpdatePass&, const UpdatePass&) = default;
};

// What a running update is doing: writing with its tasks, or waiting for the
// camera to come back from its restart and reading its versions again.
enum class RunPhase : std::int32_t {
    Writing = 0,
    Verifying = 1,
};

enum class TaskPropertyId : std::int32_t {
    DryRunMode = 1,
    StressMode = 2,
    PowerCycleMiracast = 3,
    BundlePath = 4,
};

// Both members are always present; the property id decides which one is read.
struct TaskPropertyValue {
    bool boolValue = false;
    std::string stringValue;
};

// How the image's version (target) relates to the device's (current).
enum class VersionRelation : std::int32_t {
    Unknown = 0,
    TargetNewer = 1,
    TargetSame = 2,
    TargetOlder = 3,
};

} // namespace corvane::fwupdate
