#pragma once

#include "fwupdate/IImageProvider.h"
#include "fwupdate/IUpdateTask.h"
#include "fwupdate/Records.h"
#include "util/ILogger.h"
#include "util/IPnpProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::fwupdate {

// Owns the tasks, the logger and the plug-and-play provider, and runs an
// update over all enabled tasks.
class IUpdateController {
public:
    // Waits for a running update to end.
    virtual ~IUpdateController() = default;
    virtual bool RegisterTask(std::unique_ptr<IUpdateTask> task) = 0;
    virtual std::vector<const IUpdateTask*> GetTasks() const = 0;
    virtual std::vector<IUpdateTask*> GetMutableTasks() = 0;
    virtual util::ILogger* GetLogger() const = 0;
    virtual util::IPnpProvider* GetPnpProvider() const = 0;
    virtual bool SetTaskImageProvider(std::string taskId, std::unique_ptr<IImageProvider> provider) = 0;
    virtual bool SetTaskProperty(std::string taskId, TaskPropertyId id, const TaskPropertyValue& value) = 0;
    virtual bool IsTaskEnabled(std::string taskId) const = 0;
    virtual bool SetTaskEnabled(std::string taskId, bool enabled) = 0;
    virtual bool StartUpdate() = 0;
    virtual bool CanPerformUpdate() = 0;
    virtual int GetErrorCode() const = 0;
    virtual void Reset() = 0;
    virtual int GetCurrentOperationProgress() const = 0;
    virtual int GetTotalProgress() const = 0;
    virtual bool GetUpdateResult(bool& success) const = 0;
    virtual bool IsIdle() = 0;
    virtual bool IsDeviceInteresting(const std::string& devicePath) const = 0;
    virtual void RevertToDefaultMode() = 0;
    virtual void SetStartedByLauncher(bool startedByLauncher) = 0;
    virtual void SetUpdaterRelaunch(bool relaunch) = 0;
    virtual bool SetVelmoraInfo(bool isVelmora) = 0;
    virtual bool IsVelmora() = 0;
    virtual std::string GetStoredBleName() = 0;
    virtual bool GetBleDeviceName(std::string& name) = 0;
    virtual bool SetBleDeviceName(std::string name) = 0;
    // While running: whether the tasks are writing or the run is verifying
    // what the camera reports after its restart.
    virtual RunPhase GetRunPhase() const { return RunPhase::Writing; }
    // The passes of the last run, once it has ended; empty for a controller
    // that does not verify.
    virtual std::vector<UpdatePass> GetUpdatePasses() const { return {}; }
};

} // namespace corvane::fwupdate
