#pragma once

#include "fwupdate/controller/PnpProviderFactory.h"
#include "util/IPnpProvider.h"
#include "util/PowerCheck.h"
#include "util/Result.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace corvane::fwupdate::controller {

// What a controller takes from the host it runs on. The defaults are the real
// ones; tests hand in their own.
struct ControllerServices {
    using PnpProviderFactory = std::function<std::unique_ptr<util::IPnpProvider>()>;
    using PowerCheck = std::function<util::Result()>;
    // Runs the work on a new thread; throws std::system_error when no thread
    // can be started.
    using WorkerLauncher = std::function<std::future<void>(std::function<void()>)>;

    PnpProviderFactory createPnpProvider = CreatePnpProvider;
    PowerCheck checkHostPower = [] { return util::powercheck::CanPerformUpdate(); };
    WorkerLauncher startWorker = [](std::function<void()> work) {
        return std::async(std::launch::async, std::move(work));
    };
    // How long a run waits on the clock for the camera to come back from a
    // restart, between two tasks and before it reads the versions after.
    std::chrono::nanoseconds cameraWait = std::chrono::seconds(90);
};

} // namespace corvane::fwupdate::controller
