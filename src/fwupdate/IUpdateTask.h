#pragma once

#include "fwupdate/IImageProvider.h"
#include "fwupdate/Records.h"
#include "util/ILogger.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::fwupdate {

using VersionComparator = std::function<VersionRelation(const std::string& current, const std::string& target)>;

// One firmware update of one device component.
class IUpdateTask {
public:
    virtual ~IUpdateTask() = default;
    virtual std::string GetId() const = 0;
    virtual std::string GetName() const = 0;
    virtual void SetLogger(util::ILogger* logger) = 0;
    virtual void SetImageProvider(std::unique_ptr<IImageProvider> provider) = 0;
    virtual bool SetProperty(TaskPropertyId id, const TaskPropertyValue& value) = 0;
    virtual ImageInfo GetImageInfo() const = 0;
    virtual DeviceInfo GetDeviceInfo(bool refresh) const = 0;
    virtual VersionComparator GetVersionComparator() const = 0;
    virtual int GetErrorCode() const = 0;
    virtual bool PerformUpdate() = 0;
    virtual bool CanPerformUpdate() = 0;
    virtual int GetUpdateProgress() const = 0;
    virtual int GetTotalUpdateProgress() const = 0;
    virtual bool GetUpdateResult(bool& success) const = 0;
    virtual void Reset() = 0;
    virtual bool IsDeviceInteresting(unsigned short vendorId, unsigned short productId) const = 0;
    virtual void RevertToDefaultMode() = 0;
    virtual bool PrepareDevice() const = 0;
    virtual bool DetectIsVelmora(bool& isVelmora) = 0;
    virtual bool SetVelmoraInfo(bool isVelmora) = 0;
    virtual bool ReadBleDeviceName(std::string& name) = 0;
    virtual bool WriteBleDeviceName(std::string name) = 0;
    // Of the last update run, once it has written; nothing from a task that
    // does not count its bytes.
    virtual std::optional<WriteCounts> GetWriteCounts() const { return std::nullopt; }
    // Opens the task's device afresh and reads its record, which replaces the
    // one kept; not present while the device cannot be opened (gone,
    // restarting). For the run's own thread, between updates.
    virtual DeviceInfo ReadDeviceAgain() { return GetDeviceInfo(true); }
};

} // namespace corvane::fwupdate
