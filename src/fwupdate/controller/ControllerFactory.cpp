/*
 * Builds the two controller variants with default services and no tasks, returned through the
 * IUpdateController interface.
 */
#include "fwupdate/controller/ControllerFactory.h"

#include "fwupdate/controller/CSRUpdateController.h"
#include "fwupdate/controller/UpdateController.h"

namespace corvane::fwupdate::controller {

std::unique_ptr<IUpdateController> CreateUpdateController()
{
    return std::make_unique<UpdateController>();
}

std::unique_ptr<IUpdateController> CreateCSRUpdateController()
{
    return std::make_unique<CSRUpdateController>();
}

} // namespace corvane::fwupdate::controller
