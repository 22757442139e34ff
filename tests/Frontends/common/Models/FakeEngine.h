/*
 * Gives the model an engine made of three callbacks that all read this object when the model calls
 * them. The first builds a real controller, or one without a logger, and gives it a recording
 * device-notification provider. The second registers one ModelTask per TaskSpec. The third returns
 * the list of running processes. Set the input fields before the model runs these callbacks. The
 * pointer fields only fill in as the callbacks run. The callbacks capture this, so the FakeEngine
 * must outlive every model built on its Engine().
 */
#pragma once

#include "Frontends/common/Models/CorvaImpl.h"
#include "fwupdate/controller/UpdateController.h"
#include "support/ControllerHarness.h"
#include "support/FakeTask.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// Remembers the handlers it was given; delivers nothing by itself.
class RecordingPnpProvider : public util::IPnpProvider {
public:
    // Keeps the raw handler and always reports success; no device event is ever sent to it.
    bool RegisterDeviceEventHandler(util::IPnpEventHandler* handler) override
    {
        handlers.push_back(handler);
        return true;
    }
    bool UnregisterDeviceEventHandler(util::IPnpEventHandler* handler) override
    {
        // std::erase removes every copy of the pointer; a handler that was never registered is a
        // no-op and still reports success.
        std::erase(handlers, handler);
        return true;
    }
    std::vector<util::IPnpEventHandler*> handlers;
};

// A fake task that remembers the name of its image source, and whose
// comparator and device preparation the test may set.
class ModelTask : public FakeTask {
public:
    using FakeTask::FakeTask;
    void SetImageProvider(std::unique_ptr<fwupdate::IImageProvider> provider) override
    {
        // Only the source name is kept: a null provider gives an empty name, and the provider
        // itself is destroyed when this returns.
        imageName = provider ? provider->GetSourceName() : "";
    }
    fwupdate::VersionComparator GetVersionComparator() const override
    {
        // With no relation set, the base comparator is used; once one is set, every pair of
        // version strings compares to that same relation.
        if (!relation)
            return FakeTask::GetVersionComparator();
        return [relation = *relation](const std::string&, const std::string&) { return relation; };
    }
    bool PrepareDevice() const override { return prepares; }
    void RevertToDefaultMode() override
    {
        // Counts the call, then still runs the base behaviour so the fake task's own state is
        // reverted too.
        ++reverts;
        FakeTask::RevertToDefaultMode();
    }

    std::string imageName;
    std::optional<fwupdate::VersionRelation> relation;
    bool prepares = true;
    int reverts = 0;
};

// A controller without a logger.
class LoggerlessController : public fwupdate::controller::UpdateController {
public:
    using UpdateController::UpdateController;
    // Engine() checks withLogger before it calls AddLogProvider, so this null logger is never
    // dereferenced there.
    util::ILogger* GetLogger() const override { return nullptr; }
};

// The model's engine on a real controller whose backend registers fake
// tasks, on the virtual clock, with a process list the test sets.
class FakeEngine : public ControllerHarness {
public:
    struct TaskSpec {
        std::string id;
        std::string name;
        FakeTask::Script script = {};
    };

    // Only the two version strings are set; every other script field keeps its default.
    static FakeTask::Script Versions(std::string device, std::string image)
    {
        FakeTask::Script script;
        script.device.version = std::move(device);
        script.image.version = std::move(image);
        return script;
    }

    static FakeTask::Script NoDevice()
    {
        FakeTask::Script script;
        // A default DeviceInfo is the no-device case; the model tests expect it as "Device:
        // (none)" in the log and "Device not found" in the information text.
        script.device = fwupdate::DeviceInfo{};
        return script;
    }

    frontend::CorvaEngine Engine()
    {
        return {[this]() -> std::unique_ptr<fwupdate::IUpdateController> {
                    auto services = Services();
                    // The provider is created by the controller, which owns it; pnp is only a
                    // non-owning view for the test.
                    services.createPnpProvider = [this] {
                        auto provider = std::make_unique<RecordingPnpProvider>();
                        pnp = provider.get();
                        return provider;
                    };
                    std::unique_ptr<fwupdate::controller::UpdateController> created =
                        withLogger ? std::make_unique<fwupdate::controller::UpdateController>(services)
                                   : std::make_unique<LoggerlessController>(services);
                    // Non-owning: the model receives the unique_ptr, so this pointer is valid only
                    // while the model lives.
                    controller = created.get();
                    if (withLogger)
                        controller->GetLogger()->AddLogProvider(log);
                    return created;
                },
                [this](fwupdate::IUpdateController& target) {
                    // Set even when tasks is empty, so a test can tell that registration was
                    // requested.
                    registrationAsked = true;
                    for (const auto& wanted : tasks) {
                        auto task = std::make_unique<ModelTask>(wanted.id, wanted.name, journal);
                        task->script = wanted.script;
                        // The relation is copied when the task is registered, so changing relation
                        // afterwards does not reach tasks that are already registered.
                        task->relation = relation;
                        // Raw pointers to tasks now owned by the controller; they dangle once the
                        // controller is destroyed.
                        registered.push_back(task.get());
                        target.RegisterTask(std::move(task));
                    }
                    // The flag is returned only after every task is registered, so a false result
                    // still leaves all the tasks in the controller.
                    return registrationSucceeds;
                },
                [this] { return runningApplications; }};
    }

    // The default is two tasks with default scripts; tests that need other tasks replace the whole
    // vector before calling Engine().
    std::vector<TaskSpec> tasks{{"video", "Video"}, {"eeprom", "EEPROM"}};
    bool withLogger = true;
    bool registrationSucceeds = true;
    std::optional<fwupdate::VersionRelation> relation;
    std::vector<std::string> runningApplications;

    bool registrationAsked = false;
    fwupdate::controller::UpdateController* controller = nullptr;
    RecordingPnpProvider* pnp = nullptr;
    std::vector<ModelTask*> registered;
};

} // namespace corvane::test
