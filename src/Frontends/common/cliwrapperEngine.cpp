// The wrapper on the real engine, apart from the rest of the wrapper so that
// tests on fake tasks link without the camera tasks.
#include "Frontends/common/cliwrapper.h"

#include "fwupdate/backend/RegisterBackend.h"
#include "fwupdate/controller/ControllerFactory.h"

#include <utility>

namespace corvane::fwupdate::clifrontend {

cliwrapper::cliwrapper(std::optional<util::OpenedLogFile> logFile, std::string version, std::string build, bool force)
    : cliwrapper(std::move(logFile), std::move(version), std::move(build), force,
                 CliEngine{controller::CreateUpdateController, backend::RegisterBackend})
{
}

} // namespace corvane::fwupdate::clifrontend
