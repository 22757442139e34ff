/*
 * Builds this host's plug-and-play provider as a MacPnpProvider behind the generic interface.
 */
#include "fwupdate/controller/PnpProviderFactory.h"

#include "util/MacPnpProvider.h"

namespace corvane::fwupdate::controller {

std::unique_ptr<util::IPnpProvider> CreatePnpProvider()
{
    return std::make_unique<util::MacPnpProvider>();
}

} // namespace corvane::fwupdate::controller
