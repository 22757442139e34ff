#pragma once

#include "fwupdate/IImageProvider.h"
#include "fwupdate/IUpdateTask.h"
#include "fwupdate/Records.h"
#include "util/ILogger.h"

#include <memory>
#include <string>

namespace corvane::fwupdate::backend {

// The common base of the concrete tasks. It runs the public operations as
// fixed sequences around the Do... hooks, caches the device and image
// records, and keeps a running update apart from the queries made meanwhile
// by another thread: the device lock, then the image lock, are held for the
// whole update, and the record queries only try them.
class UpdateTask : public IUpdateTask {
public:
    enum class State : int {
        Idle = 0,
        Updating = 1,
        Finished = 2,
    };

    UpdateTask(std::string id, std::string name);
    ~UpdateTask() override;
    UpdateTask(const UpdateTask&) = delete;
    UpdateTask& operator=(const UpdateTask&) = delete;

    std::string GetId() const override;
    std::string GetName() const override;
    void SetLogger(util::ILogger* logger) override;
    void SetImageProvider(std::unique_ptr<IImageProvider> provider) override;
    bool SetProperty(TaskPropertyId id, const TaskPropertyValue& value) override;
    ImageInfo GetImageInfo() const override;
    DeviceInfo GetDeviceInfo(bool refresh) const override;
    VersionComparator GetVersionComparator() const override;
    int GetErrorCode() const override;
    bool PerformUpdate() override;
    bool CanPerformUpdate() override;
    int GetUpdateProgress() const override;
    int GetTotalUpdateProgress() const override;
    bool GetUpdateResult(bool& success) const override;
    void Reset() override;
    bool IsDeviceInteresting(unsigned short vendorId, unsigned short productId) const override;
    void RevertToDefaultMode() override;
    bool PrepareDevice() const override;
    bool DetectIsVelmora(bool& isVelmora) override;
    bool SetVelmoraInfo(bool isVelmora) override;
    bool ReadBleDeviceName(std::string& name) override;
    bool WriteBleDeviceName(std::string name) override;
    DeviceInfo ReadDeviceAgain() override;

protected:
    virtual bool DoSetProperty(TaskPropertyId id, const TaskPropertyValue& value);
    virtual bool DoVerifyImage() const = 0;
    virtual ImageInfo DoGetImageInfo() const = 0;
    virtual bool DoOpenDevice() const = 0;
    virtual DeviceInfo DoGetDeviceInfo(bool refresh) const = 0;
    virtual void DoCloseDevice() const = 0;
    virtual bool DoDetectMultipleDevices() const = 0;
    // Writes the firmware. Progress, error code and result are the task's own
    // and must be safe to read from another thread meanwhile.
    virtual void DoPerformUpdate() = 0;
    virtual int DoGetUpdateProgress() const = 0;
    virtual int DoGetErrorCode() const = 0;
    virtual bool DoGetUpdateResult(bool& success) const = 0;
    virtual bool DoTellIfDeviceIsInteresting(unsigned short vendorId, unsigned short productId) const = 0;
    virtual bool DoTaskCanPerformUpdate();
    virtual void DoRevertToDefaultMode();
    virtual bool DoPrepareDevice() const;
    virtual bool DoDetectIsVelmora(bool& isVelmora);
    virtual bool DoSetVelmoraInfo(bool isVelmora);
    virtual bool DoReadBleDeviceName(std::string& name);
    virtual bool DoWriteBleDeviceName(std::string name);

    // Does nothing while no logger is set.
    void LogMessage(const std::string& message, util::LogLevel level) const;
    bool DryRunModeEnabled() const;
    bool StressModeEnabled() const;
    bool PowerCycleMiracastEnabled() const;
    void UndoPowerCycleMiracast() const;
    std::string GetBundlePath() const;
    // Null while no provider is held.
    IImageProvider* GetImageProvider() const;

private:
    // The update run between taking and releasing the two locks.
    bool RunUpdate();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::fwupdate::backend
