#pragma once

#include "fwupdate/IUpdateController.h"
#include "fwupdate/controller/ControllerServices.h"
#include "platform/clock/Clock.h"
#include "support/FakeTask.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace corvane::test {

// What a controller test needs besides the controller: a virtual clock, the
// journal of task calls, a log sink and a host power check that the test sets.
class ControllerHarness {
public:
    ControllerHarness() : clockScope_(clock) {}

    fwupdate::controller::ControllerServices Services()
    {
        fwupdate::controller::ControllerServices services;
        services.createPnpProvider = [] { return nullptr; };
        services.checkHostPower = [this] { return hostPower; };
        return services;
    }

    // Registers a fake task; false to leave it disabled.
    FakeTask& Register(fwupdate::IUpdateController& controller, std::string id, std::string name,
                       FakeTask::Script script = {}, bool enabled = true)
    {
        auto task = std::make_unique<FakeTask>(id, std::move(name), journal);
        task->script = std::move(script);
        FakeTask& registered = *task;
        EXPECT_TRUE(controller.RegisterTask(std::move(task)));
        EXPECT_TRUE(controller.SetTaskEnabled(id, enabled));
        return registered;
    }

    const std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    const std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    const std::shared_ptr<RecordingLogSink> log = std::make_shared<RecordingLogSink>();
    // Set before a check runs.
    util::Result hostPower{true};

private:
    platform::ScopedClock clockScope_;
};

} // namespace corvane::test
