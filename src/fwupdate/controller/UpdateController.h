#pragma once

#include "fwupdate/IImageProvider.h"
#include "fwupdate/IUpdateController.h"
#include "fwupdate/IUpdateTask.h"
#include "fwupdate/Records.h"
#include "fwupdate/controller/ControllerServices.h"
#include "util/ILogger.h"
#include "util/IPnpProvider.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::controller {

// Runs the enabled tasks one after the other on a worker thread of its own,
// with a pause before each, retries for the tasks that allow them, and
// publishes state, progress, result and error code for the front ends to
// poll from their own thread.
class UpdateController : public IUpdateController {
public:
    enum class State : int {
        Idle = 0,
        Running = 1,
        Succeeded = 2,
        Failed = 3,
    };

    UpdateController();
    explicit UpdateController(ControllerServices services);
    // Waits for a running worker before the tasks, the provider and the
    // logger go.
    ~UpdateController() override;
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    bool RegisterTask(std::unique_ptr<IUpdateTask> task) override;
    std::vector<const IUpdateTask*> GetTasks() const override;
    std::vector<IUpdateTask*> GetMutableTasks() override;
    util::ILogger* GetLogger() const override;
    util::IPnpProvider* GetPnpProvider() const override;
    bool SetTaskImageProvider(std::string taskId, std::unique_ptr<IImageProvider> provider) override;
    bool SetTaskProperty(std::string taskId, TaskPropertyId id, const TaskPropertyValue& value) override;
    bool IsTaskEnabled(std::string taskId) const override;
    bool SetTaskEnabled(std::string taskId, bool enabled) override;
    bool StartUpdate() override;
    bool CanPerformUpdate() override;
    int GetErrorCode() const override;
    void Reset() override;
    int GetCurrentOperationProgress() const override;
    int GetTotalProgress() const override;
    bool GetUpdateResult(bool& success) const override;
    bool IsIdle() override;
    bool IsDeviceInteresting(const std::string& devicePath) const override;
    void RevertToDefaultMode() override;
    void SetStartedByLauncher(bool startedByLauncher) override;
    void SetUpdaterRelaunch(bool relaunch) override;
    bool SetVelmoraInfo(bool isVelmora) override;
    bool IsVelmora() override;
    std::string GetStoredBleName() override;
    bool GetBleDeviceName(std::string& name) override;
    bool SetBleDeviceName(std::string name) override;
    RunPhase GetRunPhase() const override;
    std::vector<UpdatePass> GetUpdatePasses() const override;

protected:
    State GetState() const;
    // Const because a variant ends its run from a progress query.
    void SetState(State state) const;
    void SetErrorCode(int code);
    IUpdateTask* GetCurrentTask() const;
    void SetCurrentTask(IUpdateTask* task);
    void LogMessage(const std::string& message, util::LogLevel level) const;

private:
    struct Impl;

    // The worker: one run, in passes over the task list until the camera
    // reports every image's version.
    void RunTasks();
    State RunPasses();
    // One pass over the tasks `selected` picks; their ids into `ran`.
    State WalkTasks(const std::function<bool(const std::string&, bool)>& selected, std::vector<std::string>& ran);
    // Once the tasks of a pass have written: waits for the camera and reads
    // every task's version again; the tasks that became due into `due`.
    State VerifyPass(const std::vector<std::string>& ranBefore, UpdatePass& pass, std::vector<std::string>& due);
    // The task's device once it opens again, waiting up to the deadline.
    std::optional<DeviceInfo> WaitForDevice(IUpdateTask& task, std::chrono::nanoseconds deadline);
    void CheckCodecUpdatability(const std::string& id, IUpdateTask& task);
    bool RetryMiracast(IUpdateTask& task, bool& failed);
    bool RetryTask(IUpdateTask& task, const std::string& name);
    IUpdateTask* FindTask(const std::string& id) const;

    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::fwupdate::controller
