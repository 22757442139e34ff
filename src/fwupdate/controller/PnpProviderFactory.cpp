#include "fwupdate/controller/PnpProviderFactory.h"

namespace corvane::fwupdate::controller {

std::unique_ptr<util::IPnpProvider> CreatePnpProvider()
{
    return nullptr;
}

} // namespace corvane::fwupdate::controller
