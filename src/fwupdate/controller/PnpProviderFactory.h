#pragma once

#include "util/IPnpProvider.h"

#include <memory>

namespace corvane::fwupdate::controller {

// The plug-and-play provider of this host; null when there is none. May throw
// a standard exception when the provider cannot be set up.
std::unique_ptr<util::IPnpProvider> CreatePnpProvider();

} // namespace corvane::fwupdate::controller
