#pragma once

#include "fwupdate/controller/ControllerServices.h"
#include "fwupdate/controller/UpdateController.h"

namespace corvane::fwupdate::controller {

// Neither face of this camera uses it; kept, with its tests, because the
// factory offers it to the other products of the family that run it.
// A controller that starts the enabled tasks one after the other on the
// caller's thread, without pauses, and ends the run when polling the total
// progress finds that the current task's own total has reached 100.
class CSRUpdateController : public UpdateController {
public:
    CSRUpdateController() = default;
    explicit CSRUpdateController(ControllerServices services);

    bool StartUpdate() override;
    // Meant to be polled from one thread: it ends the run.
    int GetTotalProgress() const override;
};

} // namespace corvane::fwupdate::controller
