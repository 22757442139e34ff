#pragma once

#include "fwupdate/IUpdateController.h"

#include <memory>

namespace corvane::fwupdate::controller {

// A new controller with its logger and plug-and-play provider, and no tasks.
std::unique_ptr<IUpdateController> CreateUpdateController();
// The same for the variant that runs its tasks on the caller's thread.
std::unique_ptr<IUpdateController> CreateCSRUpdateController();

} // namespace corvane::fwupdate::controller
